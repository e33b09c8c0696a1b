/*
 * Sits between a text view and its delegate, turning keystrokes into edits and the word before the
 * caret into a row of candidates. An edit first passes through
 * textView_shouldChangeTextInRange_replacementText, which makes it, refuses it or leaves it to the
 * view; after the change textViewDidChange calls changeAutoComplete, which asks the data source
 * for matches. m_CopyRange holds the scanned word, and m_IsNoResult tells whether a picked
 * candidate replaces that range or goes in at the selection. With nothing to search for,
 * doFlushTheTable shows the default keywords.
 */
#include "editor/text/ACEAutocompleteInputView.h"

#include "editor/text/CCodeSettings.h"
#include "editor/engine/CCodeSkin.h"
#include "editor/text/CUITextView.h"
#include "editor/engine/CWordColorManager.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/Device.h"
#include "platform/core/MainThread.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

using platform::MainThread;

namespace {
// Names the delayed first fill, so that changeAutoComplete can cancel it without touching the
// scroll timer.
const QString kFirstFlush = QStringLiteral("firstFlush");
}

// The candidates as a list model; the type rides along for the colour.
class ACESuggestionModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setList(const QList<CParserUnitBase>& list)
    {
        // The reset brackets the swap, since the new list may differ in length and the view must
        // drop the indexes it holds.
        beginResetModel();
        m_List = list;
        endResetModel();
    }
    void refresh()
    {
        // The words stay the same, so a repaint signal is enough; an empty list has no last row to
        // name.
        if (!m_List.isEmpty())
            emit dataChanged(index(0), index(int(m_List.size()) - 1));
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_List.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_List.size())
            return {};
        const CParserUnitBase& u = m_List.at(index.row());
        if (role == Qt::DisplayRole)
            return u.value();
        if (role == Qt::UserRole)
            return u.type();
        return {};
    }

private:
    QList<CParserUnitBase> m_List;
};

namespace {

// Draws a candidate as a bordered box: the first one filled.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width follows the word: 60 pixels of text ask for 81, which leaves room for the 5-pixel
    // inset on both sides and some padding. An empty word takes the width offered in the option.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CCodeSkin skin = CCodeSkin::current();
        const int w = QFontMetrics(skin.font).horizontalAdvance(index.data().toString());
        return {w > 0 ? w + 11 + 10 : option.rect.width(), option.rect.height()};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CCodeSkin skin = CCodeSkin::current();
        const QRectF box = QRectF(option.rect).adjusted(5, 1, -5, -1);
        QPainterPath path;
        path.addRoundedRect(box, 5, 5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The chip's colour as it shows over the bar's backdrop, painted
        // opaque: the word's colour is chosen against the very colour
        // painted (a translucent fill comes out a shade off the one
        // reckoned, which takes a word at the limit below it).
        const QColor fill = platform::ColorContrast::over(
            index.row() == 0 ? skin.borderColor : skin.textHardToSeeColor, skin.specialBackColor2);
        p->fillPath(path, fill);
        p->setPen(QPen(skin.borderColor, 1));
        p->drawPath(path);
        const int type = index.data(Qt::UserRole).toInt();
        const CWordColorManager* colors = CWordColorManager::getWordColorManager();
        // The word's colour as far as it reads on the chip.
        const QColor word = type == 4 ? colors->getKeyWordColor() : type == 5 ? colors->getObjectColor() : skin.textColor;
        p->setPen(platform::ColorContrast::readable(word, {fill, skin.specialBackColor2}));
        p->setFont(skin.font);
        p->drawText(box, Qt::AlignCenter, index.data().toString());
        p->restore();
    }
};

} // namespace

ACEAutocompleteInputView* ACEAutocompleteInputView::createACeAutoCompleteInputView(ACEAutocompleteDelegate* delegate,
                                                                                    ACEAutocompleteDelegate* dataSource,
                                                                                    CUITextView* textView)
{
    auto* bar = new ACEAutocompleteInputView();
    bar->m_Delegate = delegate;
    bar->m_DataSource = dataSource;
    bar->m_TheTextView = textView;
    // The bar becomes the view's delegate, so the view's events come here first. It has no parent
    // yet, so the caller owns it.
    textView->setDelegate(bar);
    return bar;
}

ACEAutocompleteInputView::ACEAutocompleteInputView(int height, QWidget* parent) : QWidget(parent)
{
    if (height <= 0)
        height = platform::Device::isPad() ? 40 : 32;
    setObjectName(QStringLiteral("autocompleteBar"));
    setFixedHeight(height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_SuggestionListView = new QListView(this);
    m_Model = new ACESuggestionModel(this);
    m_SuggestionListView->setModel(m_Model);
    m_SuggestionListView->setItemDelegate(new SuggestionDelegate(m_SuggestionListView));
    m_SuggestionListView->setFlow(QListView::LeftToRight);
    m_SuggestionListView->setWrapping(false);
    m_SuggestionListView->setUniformItemSizes(false);
    m_SuggestionListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_SuggestionListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_SuggestionListView->setFrameShape(QFrame::NoFrame);
    // A tap on a candidate must not take the keyboard focus from the text being edited.
    m_SuggestionListView->setFocusPolicy(Qt::NoFocus);
    m_SuggestionListView->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    m_SuggestionListView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(m_SuggestionListView);
    connect(m_SuggestionListView, &QListView::clicked, this,
            [this](const QModelIndex& index) { didSelectRowAtIndex(index.row()); });
}

ACEAutocompleteInputView::~ACEAutocompleteInputView()
{
    // The pending blocks capture this, so none may run once the bar is gone.
    MainThread::cancelDelayed(this);
}

void ACEAutocompleteInputView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing fills the bar this way; a later hide and show keeps the current list.
    if (m_ISFirstLoadSubView) {
        m_ISFirstLoadSubView = false;
        MainThread::after(this, 300, [this] { doFlushTheTable(); }, kFirstFlush);
    }
}

void ACEAutocompleteInputView::setSuggestionList(const QList<CParserUnitBase>& list)
{
    // Both copies change together: the model draws the rows, while a tapped row's number is looked
    // up in m_SuggestionList.
    m_SuggestionList = list;
    m_Model->setList(list);
    m_SuggestionListView->scrollToTop();
}

QString ACEAutocompleteInputView::stringForObjectAtIndex(int index) const
{
    if (index < 0 || index >= m_SuggestionList.size())
        return {};
    return m_SuggestionList.at(index).value();
}

void ACEAutocompleteInputView::doFlushTheTable()
{
    if (!m_DataSource)
        return;
    // The keywords are fetched once and kept, at most 30 of them, as type 4.
    // resetKeywordForSuggestionListCopy empties the cache, so that the next call fetches again.
    if (m_KeywordForSuggestionListCopy.isEmpty()) {
        const QStringList words = m_DataSource->firstAllSearchKeyWords();
        for (const QString& w : words.mid(0, 30))
            m_KeywordForSuggestionListCopy.append(CParserUnitBase(4, w));
    }
    setSuggestionList(m_KeywordForSuggestionListCopy);
    // The defaults answer no typed word, so a pick must go in at the selection and not over
    // m_CopyRange.
    m_IsNoResult = true;
}

void ACEAutocompleteInputView::changeTextColor()
{
    m_Model->refresh();
    m_SuggestionListView->viewport()->update();
}

bool ACEAutocompleteInputView::isAutoComplate()
{
    return m_Delegate && m_Delegate->isAutoComplate();
}

void ACEAutocompleteInputView::didSelectRowAtIndex(int index)
{
    if (index < 0 || index >= m_SuggestionList.size() || !m_TheTextView || !m_Delegate)
        return;
    const QString word = m_SuggestionList.at(index).value();
    // Default keywords go in at the current selection; search results replace the scanned word.
    // With "in" scanned at 12 the range is {12, 2}, so the pick overwrites those two letters.
    if (m_IsNoResult) {
        m_Delegate->textView_didSelectObject_andRange(m_TheTextView, word, m_TheTextView->selectedLocation(),
                                                      m_TheTextView->selectedLength());
    } else {
        m_Delegate->textView_didSelectObject_andRange(m_TheTextView, word, m_CopyRange.first, m_CopyRange.second);
    }
    doFlushTheTable();
}

// Finds the word that ends at the caret and searches for it. endX is the index of the character
// before the caret, so -1 stands for a caret at the start of the text.
void ACEAutocompleteInputView::changeAutoComplete(const QString& text, qint64 endX)
{
    // Once the user types, the bar shows what the typing asks for: the
    // default list of the first showing would replace a newer list.
    MainThread::cancelDelayed(this, kFirstFlush);
    const qint64 caret = endX + 1;
    // Nothing changes while the caret stands before a word.
    if (caret < text.size() && text.at(caret).isLetter())
        return;
    // Walks back to a space or to punctuation the delegate does not count as part of a word. In "a
    // foo_b" with the caret at 7 the walk stops at 2 if "_" is accepted, giving start 2 and length
    // 5. Without a delegate, punctuation does not end the word.
    qint64 start = qMin<qint64>(caret, text.size());
    while (start > 0) {
        const QChar c = text.at(start - 1);
        if (c.isSpace())
            break;
        if (c.isPunct() && !(m_Delegate ? m_Delegate->autocompleteCheckBeginLatter(c) : true))
            break;
        --start;
    }
    const qint64 length = qMax<qint64>(0, caret - start);
    // m_CopyRange keeps the length that failed: after "xyz" found nothing, "xyzq" is skipped, but
    // deleting back to "xyz" searches again. The test for a length above 0 is needed because the
    // default list also sets m_IsNoResult, and the first letter of a word must still be searched.
    if (m_IsNoResult && m_CopyRange.first == start && m_CopyRange.second > 0 && length > m_CopyRange.second)
        return; // a longer word cannot find more
    m_CopyRange = {start, length};
    if (!m_DataSource)
        return;
    if (length < m_DataSource->minimumCharactersToTrigger(this)) {
        doFlushTheTable();
        m_DataSource->noSearchValueDo();
        return;
    }
    // A search is under way: until it answers, "nothing found" no longer
    // holds (a result comes back later than the next key).
    m_IsNoResult = false;
    m_DataSource->inputView_itemsFor_result(this, text.mid(start, length), [this](const QList<CParserUnitBase>& list) {
        // An empty answer leaves the candidates on the bar as they are and only sets the flag,
        // which makes a pick insert at the selection.
        if (list.isEmpty()) {
            m_IsNoResult = true;
            return;
        }
        setSuggestionList(list);
        m_IsNoResult = false;
    });
}

// ---- text-view delegate -----------------------------------------------------

bool ACEAutocompleteInputView::textViewShouldBeginEditing(CUITextView* view)
{
    return m_Delegate ? m_Delegate->textViewShouldBeginEditing(view) : true;
}

bool ACEAutocompleteInputView::textViewShouldEndEditing(CUITextView* view)
{
    return m_Delegate ? m_Delegate->textViewShouldEndEditing(view) : true;
}

void ACEAutocompleteInputView::textViewDidBeginEditing(CUITextView* view)
{
    if (m_Delegate)
        m_Delegate->textViewDidBeginEditing(view);
}

void ACEAutocompleteInputView::textViewDidEndEditing(CUITextView* view)
{
    if (m_Delegate)
        m_Delegate->textViewDidEndEditing(view);
}

void ACEAutocompleteInputView::changeOffsetOfTextView()
{
    if (m_TheTextView)
        m_TheTextView->ensureCursorVisible();
}

// Decides what happens to an edit before the view makes it. True lets the view apply the edit as
// asked; false means that it was refused or that a rule here has already done its own work, so the
// view must do nothing more. An empty text is a deletion.
bool ACEAutocompleteInputView::textView_shouldChangeTextInRange_replacementText(CUITextView* view, qint64 location,
                                                                               qint64 length, const QString& text)
{
    // Let go before any change: an edit while this shares the view's text
    // would copy all of it.
    QString all = view->plainText();
    // Positions outside the text read as a null character, so the rules can look at neighbours at
    // either end without checks of their own.
    auto at = [&](qint64 i) { return i >= 0 && i < all.size() ? all.at(i) : QChar(); };
    // A full-width character may not replace ASCII punctuation.
    if (length != 0 && text.size() == 1 && text.at(0).unicode() > 0x7f) {
        // One letter or non-ASCII character in the replaced range is enough to allow the edit: a
        // selected ";" is kept, a selected "a;" may be replaced. The 0x7f test comes first because
        // toLatin1 cannot represent characters outside Latin-1.
        bool asciiNonLetters = true;
        for (qint64 i = location; i < location + length; ++i) {
            const QChar c = at(i);
            if (c.unicode() > 0x7f || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z')
                || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z')) {
                asciiNonLetters = false;
                break;
            }
        }
        if (asciiNonLetters)
            return false;
    }
    if (m_Delegate)
        m_Delegate->textWillChange();
    // The rules below change the text themselves; the code view still has
    // the last word on whether the range may change at all.
    auto allowed = [&] {
        return !m_Delegate || m_Delegate->textView_shouldChangeTextInRange_replacementText(view, location, length, text);
    };
    // Once this has run, `at` sees an empty text, so a rule must read its neighbouring characters
    // and work out its caret before the call.
    auto replace = [&](const QString& with, qint64 caret) {
        all = QString();
        view->replaceRange_withText(location, length, with);
        view->setSelectedRange(caret, 0);
    };
    if (!text.isEmpty()) {
        if (text == QLatin1String("\t")) {
            // The view must not insert the tab as well, so the answer is false whether or not the
            // four spaces were allowed.
            if (allowed())
                replace(QStringLiteral("    "), location + 4);
            return false;
        }
        if (CCodeSettings::current().isUseSignAutoComplete && text.size() == 1) {
            const QChar c = text.at(0);
            static const QString openers = QStringLiteral("({[");
            // The order must match openers, whose index picks the pair: "[" is at 2 and gives
            // "[]". The caret then lands between the two.
            static const QString pairs[] = {QStringLiteral("()"), QStringLiteral("{}"), QStringLiteral("[]")};
            if (openers.contains(c)) {
                if (allowed())
                    replace(pairs[openers.indexOf(c)], location + 1);
                return false;
            }
            if (c == QLatin1Char('"')) {
                // A quote typed in front of a quote only moves the caret past it, so typing the
                // closing one of a pair does not double it.
                if (location != 0 && at(location) == c) {
                    view->setSelectedRange(location + 1, 0);
                } else if (allowed()) {
                    replace(QStringLiteral("\"\""), location + 1);
                }
                return false;
            }
            // Closing brackets are stepped over in the same way; one that does not already stand
            // at the caret falls through to the final check.
            if ((c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) && location != 0
                && at(location) == c) {
                view->setSelectedRange(location + 1, 0);
                return false;
            }
        }
        if (text == QLatin1String("\n")) {
            // This swaps the list but leaves m_CopyRange alone, so the hint check below still gets
            // the word of the last scan.
            doFlushTheTable();
            // Return takes a hint the user sees and that still fits the
            // word at the caret; otherwise it is a line break.
            if (isAutoComplate() && view->isAutocompleteHintShown() && m_DataSource
                && m_DataSource->checkAndDoAutoComplate(m_CopyRange.first, m_CopyRange.second))
                return false;
            if (m_Delegate && m_Delegate->isChangeReturnSpace()) {
                if (!allowed())
                    return false;
                // The new line copies the leading blanks of the current one, with a tab counted as
                // four spaces. The copying stops at the caret, so Return inside the indentation
                // takes only what stands before it.
                qint64 lineStart = location;
                while (lineStart > 0 && at(lineStart - 1) != QLatin1Char('\n'))
                    --lineStart;
                QString indent;
                for (qint64 i = lineStart; i < location; ++i) {
                    if (at(i) == QLatin1Char(' '))
                        indent += QLatin1Char(' ');
                    else if (at(i) == QLatin1Char('\t'))
                        indent += QStringLiteral("    ");
                    else
                        break;
                }
                m_SpaceStr = indent;
                const QChar before = location > 0 ? at(location - 1) : QChar();
                // Read past the replaced range: this is the character that will follow the line
                // break.
                const QChar after = at(location + length);
                const QStringList more = m_Delegate->returnNeedMoreSpaceCharacts();
                const QString four = QStringLiteral("    ");
                // Between braces the closing one moves to a line of its own. With "    if {" on
                // the first line and "}" after the caret at 8, first is 9 characters long, so the
                // caret lands at 17, the end of the indented middle line.
                if (location > 0 && before == QLatin1Char('{') && after == QLatin1Char('}')) {
                    const QString first = QStringLiteral("\n") + indent + four;
                    replace(first + QStringLiteral("\n") + indent, location + first.size());
                } else if (location > 0 && (before == QLatin1Char('{') || more.contains(QString(before)))) {
                    const QString s = QStringLiteral("\n") + indent + four;
                    replace(s, location + s.size());
                } else {
                    const QString s = QStringLiteral("\n") + indent;
                    replace(s, location + s.size());
                }
                // Restarting the timer lets a run of quick Returns end in one scroll after the
                // last.
                MainThread::cancelDelayed(this, QStringLiteral("offset"));
                MainThread::after(this, 200, [this] { changeOffsetOfTextView(); }, QStringLiteral("offset"));
                return false;
            }
            MainThread::cancelDelayed(this, QStringLiteral("offset"));
            MainThread::after(this, 650, [this] { changeOffsetOfTextView(); }, QStringLiteral("offset"));
        }
    } else if (length == 1) {
        // With location on the character to be deleted, an opening bracket directly followed by
        // its partner takes the partner with it, so "()" leaves nothing behind.
        const QChar c = at(location);
        const QChar next = at(location + 1);
        const bool pair = (c == QLatin1Char('(') && next == QLatin1Char(')'))
            || (c == QLatin1Char('[') && next == QLatin1Char(']')) || (c == QLatin1Char('{') && next == QLatin1Char('}'));
        if (pair) {
            if (allowed()) {
                all = QString();
                view->replaceRange_withText(location, 2, QString());
                view->setSelectedRange(location, 0);
            }
            return false;
        }
        // The last of four spaces takes the other three with it: in a line of eight spaces,
        // deleting at 7 removes 4 to 7 and leaves the caret at 4. As this range is wider than the
        // one asked for, the delegate is asked about the wider one.
        if (c == QLatin1Char(' ') && location >= 3 && all.mid(location - 3, 4) == QLatin1String("    ")) {
            if (m_Delegate
                && !m_Delegate->textView_shouldChangeTextInRange_replacementText(view, location - 3, 4, QString()))
                return false;
            all = QString();
            view->replaceRange_withText(location - 3, 4, QString());
            view->setSelectedRange(location - 3, 0);
            return false;
        }
    }
    // What no rule has handled, such as plain letters or Return without automatic indentation, is
    // left to the view if the delegate agrees.
    return allowed();
}

void ACEAutocompleteInputView::textViewDidChange(CUITextView* view)
{
    // The word is scanned before the delegate hears of the change. The caret position less one is
    // the index changeAutoComplete expects.
    changeAutoComplete(view->plainText(), view->selectedLocation() - 1);
    if (m_Delegate)
        m_Delegate->textViewDidChange(view);
}

void ACEAutocompleteInputView::textViewDidChangeSelection(CUITextView* view)
{
    if (m_Delegate)
        m_Delegate->textViewDidChangeSelection(view);
}

void ACEAutocompleteInputView::scrollViewDidScroll(CUITextView* view)
{
    if (m_Delegate)
        m_Delegate->scrollViewDidScroll(view);
}

void ACEAutocompleteInputView::scrollViewDidEndDecelerating(CUITextView* view)
{
    if (m_Delegate)
        m_Delegate->scrollViewDidEndDecelerating(view);
}
