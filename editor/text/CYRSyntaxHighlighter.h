#pragma once
#include <QSyntaxHighlighter>

class CYRTextStorage;

// Colours each paragraph from the text storage's parser units, as layout
// formats (never part of the text or of the undo history).
class CYRSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    CYRSyntaxHighlighter(CYRTextStorage* storage, QTextDocument* document);

    // Paragraphs the highlighter should go on to after an edit: up to this
    // position (exclusive) every paragraph is recoloured.
    void setRecolourUntil(qint64 position) { m_RecolourUntil = position; }

protected:
    void highlightBlock(const QString& text) override;

private:
    CYRTextStorage* m_Storage;
    qint64 m_RecolourUntil = -1;
};
