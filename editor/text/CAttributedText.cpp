#include "editor/text/CAttributedText.h"

#include "editor/text/CYRLayoutManager.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/text/CYRTextView.h"

#include <QTextBlock>
#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>

CAttributedText CAttributedText::fromDocument(const QTextDocument* document)
{
    CAttributedText out;
    if (!document)
        return out;
    out.text = document->toPlainText();
    out.font = document->defaultFont();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int start = block.position();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && !f.charFormat().properties().isEmpty())
                out.formats.append({f.position(), f.length(), f.charFormat()});
        }
        if (const QTextLayout* layout = block.layout()) {
            // Layout ranges count from the start of their block, so one at 3 in a block at 100
            // becomes 103. Added after the block's fragments, they win over them.
            for (QTextLayout::FormatRange r : layout->formats()) {
                r.start += start;
                out.formats.append(r);
            }
        }
    }
    return out;
}

CAttributedText CAttributedText::fromTextView(CYRTextView* textView)
{
    // Colouring has to come before the copy, which takes the formats as they stand.
    textView->syntaxTextStorage()->ensureColoured();
    CAttributedText out = fromDocument(textView->document());
    // The document has paragraph ends where a long output line was cut; the
    // storage's copy has the line (same positions).
    out.text = textView->syntaxTextStorage()->string();
    out.lineSpace = textView->lineNumberLayoutManager()->normalFontColors().lineSpace;
    return out;
}

std::unique_ptr<QTextDocument> CAttributedText::toDocument() const
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font);
    document->setUndoRedoEnabled(false);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
    document->setDefaultTextOption(option);
    QTextCursor cursor(document.get());
    // Set before the text goes in, as the paragraphs insertText makes take over the format of the
    // one at the cursor.
    if (lineSpace > 0) {
        QTextBlockFormat block;
        block.setLineHeight(lineSpace, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(block);
    }
    cursor.insertText(text);
    const int length = int(text.size());
    for (const QTextLayout::FormatRange& r : formats) {
        // Ranges are cut to the text: with 10 characters, one at 8 of length 5 covers 8 to 10.
        const int from = qBound(0, r.start, length);
        const int to = qBound(from, r.start + r.length, length);
        if (from == to)
            continue;
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(r.format);
    }
    return document;
}
