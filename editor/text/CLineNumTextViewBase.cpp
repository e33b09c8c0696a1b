/*
 * Wraps a code text view and its completion bar in one widget, forwards text, selection and colour
 * calls to the inner view, and answers the bar's questions. A completion search copies its word
 * lists and names first, filters them on a queue of its own, and then hands the list to the bar
 * and may leave an inline hint in the view. checkAndDoAutoComplate can later insert that hint. A
 * serial number ties each result to its search, so late results are dropped. The changed flag
 * lives in the text document, and the owner hears of changes through m_UseDelegate when it is set.
 */
#include "editor/text/CLineNumTextViewBase.h"

#include "editor/text/CCodeSettings.h"
#include "editor/engine/CCodeSkin.h"
#include "editor/engine/CKeyWorkManager.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkQueue.h"

#include <QResizeEvent>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

using platform::MainThread;

CLineNumTextViewBase::CLineNumTextViewBase(QWidget* parent, CUITextViewHighlighting* inner) : QWidget(parent)
{
    // The order matters: the layout step needs the text view made here, and the colouring at its
    // end also uses the completion bar.
    initInterface(inner);
    addAndChangeInterface();
}

CLineNumTextViewBase::~CLineNumTextViewBase()
{
    MainThread::cancelDelayed(this);
    // QWidget's destructor deletes the child widgets after this body has run, when the overrides
    // of this class are already gone. The bar and the text view are therefore detached from their
    // delegates first.
    if (m_AutoCompleteInputView) {
        m_AutoCompleteInputView->setDelegate(nullptr);
        m_AutoCompleteInputView->setDataSource(nullptr);
    }
    if (m_TextView)
        m_TextView->setDelegate(nullptr);
}

void CLineNumTextViewBase::initInterface(CUITextViewHighlighting* inner)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Reparenting gives this widget ownership of the view, whether it was passed in or made here.
    m_TextView = inner ? inner : new CUITextViewHighlighting(this);
    m_TextView->setParent(this);
    m_TextView->setObjectName(QStringLiteral("codeTextView"));
    m_TextView->setFrameShape(QFrame::NoFrame);
    // This object is both the delegate and the data source of the bar. The bar stays hidden until
    // setAutoCompleteViewToInputView moves it into the accessory area.
    m_AutoCompleteInputView = ACEAutocompleteInputView::createACeAutoCompleteInputView(this, this, m_TextView);
    m_AutoCompleteInputView->setParent(this);
    m_AutoCompleteInputView->hide();
    m_ScrollContentSize = 0;
    m_TextFullPath.clear();
}

void CLineNumTextViewBase::changeFrame()
{
    // Only the height follows this widget, with a floor of 1; the width is left as it is.
    if (m_TextView)
        m_TextView->resize(m_TextView->width(), qMax(1, height()));
}

void CLineNumTextViewBase::addAndChangeInterface()
{
    m_Layout = new QVBoxLayout(this);
    m_Layout->setContentsMargins(0, 0, 0, 0);
    m_Layout->setSpacing(0);
    // The stretch of 1 gives the text view the spare height, while the accessory area below it has
    // no stretch.
    m_Layout->addWidget(m_TextView, 1);
    m_Layout->addWidget(m_TextView->inputAccessoryView());
    m_TextView->inputAccessoryView()->setVisible(false);
    m_TextView->refreshInputAccessoryView();
    // Called instead of the virtual changeTextColor, because a subclass's override cannot be
    // reached while this constructor runs.
    applyTextColor();
}

void CLineNumTextViewBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_TextView && m_TextView->height() < 1)
        m_TextView->setMinimumHeight(1);
}

void CLineNumTextViewBase::setEditable(bool editable, bool keysWait)
{
    // The read-only state changes before the held keys are dealt with, so that keys released by
    // applyHeldKeys meet a view that takes edits. keysWait matters only when editable is false.
    m_TextView->setReadOnly(!editable);
    m_TextView->refreshInputAccessoryView();
    if (editable)
        m_TextView->applyHeldKeys();
    else if (keysWait)
        m_TextView->holdKeys();
    else
        m_TextView->dropHeldKeys();
}

void CLineNumTextViewBase::changeTextColor()
{
    applyTextColor();
}

void CLineNumTextViewBase::applyTextColor()
{
    const CCodeSettings s = CCodeSettings::current();
    const QFont font = s.codeFont();
    m_TextView->setFont(font);
    m_TextView->changeAttributedString(true, nullptr);
    m_AutoCompleteInputView->changeTextColor();
    // The accessory area behind the completion bar and the key row.
    QWidget* area = m_TextView->inputAccessoryView();
    QPalette pal = area->palette();
    pal.setColor(QPalette::Window, CCodeSkin::current().specialBackColor2);
    area->setPalette(pal);
}

void CLineNumTextViewBase::refreshAllParserUnitList()
{
    // The units are rebuilt before the refresh so that the view is redrawn from the new ones; the
    // bar then resets its own copy of the keywords.
    m_TextView->syntaxTextStorage()->reInitParserUnitList();
    m_TextView->doAllTextRefresh();
    m_AutoCompleteInputView->resetKeywordForSuggestionListCopy();
}

void CLineNumTextViewBase::refreshAllTextColorAndFont()
{
    m_TextView->changeAttributedString(true, nullptr);
}

bool CLineNumTextViewBase::getIsChangeText() const
{
    return m_TextView->document()->isModified();
}

void CLineNumTextViewBase::setIsChangeText(bool changed)
{
    QTextDocument* document = m_TextView->document();
    // Marking a changed text again keeps the point that undo goes back to.
    if (changed != document->isModified())
        document->setModified(changed);
    // The notice goes out even when the flag was already set, so the owner hears of each further
    // change marked here. Clearing the flag is silent.
    if (changed)
        textWillChange();
}

void CLineNumTextViewBase::textWillChange()
{
    m_TextView->clearSearch();
    if (m_UseDelegate)
        m_UseDelegate->textViewTextDidChangeDo();
}

QString CLineNumTextViewBase::text() const
{
    return m_TextView->plainText();
}

qint64 CLineNumTextViewBase::selectedLocation() const
{
    return m_TextView->selectedLocation();
}

qint64 CLineNumTextViewBase::selectedLength() const
{
    return m_TextView->selectedLength();
}

void CLineNumTextViewBase::setSelectedRange(qint64 location, qint64 length)
{
    m_TextView->setSelectedRange(location, length);
}

bool CLineNumTextViewBase::isFirstResponder() const
{
    return m_TextView->hasFocus();
}

void CLineNumTextViewBase::resignFirstResponder()
{
    m_TextView->clearFocus();
}

void CLineNumTextViewBase::setText(const QString& text)
{
    QString t = text;
    // This shifts offsets: "a", a tab and "b" grow from 3 characters to 6. Positions counted in
    // the caller's string do not fit the shown text once a tab comes before them.
    t.replace(QLatin1Char('\t'), QStringLiteral("    "));
    m_TextView->clearSearch();
    m_TextView->setText(t);
}

void CLineNumTextViewBase::setFileText(const QString& text)
{
    m_TextView->clearSearch();
    m_TextView->setText(text);
}

QString CLineNumTextViewBase::fileText() const
{
    return m_TextView->syntaxTextStorage()->fileText();
}

void CLineNumTextViewBase::replaceFileText(const QString& text)
{
    m_TextView->syntaxTextStorage()->replaceFileText(text);
}

QString CLineNumTextViewBase::getSelectText() const
{
    // Without a selection the length is 0 and the result is an empty string.
    return text().mid(selectedLocation(), selectedLength());
}

void CLineNumTextViewBase::setTextFullPath(const QString& path)
{
    m_TextFullPath = path;
    m_TextView->setTextFullPath(path);
}

void CLineNumTextViewBase::setAutoCompleteViewToInputView()
{
    // Once the bar sits in the accessory area, further calls do nothing, so it is not inserted
    // twice.
    if (m_AutoCompleteInputView->parentWidget() == m_TextView->inputAccessoryView())
        return;
    m_TextView->appendToInputAccessoryView(0, m_AutoCompleteInputView);
    m_AutoCompleteInputView->show();
}

void CLineNumTextViewBase::changeLanguange()
{
    m_AutoCompleteInputView->changeLanguage();
    m_TextView->retitleBlockButtons();
}

bool CLineNumTextViewBase::textView_shouldChangeTextInRange_replacementText(CUITextView*, qint64, qint64,
                                                                           const QString&)
{
    return true;
}

void CLineNumTextViewBase::textViewDidChangeSelection(CUITextView*)
{
    m_TextView->checkAndHightLightTheSymbol();
    if (m_UseDelegate)
        m_UseDelegate->textViewDidChangeSelectionDo();
}

// ---- completion ----------------------------------------------------------------

bool CLineNumTextViewBase::autocompleteCheckBeginLatter(QChar c)
{
    return m_TextView ? CUITextView::autocompleteCheckBeginChar(c) : true;
}

void CLineNumTextViewBase::textView_didSelectObject_andRange(CUITextView* view, const QString& word,
                                                            qint64 location, qint64 length)
{
    // The old hint is cleared before the text changes, and the caret ends up behind the new word:
    // location 10, length 3 and a word of 6 characters put it at 16. A length of 0 makes this a
    // plain insertion.
    view->setAutocompleteString(QString());
    view->replaceRange_withText(location, length, word);
    view->setSelectedRange(location + word.size(), 0);
}

bool CLineNumTextViewBase::isAutoComplate()
{
    return CCodeSettings::current().isUseAutoComplete;
}

QList<CParserUnitBase> CLineNumTextViewBase::buildCandidates(const QString& word, const QStringList& keyWords,
                                                             const QStringList& objectWords,
                                                             const QList<CParserUnitBase>& namesNearestFirst)
{
    // The order of the loops is the order of preference: keywords, object words, then names.
    // Matching is case-sensitive, and an empty word matches everything. The limit is tested before
    // an append, so at 50 entries one more still goes in and the list can reach 51. Only the
    // arguments are used, which lets this run on the worker.
    QList<CParserUnitBase> out;
    for (const QString& k : keyWords) {
        if (out.size() > 50)
            return out;
        if (k.startsWith(word))
            out.append(CParserUnitBase(4, k));
    }
    for (const QString& o : objectWords) {
        if (out.size() > 50)
            return out;
        if (o.startsWith(word))
            out.append(CParserUnitBase(5, o));
    }
    for (const CParserUnitBase& n : namesNearestFirst) {
        if (out.size() > 50)
            return out;
        if (n.value().startsWith(word))
            out.append(n);
    }
    return out;
}

void CLineNumTextViewBase::inputView_itemsFor_result(ACEAutocompleteInputView*, const QString& word,
                                                    const Result& result)
{
    // Snapshots on the main thread: the word lists and the names found before
    // the caret, nearest first.
    const qint64 caret = m_TextView->selectedLocation();
    const QStringList keyWords = CKeyWorkManager::getColorKeyWords();
    const QStringList objectWords = CKeyWorkManager::getColorObjectKeyWords();
    QList<CParserUnitBase> names;
    // At position 0 there is nothing before the caret to collect.
    if (caret > 0) {
        m_TextView->syntaxTextStorage()->parserUnitList().forEachBackwardBefore(caret, [&](const CParserUnit& u,
                                                                                           qint64) {
            // Filtering by prefix here keeps the snapshot small, as the names that cannot match
            // are not copied for the worker.
            if (u.type() >= 6 && u.value().startsWith(word))
                names.append(CParserUnitBase(u.type(), u.value()));
            // The walk goes on while this is true, so it ends with the 51st name, as many as
            // buildCandidates can use.
            return names.size() <= 50;
        });
    }
    // Number the searches: only the latest one's result is shown.
    const quint64 serial = ++m_SearchSerial;
    // The worker's function captures copies and not this, so it does not touch the view while the
    // user goes on typing.
    completionPool().run(
        this,
        [word, keyWords, objectWords, names] {
            // Only modules the interpreter running the scripts has.
            return buildCandidates(word, keyWords, CKeyWorkManager::offeredObjectWords(objectWords), names);
        },
        [this, serial, word, caret, result](const QList<CParserUnitBase>& list) {
            // If search 8 starts while 7 is running, the result of 7 finds the number at 8 and is
            // dropped. noSearchValueDo raises the number too, which discards a running search
            // without starting another.
            if (serial != m_SearchSerial)
                return;
            // The bar gets the list even when the checks below rule out an inline hint.
            result(list);
            CUITextView* view = m_TextView;
            // A hint only where the word still is: the caret may have moved
            // (a closing bracket typed over, a click) while the search ran.
            const bool inPlace = view->selectedLength() == 0 && view->selectedLocation() == caret
                && view->hasTextBefore(caret, word);
            // The hint is the rest of the first candidate: "pri" with "print" shows "nt". A word
            // that is already as long as the candidate leaves nothing to show, and any failed
            // condition clears the old hint.
            if (inPlace && view->hasFocus() && isAutoComplate() && !list.isEmpty()
                && word.size() < list.first().value().size())
                view->setAutocompleteString(list.first().value().mid(word.size()), caret, word);
            else
                view->setAutocompleteString(QString());
        });
}

platform::WorkQueue& CLineNumTextViewBase::completionPool()
{
    // Only the latest search counts: one thread is enough, and it stays
    // behind the main thread.
    static platform::WorkQueue* queue = new platform::WorkQueue(1, QThread::LowPriority);
    return *queue;
}

void CLineNumTextViewBase::noSearchValueDo()
{
    ++m_SearchSerial; // a search still running is no longer wanted
    m_TextView->setAutocompleteString(QString());
}

bool CLineNumTextViewBase::checkAndDoAutoComplate(qint64 location, qint64 length)
{
    const QString hint = m_TextView->getAutoCompleteString();
    // Only a hint that belongs to the word at the caret.
    if (hint.isEmpty() || !m_TextView->isAutocompleteHintAtCaret() || location + length != m_TextView->selectedLocation())
        return false;
    // The hint holds only the missing tail, so it goes in behind the word with length 0: for a
    // word at 4 of length 3, "nt" is inserted at 7 and the caret moves to 9. The local copy is
    // needed because the call clears the view's hint.
    textView_didSelectObject_andRange(m_TextView, hint, location + length, 0);
    return true;
}

QStringList CLineNumTextViewBase::firstAllSearchKeyWords()
{
    return CKeyWorkManager::getColorKeyWords();
}

QStringList CLineNumTextViewBase::returnNeedMoreSpaceCharacts()
{
    return m_TextView->returnNeedMoreSpaceCharacts();
}
