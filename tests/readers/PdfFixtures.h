#pragma once
// PDFs made by the tests: pages of text with a word on the even pages, a
// link to page 3 and a link to a web address on page 1, written with exact
// cross-reference offsets; and an encrypted copy made by qpdf.
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

// The word found on the even pages only.
inline const char* const kPdfWord = "needle";
// Where page 1's links lie, in page points from the top-left of a 612 x 792 page.
inline const QRectF kPdfPageLinkArea(72, 792 - 530, 228, 30);
inline const QRectF kPdfWebLinkArea(72, 792 - 430, 228, 30);
inline const char* const kPdfWebLink = "https://example.com/tarnvel";

inline QByteArray makeTestPdf(int pages)
{
    QList<QByteArray> objects; // object i + 1
    auto pageObject = [](int i) { return 4 + 2 * i; };
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(pageObject(i)) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 0; i < pages; ++i) {
        QByteArray text = "BT /F1 28 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET\n";
        if ((i + 1) % 2 == 0)
            text += QByteArray("BT /F1 16 Tf 72 640 Td (a ") + kPdfWord + " in the hay) Tj ET\n";
        QByteArray annots;
        if (i == 0 && pages >= 3) {
            text += "BT /F1 16 Tf 76 508 Td (go to page 3) Tj ET\nBT /F1 16 Tf 76 408 Td (the web page) Tj ET\n";
            annots = " /Annots [<< /Type /Annot /Subtype /Link /Rect [72 500 300 530] /Border [0 0 0] /Dest ["
                     + QByteArray::number(pageObject(2))
                     + " 0 R /Fit] >> << /Type /Annot /Subtype /Link /Rect [72 400 300 430] /Border [0 0 0] "
                       "/A << /S /URI /URI ("
                     + QByteArray(kPdfWebLink) + ") >> >>]";
        }
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                       "/Contents "
                       + QByteArray::number(pageObject(i) + 1) + " 0 R" + annots + " >>";
        objects << "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "endstream";
    }
    QByteArray out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

inline bool writeTestPdf(const QString& path, int pages)
{
    return writeFile(path, makeTestPdf(pages));
}

// An AES-256 copy of a PDF with a user password (empty: opens without one).
inline bool encryptPdf(const QString& in, const QString& out, const QString& userPassword)
{
    const ProcessResult r =
        run(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), userPassword, QStringLiteral("owner-secret"),
                                     QStringLiteral("256"), QStringLiteral("--"), in, out});
    return r.exitCode == 0;
}

} // namespace testsupport
