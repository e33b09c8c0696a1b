#pragma once
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTextLayout>

#include <memory>

class CYRTextView;
class QTextDocument;

// A text with its colours and fonts as plain values: a snapshot of a text
// view that another thread may lay out and print. Positions are indices of
// `text` (paragraphs joined by "\n").
class CAttributedText {
public:
    QString text;
    // The font of text without a font of its own.
    QFont font;
    // Points added below every line.
    int lineSpace = 0;
    // Character formats by range, in any order; later ranges win.
    QList<QTextLayout::FormatRange> formats;

    bool isEmpty() const { return text.isEmpty(); }
    // The document's text with its fragment formats and the formats its
    // highlighter laid over each paragraph.
    static CAttributedText fromDocument(const QTextDocument* document);
    // A code view's text as shown: its colours, font and line spacing.
    static CAttributedText fromTextView(CYRTextView* textView);
    // A new document holding the text and its formats, owned by the caller
    // and living on the calling thread.
    std::unique_ptr<QTextDocument> toDocument() const;
};

Q_DECLARE_METATYPE(CAttributedText)
