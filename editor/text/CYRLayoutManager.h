#pragma once
#include "editor/text/CNormalAttributes.h"

#include <QBitArray>
#include <QPlainTextDocumentLayout>
#include <QString>

// The layout of a code view's document: plain-text layout with the line
// spacing of the normal attributes added below every line (so hit-testing,
// the caret and the gutter follow the pitch), and the facts the line-number
// gutter is drawn with. A wrapped paragraph breaks between words of code
// (names, numbers, strings, comments' words) where its lines allow, and
// inside one only when the word alone is wider than the view.
class CYRLayoutManager : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit CYRLayoutManager(QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    const CNormalAttributes& normalFontColors() const { return m_NormalFontColors; }
    void setNormalFontColors(const CNormalAttributes& attributes);
    double gutterWidth() const { return m_GutterWidth; }
    void setGutterWidth(double width) { m_GutterWidth = width; }
    const QString& textFilePath() const { return m_TextFilePath; }
    void setTextFilePath(const QString& path) { m_TextFilePath = path; }
    // The paragraph that holds the caret (its first character and length).
    qint64 selectedLocation() const { return m_SelectedLocation; }
    qint64 selectedLength() const { return m_SelectedLength; }
    void setSelectedRange(qint64 location, qint64 length)
    {
        m_SelectedLocation = location;
        m_SelectedLength = length;
    }
    // Empty room below the last paragraph, so that it can scroll clear of
    // what floats over the view's bottom.
    int endRoom() const { return m_EndRoom; }
    void setEndRoom(int points);
    // Zero-based paragraph number of the paragraph holding the position.
    int paraNumberForLocation(qint64 location) const;

    // Where a wrapped line of the paragraph text may begin: bit i is set when
    // a line may start at i (0 < i < size).
    static QBitArray codeLineStarts(QStringView text);

protected:
    // An insert that ends with a paragraph break is given to the plain
    // layout as ending in the paragraph after it. The plain layout takes the
    // paragraph of a change's last character for the last new one, so such
    // an insert moved its record of the widest paragraph from the paragraph
    // the insert began in onto the new last one; laying that one out then
    // walked every paragraph of the text to find the widest again (once per
    // picture while a long note goes in).
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void spaceLines(const QTextBlock& block) const;
    // Lays the paragraph out again when the plain layout broke a line inside
    // a word that a line could have kept whole; answers whether it did.
    bool breakBetweenWords(const QTextBlock& block) const;
    QRectF spacedBlockRect(const QTextBlock& block) const;

    CNormalAttributes m_NormalFontColors;
    double m_GutterWidth = 25;
    QString m_TextFilePath;
    int m_EndRoom = 0;
    qint64 m_SelectedLocation = 0;
    qint64 m_SelectedLength = 0;
};
