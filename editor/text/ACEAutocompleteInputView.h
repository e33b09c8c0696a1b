#pragma once
#include "editor/engine/CParserUnitBase.h"
#include "editor/text/CTextViewDelegate.h"
#include "editor/text/CUITextView.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QListView;
class ACEAutocompleteInputView;
class ACESuggestionModel;

// What the completion bar asks of the line-numbered view: it is both the
// bar's data source (candidates) and its delegate (the text-view events the
// bar does not handle itself, and the facts the typing rules need).
class ACEAutocompleteDelegate : public CTextViewDelegate {
public:
    using Result = std::function<void(const QList<CParserUnitBase>&)>;
    // Data source.
    virtual int minimumCharactersToTrigger(ACEAutocompleteInputView*) { return 1; }
    virtual void inputView_itemsFor_result(ACEAutocompleteInputView*, const QString& word, const Result& result) = 0;
    virtual void noSearchValueDo() {}
    virtual bool checkAndDoAutoComplate(qint64 location, qint64 length) = 0;
    virtual QStringList firstAllSearchKeyWords() = 0;
    // Delegate.
    virtual void textView_didSelectObject_andRange(CUITextView*, const QString& word, qint64 location,
                                                   qint64 length) = 0;
    virtual bool isChangeReturnSpace() { return false; }
    virtual bool isAutoComplate() { return false; }
    virtual void setIsChangeText(bool) {}
    // A user edit of the text is about to be applied.
    virtual void textWillChange() { setIsChangeText(true); }
    virtual bool autocompleteCheckBeginLatter(QChar c) { return c == QLatin1Char('_'); }
    virtual QStringList returnNeedMoreSpaceCharacts() { return {}; }
};

// The suggestion bar above the keyboard area: candidates from left to right,
// the first also shown as an inline hint. It is the code text view's
// delegate: it applies the typing rules (tab, pairs, Return with indentation,
// backspace), scans the word before the caret after each change, and passes
// the other events on to its delegate.
class ACEAutocompleteInputView : public QWidget, public CTextViewDelegate {
    Q_OBJECT
public:
    static ACEAutocompleteInputView* createACeAutoCompleteInputView(ACEAutocompleteDelegate* delegate,
                                                                     ACEAutocompleteDelegate* dataSource,
                                                                     CUITextView* textView);
    explicit ACEAutocompleteInputView(int height = 0, QWidget* parent = nullptr);
    ~ACEAutocompleteInputView() override;

    QString stringForObjectAtIndex(int index) const;
    void changeAutoComplete(const QString& text, qint64 endX);
    void doFlushTheTable();
    void changeLanguage() {}
    void changeTextColor();
    void resetKeywordForSuggestionListCopy() { m_KeywordForSuggestionListCopy.clear(); }
    bool isAutoComplate();
    // Inserts the candidate at the index (as a tap on it does).
    void didSelectRowAtIndex(int index);
    void changeOffsetOfTextView();

    // Text-view delegate.
    bool textViewShouldBeginEditing(CUITextView* view) override;
    bool textViewShouldEndEditing(CUITextView* view) override;
    void textViewDidBeginEditing(CUITextView* view) override;
    void textViewDidEndEditing(CUITextView* view) override;
    bool textView_shouldChangeTextInRange_replacementText(CUITextView* view, qint64 location, qint64 length,
                                                          const QString& text) override;
    void textViewDidChange(CUITextView* view) override;
    void textViewDidChangeSelection(CUITextView* view) override;
    void scrollViewDidScroll(CUITextView* view) override;
    void scrollViewDidEndDecelerating(CUITextView* view) override;

    CUITextView* theTextView() const { return m_TheTextView; }
    void setTheTextView(CUITextView* view) { m_TheTextView = view; }
    ACEAutocompleteDelegate* delegate() const { return m_Delegate; }
    void setDelegate(ACEAutocompleteDelegate* d) { m_Delegate = d; }
    ACEAutocompleteDelegate* dataSource() const { return m_DataSource; }
    void setDataSource(ACEAutocompleteDelegate* d) { m_DataSource = d; }
    const QList<CParserUnitBase>& suggestionList() const { return m_SuggestionList; }
    const QList<CParserUnitBase>& keywordForSuggestionListCopy() const { return m_KeywordForSuggestionListCopy; }
    QListView* suggestionListView() const { return m_SuggestionListView; }
    std::pair<qint64, qint64> copyRange() const { return m_CopyRange; }
    bool isNoResult() const { return m_IsNoResult; }
    const QString& spaceStr() const { return m_SpaceStr; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setSuggestionList(const QList<CParserUnitBase>& list);

    QListView* m_SuggestionListView = nullptr;
    ACESuggestionModel* m_Model = nullptr;
    QList<CParserUnitBase> m_SuggestionList;
    QList<CParserUnitBase> m_KeywordForSuggestionListCopy;
    std::pair<qint64, qint64> m_CopyRange{0, 0};
    bool m_IsNoResult = true;
    QString m_SpaceStr;
    bool m_ISFirstLoadSubView = true;
    QPointer<CUITextView> m_TheTextView;
    ACEAutocompleteDelegate* m_Delegate = nullptr;
    ACEAutocompleteDelegate* m_DataSource = nullptr;
};
