#pragma once
#include <QString>

class QFontMetricsF;

namespace platform {

// A file name too wide for its place keeps a little of its start and all it
// can of the end of its stem, with the extension while there is room for it
// ("help (1).chm" becomes "he…(1).chm", then "h…(1)"), so that names that
// differ only near their end, as copies do, stay apart.
QString elideName(const QString& name, const QFontMetricsF& metrics, qreal width);

} // namespace platform
