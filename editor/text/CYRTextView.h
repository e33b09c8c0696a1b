#pragma once
#include "editor/text/CNormalAttributes.h"
#include "editor/text/CYRTextViewForNote.h"
#include "platform/widgets/EndRoom.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTextCharFormat>

class CYRLayoutManager;
class CYRTextStorage;

// The code text view on its own text system: a document whose storage keeps
// the parser units and colours paragraphs from them, a layout with the
// skin's line spacing, and a line-number gutter that marks the caret's
// paragraph.
class CYRTextView : public CYRTextViewForNote, public platform::EndRoom {
    Q_OBJECT
public:
    explicit CYRTextView(QWidget* parent = nullptr);
    ~CYRTextView() override;

    // Fills the colour map from the word colours.
    virtual void createAllToken();
    void changeLineTextFont(const QFont& font) override;
    void changeAttributedString(bool flag, const QFont* font) override;
    void doAllTextRefresh() override;

    void checkAndChangeGutterWidth(bool force);
    // Keeps the gutter wide enough for this many lines (0: as the text
    // needs). A new width lays every paragraph out again, which costs
    // nothing while the document is still empty: a long text about to be
    // put in sizes the gutter first.
    void reserveGutterForLines(qint64 lines);
    void changeLayoutManagerSelectRage();
    // Replaces the whole text; it is parsed and coloured (a long text
    // where it is shown, see CYRTextStorage::appendFileText).
    void setText(const QString& text);
    void setTextFullPath(const QString& path);
    QString plainText() const override;

    CYRLayoutManager* lineNumberLayoutManager() const { return m_LayoutManager; }
    CYRTextStorage* syntaxTextStorage() const { return m_Storage; }
    QHash<int, QTextCharFormat>& tokens() { return m_Tokens; }
    bool lineCursorEnabled() const { return m_LineCursorEnabled; }
    void setLineCursorEnabled(bool on) { m_LineCursorEnabled = on; }
    qint64 lineNumLengs() const { return m_LineNumLengs; }
    QWidget* gutter() const { return m_Gutter; }
    QStringList returnNeedMoreSpaceCharacts() const override { return {}; }
    // Room below the last line that the scroll bar and the wheel reach.
    int endRoom() const override;
    void setEndRoom(int points) override;

    // Paints the gutter (numbers, caret band, edge line).
    void paintGutter(QPainter& painter);

protected:
    void setCodeBlocks(const std::vector<Range>& blocks, const std::vector<Range>& hiddenMarks) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A triple click selects the line (not the whole paragraph of joined
    // output lines).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Colours the shown paragraphs whose colours were deferred, then paints.
    void paintEvent(QPaintEvent* event) override;
    // Copies and drags take the text of the storage, where a long line is
    // one line.
    QMimeData* createMimeDataFromSelection() const override;
    // The normal attributes built from a font (skin colour and spacing).
    virtual CNormalAttributes normalAttributesForFont(const QFont& font) const;

    QHash<int, QTextCharFormat> m_Tokens;

private:
    void _commonSetup();
    void paintCutCharacters();

    CYRTextStorage* m_Storage = nullptr;
    CYRLayoutManager* m_LayoutManager = nullptr;
    QWidget* m_Gutter = nullptr;
    qint64 m_LineNumLengs = 0;
    bool m_LineCursorEnabled = true;
    qint64 m_GutterReservedLines = 0;
    QElapsedTimer m_DoubleClick;
    QPoint m_DoubleClickAt;
};
