/*
 * Passes the m4a export on to a function looked up by name in the codecs module, and reports an
 * error if it can't be had.
 */
#include "platform/media/AudioExport.h"

#include "platform/core/ModuleLoader.h"

#include <QFile>

namespace platform {

bool AudioExport::toM4a(const QString& source, const QString& output, const std::function<bool()>& keepGoing,
                        QString* error)
{
    // The export comes from the codecs' module, loaded on the first one.
    using Export = bool (*)(const QString&, const QString&, const std::function<bool()>&, QString*);
    QString why;
    // The cast is unchecked, so Export must match the signature of the module's function exactly.
    auto run = reinterpret_cast<Export>(ModuleLoader::entry(QStringLiteral("codecs"), "tarnvel_codecs_to_m4a", &why));
    if (!run) {
        QFile::remove(output);
        if (error)
            *error = QStringLiteral("no audio encoder: ") + why;
        return false;
    }
    return run(source, output, keepGoing, error);
}

} // namespace platform
