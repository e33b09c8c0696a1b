#pragma once
#include "editor/text/ACEAutocompleteInputView.h"

#include <QPointer>
#include <QWidget>
#include <atomic>

class CUITextViewHighlighting;
namespace platform {
class WorkQueue;
}
class QVBoxLayout;

// What the owner of a line-numbered view may hear.
class CLineNumTextViewBaseDelegate {
public:
    virtual ~CLineNumTextViewBaseDelegate() = default;
    virtual void scrollEndDo() {}
    virtual void scrollEndCheckContentHeighDo() {}
    virtual void textViewDidChangeSelectionDo() {}
    virtual void textViewTextDidChangeDo() {}
};

// The view every screen that shows code embeds: a code text view with its
// gutter, colouring and parser units, the completion bar above its
// accessory area (whose questions it answers), and the changed-since-save
// flag.
class CLineNumTextViewBase : public QWidget, public ACEAutocompleteDelegate {
    Q_OBJECT
public:
    // A subclass that shows another kind of code view passes it as inner
    // (made without a parent); else a CUITextViewHighlighting is made.
    explicit CLineNumTextViewBase(QWidget* parent = nullptr, CUITextViewHighlighting* inner = nullptr);
    ~CLineNumTextViewBase() override;

    void changeFrame();
    // Read-only unless editable. keysWait: the text still goes in and the
    // view takes edits once it is in: keys typed meanwhile wait and go in
    // then, in order (at the caret the view shows); else they are dropped.
    void setEditable(bool editable, bool keysWait = false);
    virtual void changeTextColor();
    void refreshAllParserUnitList();
    virtual void refreshAllTextColorAndFont();

    // Changed since the last save or load: the text document's modification
    // state (undoing back to the saved text clears it).
    bool getIsChangeText() const;
    void setIsChangeText(bool changed) override;
    void textWillChange() override;

    QString text() const;
    CUITextViewHighlighting* getTextView() const { return m_TextView; }
    qint64 selectedLocation() const;
    qint64 selectedLength() const;
    void setSelectedRange(qint64 location, qint64 length);
    bool isFirstResponder() const;
    void resignFirstResponder();
    // Tabs become four spaces; the whole text is replaced, parsed and coloured.
    void setText(const QString& text);
    // A file's text: replaced as setText does, but every character stays
    // (tabs, and line ends of each kind, which fileText gives back).
    void setFileText(const QString& text);
    // The text as its file keeps it.
    QString fileText() const;
    // A file's text put in place of the text as one edit undo takes back.
    void replaceFileText(const QString& text);
    QString getSelectText() const;
    void setTextFullPath(const QString& path);
    const QString& textFullPath() const { return m_TextFullPath; }
    void setAutoCompleteViewToInputView();
    void changeLanguange();
    ACEAutocompleteInputView* autoCompleteInputView() const { return m_AutoCompleteInputView; }
    void setUseDelegate(CLineNumTextViewBaseDelegate* d) { m_UseDelegate = d; }
    CLineNumTextViewBaseDelegate* useDelegate() const { return m_UseDelegate; }

    // Text-view events passed on by the bar.
    bool textView_shouldChangeTextInRange_replacementText(CUITextView* view, qint64 location, qint64 length,
                                                          const QString& text) override;
    void textViewDidChangeSelection(CUITextView* view) override;

    // Completion.
    bool autocompleteCheckBeginLatter(QChar c) override;
    void textView_didSelectObject_andRange(CUITextView* view, const QString& word, qint64 location,
                                           qint64 length) override;
    bool isAutoComplate() override;
    int minimumCharactersToTrigger(ACEAutocompleteInputView*) override { return 1; }
    void inputView_itemsFor_result(ACEAutocompleteInputView* bar, const QString& word, const Result& result) override;
    void noSearchValueDo() override;
    bool checkAndDoAutoComplate(qint64 location, qint64 length) override;
    QStringList firstAllSearchKeyWords() override;
    bool isChangeReturnSpace() override { return true; }
    QStringList returnNeedMoreSpaceCharacts() override;

    // The candidate list for a word from snapshots (the worker's part).
    static QList<CParserUnitBase> buildCandidates(const QString& word, const QStringList& keyWords,
                                                  const QStringList& objectWords,
                                                  const QList<CParserUnitBase>& namesNearestFirst);
    // How many searches were started (the latest one's result is shown).
    quint64 searchSerial() const { return m_SearchSerial; }
    // The low-priority queue the searches run on (not the shared one).
    static platform::WorkQueue& completionPool();

protected:
    void resizeEvent(QResizeEvent* event) override;

    CUITextViewHighlighting* m_TextView = nullptr;
    ACEAutocompleteInputView* m_AutoCompleteInputView = nullptr;
    CLineNumTextViewBaseDelegate* m_UseDelegate = nullptr;
    double m_ScrollContentSize = 0;
    QString m_TextFullPath;

private:
    void initInterface(CUITextViewHighlighting* inner);
    void addAndChangeInterface();
    // The base's part of changeTextColor: font, colours, completion bar.
    void applyTextColor();

    QVBoxLayout* m_Layout = nullptr;
    quint64 m_SearchSerial = 0;
};
