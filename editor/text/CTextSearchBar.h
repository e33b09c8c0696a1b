#pragma once
#include "editor/text/CBarTitleView.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class CTextSearchBarDelegate;
class CYRTextViewForSearch;
namespace platform {
class Button;
class NavigationBar;
class NavigationItem;
class ViewController;
}

// The search bar (with or without replace) pushed over a screen's
// navigation bar: a search field, an optional replace field, and the
// buttons close (tag 100), options (101), next (110), previous (111),
// replace all (102) and replace (103). Return searches, then moves to the
// next match; typing or a change of the text starts over; Escape closes.
class CTextSearchBar : public QObject {
    Q_OBJECT
public:
    enum class ReturnKeyType { Search, Next };
    enum Tag { kClose = 100, kOptions = 101, kReplaceAll = 102, kReplace = 103, kNext = 110, kPrevious = 111 };

    CTextSearchBar(platform::ViewController* screen, platform::NavigationBar* bar, bool withReplace,
                   const QString& objectName, CTextSearchBarDelegate* delegate);
    ~CTextSearchBar() override;

    platform::NavigationItem* navigationItem() const { return m_Item; }
    QLineEdit* searchField() const { return m_SearchField; }
    // Null without replace.
    QLineEdit* replaceField() const { return m_ReplaceField; }
    bool withReplace() const { return m_ReplaceField != nullptr; }
    QString searchText() const;

    // Among the navigation bar's items / its top item.
    bool isShown() const;
    bool isTop() const;
    // Pushed (unless shown already) with the search field focused.
    void show();
    // Taken off the navigation bar with its highlighting.
    void close();

    bool returnPressed();
    void setReturnKeyType(ReturnKeyType type);
    ReturnKeyType returnKeyType() const;
    static ReturnKeyType returnKeyType(const QLineEdit* field);
    void gotoNext();
    void gotoPrivate();
    bool replace();
    bool replaceAll();
    void openOptions();
    // The text changed: Return searches again.
    void textDidChange();
    // Searches again for the field's text while the bar is on top.
    void research();
    // Searches for a text and shows it in the field.
    void searchFor(const QString& text);

    void fitWidth();
    void changeColor();
    // The key rows of the fields take the skin's colours (also part of
    // changeColor).
    void changeKeyRowColor();
    void changeLanguage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* createField(QWidget* parent, const QString& placeholderKey, const QString& name);
    CYRTextViewForSearch* textView() const;
    // The two fields in the box: equal halves where each holds a word;
    // in a narrow box the field with the keyboard takes all but a stub.
    void layoutFields();
    bool isNarrow() const;
    bool isNarrow(int boxWidth, int gap) const;
    void showNextMark(bool on);
    void setPlaceholder(QLineEdit* field, bool stub);

    QPointer<platform::ViewController> m_Screen;
    QPointer<platform::NavigationBar> m_Bar;
    CTextSearchBarDelegate* m_Delegate = nullptr;
    platform::NavigationItem* m_Item = nullptr;
    QPointer<CBarTitleView> m_View;
    QPointer<QLineEdit> m_SearchField;
    QPointer<QLineEdit> m_ReplaceField;
    QPointer<QWidget> m_FieldBox;
    int m_Gap = 0;
};
