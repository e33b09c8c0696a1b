#pragma once
#include <QString>
#include <QVariant>

class CAttributedText;
class CThreadForDoThings;

// Writes a text with its colours and fonts as an A4 PDF (595 x 842 points,
// 20-point margins), page after page.
class OCPDFGenerator {
public:
    // Answers the path, or a null string when the file could not be written.
    // The file is replaced at once, never left half written.
    static QString generatePDFFromAttributedString(const CAttributedText& text, const QString& fullpath);
};

// The worker function of the "txtToPdf" job. Parameters: [CAttributedText,
// path]. Answers the path of the written PDF; invalid when the parameters
// are missing or the file could not be written.
QVariant txtToPdfThreadFunc(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
