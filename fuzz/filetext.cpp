// A file read as the editor's text and put into a code view as the editor
// puts it: whole, or piece by piece as a long file goes in. The input's
// first byte picks the way, the piece length, whether lines are joined into
// paragraphs, and how often the rest repeats (so that lines grow past the
// length at which a view cuts them); the rest, repeated, is the file.
//
// The view gives the text it was given back whole, with every line end of
// its kind; its plain copy is the text with one newline per line end; and a
// text that may be written back saves as its file's bytes (with its
// byte-order mark), or, read with the GB 18030 fallback, as its file's
// bytes in GB 18030.
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "files/engine/CFileFunc.h"
#include "foundation/engine/CChangeType.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/PlatformPaths.h"

#include <QApplication>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace filetextfuzz {

// Piece lengths in units, times a 32nd of the text: each piece added to a
// line lays the line out again, so a text of more than 32 units goes in by
// at most about 32 pieces, or a run would crawl. A long file goes in by pieces about as long as a cut
// of a line (the editor's pieces are longer still).
constexpr qsizetype kPieceUnits[] = {1, 2, 3, 4, 7, 16, 64, 1024};
constexpr qsizetype kLongPieceUnits[] = {
    999, 4093, CYRTextStorage::kUnitsPerLongLineParagraph - 1, CYRTextStorage::kUnitsPerLongLineParagraph,
    CYRTextStorage::kUnitsPerLongLineParagraph + 1, 12289, 16384, 1 << 20};
// The file reaches past one cut of a long line, or past two.
constexpr qsizetype kLongFileBytes[] = {CYRTextStorage::kUnitsPerLongLineParagraph + 64,
                                        2 * CYRTextStorage::kUnitsPerLongLineParagraph + 64};

// A fresh view for each input: nothing of an earlier input is left in it.
std::unique_ptr<CLineNumTextView>& view()
{
    static std::unique_ptr<CLineNumTextView> v;
    return v;
}

QByteArray fileOf(uint8_t how, const QByteArray& body)
{
    const int repeat = (how >> 5) & 3;
    if (repeat == 0 || body.isEmpty())
        return body;
    if (repeat == 1)
        return body + body;
    QByteArray file;
    while (file.size() < kLongFileBytes[repeat - 2])
        file += body;
    return file;
}

// The text put in as the editor puts it; false when a piece broke a rule.
bool putIn(uint8_t how, const QString& text)
{
    CLineNumTextView& v = *view();
    QTextDocument* document = v.getTextView()->document();
    document->setUndoRedoEnabled(false);
    if (!(how & 1)) {
        v.setFileText(text);
        document->setUndoRedoEnabled(true);
        return true;
    }
    CYRTextStorage* storage = v.getTextView()->syntaxTextStorage();
    const bool joinLines = how & 2;
    const int piece = (how >> 2) & 7;
    const qsizetype maxUnits = text.size() > CYRTextStorage::kUnitsPerLongLineParagraph
                                   ? kLongPieceUnits[piece]
                                   : kPieceUnits[piece] * std::max<qsizetype>(1, text.size() / 32);
    v.setText(QString());
    storage->setLineEnd(CYRTextStorage::mostCommonLineEnd(text));
    storage->holdParse(true);
    bool kept = true;
    for (qsizetype at = 0; at < text.size() && kept;) {
        const qsizetype next = storage->appendFileTextPiece(text, at, maxUnits, nullptr, joinLines);
        // A piece moves on, is no longer than asked (a piece of one unit
        // takes a pair whole), and never parts the halves of a pair.
        kept = next > at && next - at <= std::max<qsizetype>(maxUnits, 2) && next <= text.size()
               && !(next < text.size() && text.at(next - 1).isHighSurrogate() && text.at(next).isLowSurrogate());
        at = next;
    }
    storage->holdParse(false);
    document->setUndoRedoEnabled(true);
    return kept;
}

} // namespace filetextfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(fuzzsupport::argc(), fuzzsupport::argv());
        platform::PlatformPaths::setHome(fuzzsupport::freshFolder(QStringLiteral("home")));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace filetextfuzz;
    if (size < 1 || size > 64 * 1024)
        return 0;
    const uint8_t how = data[0];
    const QByteArray bytes = fileOf(how, QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    const QString path = fuzzsupport::folder() + QStringLiteral("/file.py");
    if (!fuzzsupport::writeFile(path, bytes))
        fuzzsupport::fail("the input could not be written");
    bool writeBack = false;
    bool mark = false;
    bool gb18030 = false;
    const QString text = CFileFunc::readOneFileText(path, &writeBack, &mark, &gb18030);
    if (text.isNull())
        return 0;
    view() = std::make_unique<CLineNumTextView>();
    if (!putIn(how, text))
        fuzzsupport::fail("a piece of the text did not move on, was too long or parted a pair");
    CYRTextStorage* storage = view()->getTextView()->syntaxTextStorage();
    if (storage->fileText() != text)
        fuzzsupport::fail("the view does not give back the text it was given");
    const QString content = CFileFunc::readOneFileContent(path);
    if (storage->string() != content || storage->lineCount() != content.count(QLatin1Char('\n')) + 1)
        fuzzsupport::fail("the view's plain text is not the text with one newline per line end");
    if (!writeBack)
        return 0;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (utf8.hasError() != gb18030)
        fuzzsupport::fail("a file not UTF-8 was not read as GB 18030, or one in UTF-8 was");
    const QByteArray saved = gb18030 ? CChangeType::encodeGb18030(storage->fileText())
                                     : (mark ? QByteArray("\xef\xbb\xbf") : QByteArray()) + storage->fileText().toUtf8();
    if (saved != bytes)
        fuzzsupport::fail("a text that may be written back does not give its file's bytes");
    return 0;
}
