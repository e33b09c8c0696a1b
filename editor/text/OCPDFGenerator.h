#pragma once
#include <QString>
#include <QVariant>

class CAttributedText;
class CThreadForDoThings;

// Writes a text with its colours and fonts as an A4 PDF (595 x 842 points,
// 20-point margins), page after page.
class OCPDFGenerator {
public:
    // Answers the path written, or a null string when the file could not be
    // written. An existing file is never replaced: the PDF goes under the
    // first free name beside fullpath ("a 2.pdf"), never left half written.
    static QString generatePDFFromAttributedString(const CAttributedText& text, const QString& fullpath);
};

// The worker function of the "txtToPdf" job. Parameters: [CAttributedText,
// path]. Answers the path of the written PDF (see above for its name);
// invalid when the parameters are missing or the file could not be written.
QVariant txtToPdfThreadFunc(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
