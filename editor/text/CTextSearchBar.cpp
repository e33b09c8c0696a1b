/*
 * Puts a search bar, optionally with a replace field, into a navigation bar and passes what the
 * user does there to a text view. The text view is asked from the delegate on each use, so every
 * action copes with having none. A return key state kept on the search field ties the parts
 * together: a search with a further match turns it to Next, while typing, a change of the text or
 * opening the options turns it back to Search and clears the matches. Layout depends on width and
 * focus, so resizing and focus events both lay out the two fields again.
 */
#include "editor/text/CTextSearchBar.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "editor/text/CBarTitleView.h"
#include "editor/text/CTextSearchBarDelegate.h"
#include "editor/text/CYRTextViewForSearch.h"
#include "editor/text/KOKeyboardRow.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/ViewController.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

#include <functional>

namespace {
const char* const kReturnKeyProperty = "returnKeyType";
const QString kNextMark = QStringLiteral("nextMark");
} // namespace

// Only builds the item and its hidden view; nothing is pushed onto the bar until show().
CTextSearchBar::CTextSearchBar(platform::ViewController* screen, platform::NavigationBar* bar, bool withReplace,
                               const QString& objectName, CTextSearchBarDelegate* delegate)
    : QObject(bar), m_Screen(screen), m_Bar(bar), m_Delegate(delegate)
{
    m_Item = new platform::NavigationItem(this);
    m_Item->setHidesBackButton(true);
    m_View = new CBarTitleView(bar);
    m_View->setObjectName(objectName);
    m_View->hide();
    const bool pad = platform::Device::isPad();
    // On a phone the six buttons of the replace bar are a little smaller,
    // so that the field being typed in holds a word.
    const int s = pad ? 40 : (withReplace ? 30 : 36);
    // On a phone the buttons are centred in the height of the bar: half of what the button side
    // leaves free goes above them.
    const int e = pad ? 2 : (platform::NavigationBar::kHeight - s) / 2;
    const int m = pad ? 8 : 1;
    const int o = s + m;
    struct Spec {
        int tag;
        const char* image;
        std::function<void()> action;
    };
    // The order matters: the layout places the buttons from the right edge leftwards, so close is
    // rightmost and the replace buttons, added last, stand next to the fields.
    QList<Spec> specs{{kClose, "button/close_for_button.png", [this] { close(); }},
                      {kOptions, "button/set_button_image.png", [this] { openOptions(); }},
                      {kNext, "button/gotoNext.png", [this] { gotoNext(); }},
                      {kPrevious, "button/gotoPrivate.png", [this] { gotoPrivate(); }}};
    if (withReplace) {
        specs << Spec{kReplaceAll, "button/replace_all.png", [this] { replaceAll(); }}
              << Spec{kReplace, "button/replace.png", [this] { replace(); }};
    }
    QList<platform::Button*> buttons;
    for (const Spec& spec : specs) {
        platform::Button* b = CCreateButton::createOneMenuButton(
            QRect(0, e, s, s), CImageManager::getOrCreatePubColorImage(QString::fromLatin1(spec.image), true),
            spec.action, m_View);
        b->setObjectName(QStringLiteral("searchButton%1").arg(spec.tag));
        // changeColor() tints only buttons that carry this property, so a button made without it
        // would keep its old colour.
        b->setProperty("tag", spec.tag);
        buttons << b;
    }
    QWidget* box = nullptr;
    if (withReplace) {
        box = new QWidget(m_View);
        box->setObjectName(QStringLiteral("fieldBox"));
        m_SearchField = createField(box, QStringLiteral("search"), QStringLiteral("searchField"));
        m_ReplaceField = createField(box, QStringLiteral("replase"), QStringLiteral("replaceField"));
        m_ReplaceField->setProperty(kReturnKeyProperty, int(ReturnKeyType::Next));
    } else {
        m_SearchField = createField(m_View, QStringLiteral("search"), QStringLiteral("searchField"));
    }
    // The buttons keep their distance to the right edge; the fields stretch.
    QLineEdit* search = m_SearchField;
    m_FieldBox = box;
    m_Gap = m;
    // Runs for each new width w, long after the constructor has returned, so the sizes, the button
    // list and the box pointer are captured by value. On a pad the 40 pixel buttons with gaps of 8
    // give way to packed ones of 36 when w is below 383: at 300 a lone search field gets 300 - 4 *
    // 37 = 152 pixels instead of 108.
    m_View->setLayoutFunction([=, this](int w) {
        // A narrow pane packs the buttons as a phone does, and a narrow bar
        // closes the gaps between its buttons, so that the fields keep a width
        // to type into.
        const bool packed = pad && w - s - 3 * o - m < w / 2;
        const int side = packed ? 36 : s;
        // Measured with the full gap, before the gap is chosen, so the choice does not depend on
        // its own result. On a pad with six buttons and w = 500 this is 500 - 6 * 48 = 212; if
        // that is narrow, the gap drops to 1 and the box gets 500 - 6 * 41 = 254.
        const int boxWidth = w - int(buttons.size()) * (side + m);
        const int gap = packed || (box && isNarrow(boxWidth, m)) ? qMin(m, 1) : m;
        const int step = side + gap;
        const int top = packed ? 4 : e;
        // Must be set before layoutFields() below, which splits the box with this gap and judges
        // by it whether the fields are narrow.
        m_Gap = gap;
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setGeometry(w - side - i * step, top, side, side);
        if (box) {
            box->setGeometry(0, top, qMax(0, w - int(buttons.size()) * step), side);
            layoutFields();
        } else {
            search->setGeometry(0, top, qMax(0, w - 4 * step), side);
        }
    });
    m_View->resize(bar->width(), platform::NavigationBar::kHeight);
    m_Item->setTitleView(m_View);
    changeColor();
}

CTextSearchBar::~CTextSearchBar()
{
    // The view was made with the bar as its parent, not this object, so it has to be deleted here.
    // Deleting null does nothing.
    delete m_View.data();
}

// Makes a field in the Search state. The placeholder's key is stored on the field, so that the
// text can be looked up again after a language change or when the field shrinks to a stub.
QLineEdit* CTextSearchBar::createField(QWidget* parent, const QString& placeholderKey, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // The clear button shows while the field is being edited.
    field->setClearButtonEnabled(false);
    field->setPlaceholderText(CLanguageManager::getGlobalValueByKey(placeholderKey));
    field->setProperty("placeholderKey", placeholderKey);
    CSkinManager::changeTExtFieldToNormal(field);
    field->setProperty(kReturnKeyProperty, int(ReturnKeyType::Search));
    field->installEventFilter(this);
    KOKeyboardRow::applyToTextFieldForEditCode(field);
    connect(field, &QLineEdit::returnPressed, this, [this, field] {
        // Compared when the signal comes, not when it is connected: m_SearchField is assigned only
        // after this method has returned.
        if (field == m_SearchField)
            returnPressed();
    });
    // Typing or clearing (the clear button reports an edit too).
    connect(field, &QLineEdit::textEdited, this, [this, field] {
        if (field == m_SearchField)
            setReturnKeyType(ReturnKeyType::Search);
    });
    return field;
}

// Focus events are only observed and still reach the field. A plain Escape is consumed; with a
// modifier it passes through.
bool CTextSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (field && (field == m_SearchField || field == m_ReplaceField)) {
            field->setClearButtonEnabled(event->type() == QEvent::FocusIn);
            // A field left shows the start of its text.
            if (event->type() == QEvent::FocusOut)
                field->setCursorPosition(0);
            layoutFields();
        }
    }
    // The type first: a field being destroyed still sends events, and its
    // guarded pointer must not be read then.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    const bool field = key && (watched == m_SearchField || (m_ReplaceField && watched == m_ReplaceField));
    if (field && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Escape belongs to the bar while a field has the keyboard.
        event->accept();
        // Escape arrives twice. Accepting the ShortcutOverride keeps a shortcut elsewhere from
        // taking the key, and Qt then sends the KeyPress, which alone closes the bar.
        if (event->type() == QEvent::KeyPress)
            close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CTextSearchBar::isNarrow() const
{
    return m_FieldBox && isNarrow(m_FieldBox->width(), m_Gap);
}

// Tells whether two equal fields in a box of this width would be too small to type in. With an x 7
// pixels wide and a font height of 16, a word needs 84 + 32 + 12 = 128, so with a gap of 1 a box
// below 257 is narrow.
bool CTextSearchBar::isNarrow(int boxWidth, int gap) const
{
    if (!m_SearchField)
        return false;
    // Room for a word of a dozen characters beside the clear button.
    const QFontMetrics metrics = m_SearchField->fontMetrics();
    const int word = metrics.horizontalAdvance(QLatin1Char('x')) * 12 + 2 * metrics.height() + 12;
    return (boxWidth - gap) / 2 < word;
}

// Splits the box evenly, or by focus when it is narrow. Without a replace field there is no box,
// and the layout function of the view sizes the search field itself.
void CTextSearchBar::layoutFields()
{
    if (!m_FieldBox || !m_SearchField || !m_ReplaceField)
        return;
    const int width = m_FieldBox->width();
    const int height = m_FieldBox->height();
    int first = qMax(0, (width - m_Gap) / 2);
    int second = first;
    if (isNarrow()) {
        // The field without the keyboard keeps a stub that a tap brings back.
        const int stub = qMin(height, qMax(0, width - m_Gap) / 3);
        // With width 200, gap 1 and height 30 the stub is min(30, 199 / 3) = 30 and the wide field
        // 169, which with the gap fill the 200 exactly.
        const int wide = qMax(0, width - m_Gap - stub);
        // When neither field has the keyboard, the search field is the wide one.
        const bool replacing = m_ReplaceField->hasFocus();
        first = replacing ? stub : wide;
        second = replacing ? wide : stub;
    }
    m_SearchField->setGeometry(0, 0, first, height);
    m_ReplaceField->setGeometry(first + m_Gap, 0, second, height);
    // In an even split both widths are equal, so neither comparison holds and both fields show
    // their full placeholder.
    setPlaceholder(m_SearchField, first < second);
    setPlaceholder(m_ReplaceField, second < first);
    // The width may have crossed the narrow limit, so the mark is worked out again from the stored
    // state: it goes in a narrow field and comes back in a wider one.
    showNextMark(returnKeyType(m_SearchField) == ReturnKeyType::Next);
}

void CTextSearchBar::setPlaceholder(QLineEdit* field, bool stub)
{
    // A stub shows the first letter of its placeholder, which fits.
    const QString text = CLanguageManager::getGlobalValueByKey(field->property("placeholderKey").toString());
    field->setPlaceholderText(stub ? text.left(1) : text);
}

// May be called repeatedly: the mark is looked up by its name among the field's actions, and
// nothing happens when it is already as wanted.
void CTextSearchBar::showNextMark(bool on)
{
    QLineEdit* field = m_SearchField;
    if (!field)
        return;
    // A narrow field leaves the mark to the next button beside it.
    on = on && !isNarrow();
    QAction* shown = nullptr;
    for (QAction* a : field->actions()) {
        if (a->objectName() == kNextMark)
            shown = a;
    }
    if (on == (shown != nullptr))
        return;
    if (shown) {
        field->removeAction(shown);
        // Deleted later because the removal may be reached from the mark's own triggered signal,
        // whose sender must outlive the call. Having left the field's actions, it is no longer
        // found by name.
        shown->deleteLater();
        return;
    }
    QImage image = CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoNext.png"), true);
    image = platform::ImageRendering::tinted(image, CSkinManager::getSkinManager()->clickTextColor());
    QAction* mark = field->addAction(QIcon(QPixmap::fromImage(image)), QLineEdit::TrailingPosition);
    mark->setObjectName(kNextMark);
    mark->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("next")));
    connect(mark, &QAction::triggered, this, [this] { returnPressed(); });
}

// Null without a delegate, and the delegate may answer null too, so callers check the result. The
// cast is needed because the delegate takes a non-const bar.
CYRTextViewForSearch* CTextSearchBar::textView() const
{
    return m_Delegate ? m_Delegate->searchBarTextView(const_cast<CTextSearchBar*>(this)) : nullptr;
}

QString CTextSearchBar::searchText() const
{
    return m_SearchField ? m_SearchField->text() : QString();
}

bool CTextSearchBar::isShown() const
{
    return m_Bar && m_Bar->items().contains(m_Item);
}

bool CTextSearchBar::isTop() const
{
    return m_Bar && m_Bar->topItem() == m_Item;
}

void CTextSearchBar::fitWidth()
{
    if (m_Bar && m_View)
        m_View->setGeometry(0, 0, m_Bar->width(), m_View->height());
}

void CTextSearchBar::show()
{
    if (!m_Bar)
        return;
    fitWidth();
    // Pushed only when absent, so a second call does not stack the item twice; it just fits the
    // width and takes the keyboard again.
    if (!isShown())
        m_Bar->pushNavigationItem(m_Item);
    m_SearchField->setFocus(Qt::OtherFocusReason);
}

void CTextSearchBar::close()
{
    if (m_Bar && isShown()) {
        if (isTop()) {
            m_Bar->popNavigationItem();
        } else {
            // Another item lies on top, and a pop would remove that one. Taking this item out of
            // the list leaves the one above in place.
            QList<platform::NavigationItem*> items = m_Bar->items();
            items.removeAll(m_Item);
            m_Bar->setItems(items);
        }
    }
    // Done even when the bar was not shown, so that no matches stay behind in the text.
    if (CYRTextViewForSearch* tv = textView())
        tv->clearSearch();
}

CTextSearchBar::ReturnKeyType CTextSearchBar::returnKeyType(const QLineEdit* field)
{
    return field && field->property(kReturnKeyProperty).toInt() == int(ReturnKeyType::Next) ? ReturnKeyType::Next
                                                                                          : ReturnKeyType::Search;
}

CTextSearchBar::ReturnKeyType CTextSearchBar::returnKeyType() const
{
    return returnKeyType(m_SearchField);
}

void CTextSearchBar::setReturnKeyType(ReturnKeyType type)
{
    QLineEdit* field = m_SearchField;
    // An unchanged state ends here, so of several keystrokes after a search only the first clears
    // the matches.
    if (!field || returnKeyType(field) == type)
        return;
    field->setProperty(kReturnKeyProperty, int(type));
    // No on-screen return key here: the field shows the Next state itself,
    // and a click on the mark goes to the next match as Return does.
    showNextMark(type == ReturnKeyType::Next);
    if (type == ReturnKeyType::Search) {
        if (CYRTextViewForSearch* tv = textView())
            tv->clearSearch();
    }
}

// The first Return starts the search, and later ones step on. Typing "foo" and Return searches; if
// there is a further match the state becomes Next and the next Return goes to it. Editing to
// "food" falls back to Search, so Return starts afresh. Without a further match the state stays
// Search and Return searches again.
bool CTextSearchBar::returnPressed()
{
    CYRTextViewForSearch* tv = textView();
    if (!tv)
        return true;
    if (returnKeyType() == ReturnKeyType::Next) {
        tv->gotoNext();
    } else if (!searchText().isEmpty()) {
        tv->startSearch(searchText());
        if (tv->hasNextSearchResult())
            setReturnKeyType(ReturnKeyType::Next);
    }
    return true;
}

// Unlike Return, the button neither reads nor changes the return key state.
void CTextSearchBar::gotoNext()
{
    CYRTextViewForSearch* tv = textView();
    if (tv && !searchText().isEmpty())
        tv->gotoNext();
}

void CTextSearchBar::gotoPrivate()
{
    CYRTextViewForSearch* tv = textView();
    if (tv && !searchText().isEmpty())
        tv->gotoPrivate();
}

// Replaces one match and moves on. The delegate is asked before anything is touched, and false
// means nothing was replaced.
bool CTextSearchBar::replace()
{
    CYRTextViewForSearch* tv = textView();
    if (!tv || !m_ReplaceField || searchText().isEmpty() || (m_Delegate && !m_Delegate->searchBarMayReplace(this)))
        return false;
    // An empty replace field is allowed and stands for replacing with nothing; a null text is
    // turned into an empty one first.
    const QString with = m_ReplaceField->text().isNull() ? QStringLiteral("") : m_ReplaceField->text();
    // Comes before the replacement so that the text view works on the text now in the search
    // field, which may have been edited since the last search.
    tv->checkAndStartSearch(searchText());
    if (!tv->replaceOnePrimaryStringWithStr(with))
        return false;
    // Moves on as Return would: to the next match in the Next state, otherwise by a new search.
    // The delegate hears of the change only afterwards; its flag tells one replacement (false)
    // from all (true).
    returnPressed();
    if (m_Delegate)
        m_Delegate->searchBarDidReplace(this, false);
    return true;
}

// Hands the search text over directly, so no search has to be running, and does not move to
// another match afterwards.
bool CTextSearchBar::replaceAll()
{
    CYRTextViewForSearch* tv = textView();
    if (!tv || !m_ReplaceField || searchText().isEmpty() || (m_Delegate && !m_Delegate->searchBarMayReplace(this)))
        return false;
    const QString with = m_ReplaceField->text().isNull() ? QStringLiteral("") : m_ReplaceField->text();
    if (!tv->replaceAllString(searchText(), with))
        return false;
    if (m_Delegate)
        m_Delegate->searchBarDidReplace(this, true);
    return true;
}

void CTextSearchBar::openOptions()
{
    if (m_Screen)
        CUseOpForPubFuncs::openSearchSetController(m_Screen);
    // Back to Search, so that the next Return starts a new search instead of stepping through
    // matches found before the options were opened.
    setReturnKeyType(ReturnKeyType::Search);
}

void CTextSearchBar::textDidChange()
{
    setReturnKeyType(ReturnKeyType::Search);
}

void CTextSearchBar::research()
{
    CYRTextViewForSearch* tv = textView();
    // Does nothing while another item covers the bar or the search field is empty.
    if (tv && isTop() && !searchText().isEmpty())
        tv->checkAndDoReSearch(searchText());
}

void CTextSearchBar::searchFor(const QString& text)
{
    CYRTextViewForSearch* tv = textView();
    if (!tv || text.isEmpty())
        return;
    tv->startSearch(text);
    // setText does not emit textEdited, so filling in the field does not trigger the reset that
    // typing does, which could clear the search just started.
    m_SearchField->setText(text);
}

void CTextSearchBar::changeColor()
{
    if (!m_View)
        return;
    const QColor click = CSkinManager::getSkinManager()->clickTextColor();
    for (platform::Button* b : m_View->findChildren<platform::Button*>()) {
        if (b->property("tag").isValid())
            b->setTintColor(click);
    }
    changeKeyRowColor();
}

void CTextSearchBar::changeKeyRowColor()
{
    for (QLineEdit* field : {m_SearchField.data(), m_ReplaceField.data()}) {
        for (KOKeyboardRow* row : KOKeyboardRow::rowsOf(field))
            row->changeTextOrBackColor();
    }
}

void CTextSearchBar::changeLanguage()
{
    for (QLineEdit* field : {m_SearchField.data(), m_ReplaceField.data()}) {
        if (field)
            setPlaceholder(field, false);
    }
    // The loop gave both fields their full placeholder, which is all a bar without a replace field
    // needs. This cuts a stub's text to its first letter again.
    layoutFields();
}
