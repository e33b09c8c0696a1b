#pragma once
#include "editor/text/CYRTextViewForSearch.h"

#include <QMap>
#include <QPointer>
#include <functional>

class QToolButton;

// The level of the code text view that highlights the bracket matching the
// one at the caret (with jump buttons when the partner is out of sight) and
// puts buttons beside the "[demo]" code blocks of read-only texts.
class CYRTextViewForNote : public CYRTextViewForSearch {
    Q_OBJECT
public:
    explicit CYRTextViewForNote(QWidget* parent = nullptr);

    // Index of the opening partner of the closer, searching back from
    // `begin`; -1 when none.
    qint64 searchMatchSymbol(QChar closer, qint64 begin) const;
    // Index of the closing partner of the opener, searching on from `begin`.
    qint64 searchMatchSymbol2(QChar opener, qint64 begin) const;
    void checkAndHightLightTheSymbol();
    void clearSymbolViews();
    void doButtonClick(int tag);

    // Code-block buttons: N buttons (copy, save, then "p►", "c►") beside each
    // block; tags start at N x 100; the dictionary maps every tag to its block.
    // The block buttons' titles and tips again, in the interface's language.
    void retitleBlockButtons();
    void showShowTextAndSaveButtonOnLearn(const std::function<void(int tag)>& action, QMap<int, QString>* dict,
                                          int buttonNum);
    void clearShowTextViews();

    const std::vector<Range>& symbolRanges() const { return m_SymbolRanges; }
    const std::vector<Range>& showTextRanges() const { return m_ShowTextRanges; }
    QList<QToolButton*> symbolButtons() const;
    QList<QToolButton*> showTextButtons() const;
    Range beginRange() const { return m_BeginRange; }
    Range endRange() const { return m_EndRange; }

protected:
    // The code blocks of a text of prose and code and the marks around them
    // (none: the text is code); the colouring level takes them.
    virtual void setCodeBlocks(const std::vector<Range>& blocks, const std::vector<Range>& hiddenMarks) {}
    void paintHighlights(QPainter& painter, qint64 from, qint64 to) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchored {
        QPointer<QToolButton> button;
        qint64 position;
        int column; // buttons to the right of the first
    };
    QToolButton* createOneButtonWithTag(int tag, const QString& name, qint64 position, int column);
    void addFindButton(Range down, Range up);
    void placeButtons();

    std::vector<Range> m_SymbolRanges;
    std::vector<Anchored> m_SymbolViews;
    std::vector<Range> m_ShowTextRanges;
    std::vector<Anchored> m_ShowTextViews;
    Range m_BeginRange{-1, 0};
    Range m_EndRange{-1, 0};
};
