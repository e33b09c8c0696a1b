/*
 * Turns a plain text edit into an editor whose changes can be refused. Typing, deleting, cutting,
 * pasting and committed input method text end in userChange, which checks the range, asks the
 * delegate and lets replaceRange_withText make the change and report it. Beside that path, keys
 * pressed during a read-only spell can be queued and sent again later. A completion hint is drawn
 * in a label at the caret, and a caret move or new suggestion resets it. An accessory area follows
 * the keyboard focus.
 */
#include "editor/text/CUITextView.h"

#include "editor/engine/CCodeSkin.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/text/CTextViewDelegate.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/MenuController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using platform::MainThread;

namespace {
// Names the delayed showing of the hint, so that it can be cancelled without touching other
// delayed calls of this view.
const QString kShowHint = QStringLiteral("showAutocompleteString");

// The completion hint: the suggested letters, and after them the rest of
// the caret's line as the view drew it, so that the hint stands between the
// caret and the text that follows instead of over it.
class CompletionHint : public QLabel {
public:
    using QLabel::QLabel;
    // A null pixmap takes the rest away again, which leaves a plain label with a transparent
    // background.
    void setRest(const QPixmap& rest, int hintWidth, const QColor& back)
    {
        m_Rest = rest;
        m_HintWidth = hintWidth;
        m_Back = back;
        update();
    }
    bool hasRest() const { return !m_Rest.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The fill hides the view's own text under the label, then the picture repeats it
        // m_HintWidth further right. Both come before QLabel's painting, which would otherwise be
        // covered by the fill.
        if (!m_Rest.isNull()) {
            QPainter p(this);
            p.fillRect(rect(), m_Back);
            p.drawPixmap(m_HintWidth, 0, m_Rest);
        }
        QLabel::paintEvent(event);
    }

private:
    QPixmap m_Rest;
    int m_HintWidth = 0;
    QColor m_Back;
};

QFont hintFont(QFont font)
{
    // Slanted, so that it is told from typed code in any colours.
    font.setItalic(true);
    return font;
}
} // namespace

CUITextView::CUITextView(QWidget* parent) : QPlainTextEdit(parent)
{
    doInit();
}

CUITextView::~CUITextView()
{
    // Delayed calls are bound to this object and must not run after it. The accessory view was
    // made without a parent, so it is freed here unless a parent has taken it over, which then
    // owns it.
    MainThread::cancelDelayed(this);
    if (m_InputAccessoryView && !m_InputAccessoryView->parent())
        delete m_InputAccessoryView.data();
}

void CUITextView::doInit()
{
    setupAutocompleteTextView();
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    m_InputAccessoryView = new QWidget();
    m_InputAccessoryView->setObjectName(QStringLiteral("inputAccessoryView"));
    m_AccessLayout = new QVBoxLayout(m_InputAccessoryView);
    m_AccessLayout->setContentsMargins(0, 0, 0, 0);
    m_AccessLayout->setSpacing(0);
    m_InputAccessoryView->setFixedHeight(0);
    m_InputAccessoryView->setAutoFillBackground(true);
    QPalette pal = m_InputAccessoryView->palette();
    pal.setColor(QPalette::Window, CCodeSkin::current().specialBackColor2);
    m_InputAccessoryView->setPalette(pal);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // Cleared before the listeners hear of the move, so that a suggestion set by one of them
        // in answer is not wiped out again.
        setAutocompleteString(QString());
        emit textViewDidChangeSelection();
        if (m_Delegate)
            m_Delegate->textViewDidChangeSelection(this);
    });
}

void CUITextView::setupAutocompleteTextView()
{
    // The viewport is the parent: the hint shares the coordinates of cursorRect and is clipped at
    // the viewport's edges.
    m_AutoComplateLabel = new CompletionHint(viewport());
    m_AutoComplateLabel->setObjectName(QStringLiteral("autocompleteHint"));
    m_AutoComplateLabel->setFont(hintFont(font()));
    m_AutoComplateLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_AutoComplateLabel->setTextFormat(Qt::PlainText);
    m_AutoComplateLabel->hide();
    m_AutocompleteString.clear();
}

void CUITextView::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_AutoComplateLabel)
        m_AutoComplateLabel->setFont(hintFont(font()));
    // A hint standing while the colours change takes the new ones at once,
    // also one on a page that is off screen now.
    if (event->type() == QEvent::PaletteChange && m_AutoComplateLabel && !m_AutoComplateLabel->isHidden())
        updateAutocompleteLabel();
}

qint64 CUITextView::selectedLocation() const
{
    return textCursor().selectionStart();
}

qint64 CUITextView::selectedLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void CUITextView::setSelectedRange(qint64 location, qint64 length)
{
    // characterCount includes the closing paragraph mark, so the last valid position is one less:
    // "abc" counts 4 and allows 0 to 3. A range of location 2 and length 10 is cut to 2 to 3
    // there, not refused.
    const int n = document()->characterCount() - 1;
    QTextCursor c = textCursor();
    c.setPosition(int(qBound<qint64>(0, location, qint64(n))));
    c.setPosition(int(qBound<qint64>(0, location + length, qint64(n))), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

// The gate for user edits; true means that the text was changed. The range is checked before the
// delegate is asked, so the delegate is never handed one that reaches outside the document.
bool CUITextView::userChange(qint64 location, qint64 length, const QString& text)
{
    if (isReadOnly())
        return false;
    const qint64 n = document()->characterCount() - 1;
    if (location < 0 || length < 0 || location + length > n)
        return false;
    if (m_Delegate && !m_Delegate->textView_shouldChangeTextInRange_replacementText(this, location, length, text))
        return false;
    replaceRange_withText(location, length, text);
    return true;
}

void CUITextView::replaceRange_withText(qint64 location, qint64 length, const QString& text)
{
    // Neither the range nor the read-only state is checked here, so callers must pass valid
    // positions. The inserter, if set, writes in place of insertText. The caret goes where the
    // cursor ends up, after the new text with insertText, and the change is reported once it
    // stands there.
    QTextCursor c(document());
    c.setPosition(int(location));
    c.setPosition(int(location + length), QTextCursor::KeepAnchor);
    if (m_TextInserter)
        m_TextInserter(c, text);
    else
        c.insertText(text);
    setTextCursor(c);
    ensureCursorVisible();
    emit textViewDidChange();
    if (m_Delegate)
        m_Delegate->textViewDidChange(this);
}

namespace {

// The lengths of the start and of the end two texts share (the end not
// reaching into the start).
std::pair<qsizetype, qsizetype> changedLinesSameEnds(QStringView a, QStringView b)
{
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype front = 0;
    while (front < most && a.at(front) == b.at(front))
        ++front;
    // Limited to what the start left over. With "aa" and "aaa" the start takes 2 and the end gets
    // 0; without the limit the end would take 2 as well, and the length to replace would be 2 - 2
    // - 2 = -2.
    qsizetype back = 0;
    while (back < most - front && a.at(a.size() - 1 - back) == b.at(b.size() - 1 - back))
        ++back;
    return {front, back};
}

} // namespace

// Positions found in before are used as positions in the document, so before must be the
// document's present text. The delegate is not asked, only told afterwards, and the edit block
// makes the whole change one undo step.
void CUITextView::replaceChangedLines(const QString& before, const QString& after)
{
    if (before == after)
        return;
    // For "ab\ncd\nef" turned into "ab\ncX\nef" the shared ends are 4 and 3 long. The head goes
    // back to the line start at 3, the tail stays at the newline at 5, and so just the line "cd"
    // is compared with "cX".
    auto [head, tail] = changedLinesSameEnds(before, after);
    // Whole lines: from the start of the first that differs to the end of
    // the last (the text after the end is the same in both).
    head = head == 0 ? 0 : before.lastIndexOf(QLatin1Char('\n'), head - 1) + 1;
    const qsizetype newline = before.indexOf(QLatin1Char('\n'), before.size() - tail);
    tail = newline < 0 ? 0 : before.size() - newline;
    const QList<QStringView> was = QStringView(before).mid(head, before.size() - tail - head).split(u'\n');
    const QList<QStringView> now = QStringView(after).mid(head, after.size() - tail - head).split(u'\n');
    QTextCursor c(document());
    c.beginEditBlock();
    auto replace = [&c](qsizetype at, qsizetype length, QStringView text) {
        c.setPosition(int(at));
        c.setPosition(int(at + length), QTextCursor::KeepAnchor);
        c.insertText(text.toString());
    };
    // With a different number of lines they can't be paired, so the whole stretch is replaced.
    // With equal numbers each line is paired with its counterpart and just its differing middle is
    // written, which leaves cursors and formats in the untouched text alone.
    if (was.size() != now.size()) {
        replace(head, before.size() - tail - head, QStringView(after).mid(head, after.size() - tail - head));
    } else {
        // From the last line back, so the positions before stay.
        qsizetype end = before.size() - tail;
        for (qsizetype i = was.size() - 1; i >= 0; --i) {
            const QStringView a = was.at(i);
            const QStringView b = now.at(i);
            const qsizetype start = end - a.size();
            const auto [front, back] = changedLinesSameEnds(a, b);
            if (a != b)
                replace(start + front, a.size() - front - back, b.mid(front, b.size() - front - back));
            // Steps over the newline between two lines. It is not part of the split pieces, but it
            // does count in the positions.
            end = start - 1;
        }
    }
    c.endEditBlock();
    emit textViewDidChange();
    if (m_Delegate)
        m_Delegate->textViewDidChange(this);
}

int CUITextView::lineInParagraph(const QTextBlock& block, int positionInBlock)
{
    // In a laid-out paragraph wrapped lines count too, while the fallback knows separators alone,
    // so the same position can give a smaller number before layout.
    const QTextLayout* layout = block.layout();
    if (layout && layout->lineCount() > 0)
        return qMax(0, layout->lineForTextPosition(positionInBlock).lineNumber());
    // Not laid out yet: each line separator before it ends a line.
    return int(QStringView(block.text()).left(positionInBlock).count(QChar::LineSeparator));
}

// ---- user edits ------------------------------------------------------------

bool CUITextView::deleteByMove(int moveOperation, bool forward)
{
    // The cursor is a copy, so the visible caret stays put if the change is refused. A selection
    // is deleted in place of the move. Otherwise the stretch between the old and new position
    // goes: with the caret at 5 behind "hello", PreviousWord moves to 0 and the call is
    // userChange(0, 5). At the document's start or end nothing moves and false is returned.
    QTextCursor c = textCursor();
    if (c.hasSelection())
        return userChange(c.selectionStart(), c.selectionEnd() - c.selectionStart(), QString());
    const int from = c.position();
    c.movePosition(QTextCursor::MoveOperation(moveOperation), QTextCursor::KeepAnchor);
    const int to = c.position();
    if (to == from)
        return false;
    Q_UNUSED(forward);
    return userChange(qMin(from, to), qAbs(to - from), QString());
}

void CUITextView::deleteToEndOfLine()
{
    // A paragraph may hold joined lines: the line ends at a separator.
    const QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    // The index counts within the paragraph, userChange within the document. In a paragraph at 10
    // holding "ab", a separator and "cd", a caret at 11 removes 10 + 2 - 11 = 1 character. A caret
    // right before the separator removes nothing, so lines are never joined here.
    const qsizetype separator = block.text().indexOf(QChar::LineSeparator, c.positionInBlock());
    if (c.hasSelection() || separator < 0)
        deleteByMove(QTextCursor::EndOfBlock, true);
    else if (separator > c.positionInBlock())
        userChange(c.position(), block.position() + separator - c.position(), QString());
}

void CUITextView::cutToClipboard()
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    // Read before the removal, which takes the selection away. The clipboard is set only after the
    // change went through, so a refused cut leaves its content as it was.
    const QString text = c.selection().toPlainText();
    if (userChange(c.selectionStart(), c.selectionEnd() - c.selectionStart(), QString()))
        QApplication::clipboard()->setText(text);
}

void CUITextView::deleteSelection()
{
    const QTextCursor c = textCursor();
    if (c.hasSelection())
        userChange(c.selectionStart(), c.selectionEnd() - c.selectionStart(), QString());
}

// Tells which keys are worth queueing while the view holds keys. Its rules for characters and Tab
// must match those in keyPressEvent, or typed keys would be lost or queued for nothing.
bool CUITextView::editsOrMoves(QKeyEvent* event)
{
    static const QKeySequence::StandardKey commands[] = {
        QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine};
    for (const QKeySequence::StandardKey command : commands) {
        if (event->matches(command))
            return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
        return true;
    case Qt::Key_Tab:
        return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    default:
        break;
    }
    const QString text = event->text();
    // Shift and the keypad don't make a key a command, so they are masked out. Ctrl with Alt stays
    // allowed because AltGr arrives that way on Windows; Ctrl alone, as in Ctrl+A, is no typing.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7f
        && (mods == Qt::NoModifier || mods == Qt::GroupSwitchModifier || mods == (Qt::ControlModifier | Qt::AltModifier));
}

int CUITextView::applyHeldKeys()
{
    // Cleared first, and the queue swapped out, so that events sent from here take the normal path
    // and can't alter the list being walked. The view must be writable again by now: events met
    // while it is read-only are discarded, yet still count in the result. An edit may also delete
    // the view, hence the guarded pointer.
    m_HoldsKeys = false;
    std::vector<std::unique_ptr<QEvent>> held;
    held.swap(m_HeldKeys);
    QPointer<CUITextView> self(this);
    for (const std::unique_ptr<QEvent>& event : held) {
        if (!self || isReadOnly())
            break;
        QCoreApplication::sendEvent(this, event.get());
    }
    return int(held.size());
}

void CUITextView::dropHeldKeys()
{
    m_HoldsKeys = false;
    m_HeldKeys.clear();
}

void CUITextView::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly() && m_HoldsKeys && editsOrMoves(event)) {
        // Qt owns the event and it ends with this call, so a copy is queued. Accepting it keeps
        // the key from travelling on to the parent widget.
        m_HeldKeys.emplace_back(event->clone());
        event->accept();
        return;
    }
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QTextCursor c = textCursor();
    const qint64 at = c.selectionStart();
    const qint64 len = c.selectionEnd() - c.selectionStart();
    // The edits are made here because QPlainTextEdit would change the document without asking the
    // delegate. The standard commands are tested before the bare keys: Ctrl+Backspace is also
    // Key_Backspace and would otherwise remove a single character.
    if (event->matches(QKeySequence::Cut)) {
        cutToClipboard();
    } else if (event->matches(QKeySequence::Paste)) {
        paste(); // through insertFromMimeData
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        deleteByMove(QTextCursor::PreviousWord, false);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        deleteByMove(QTextCursor::NextWord, true);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        deleteToEndOfLine();
    } else if (event->key() == Qt::Key_Backspace) {
        deleteByMove(QTextCursor::PreviousCharacter, false);
    } else if (event->key() == Qt::Key_Delete && !(event->modifiers() & Qt::ShiftModifier)) {
        deleteByMove(QTextCursor::NextCharacter, true);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shift+Return lands here too and starts a new paragraph, where QPlainTextEdit would put a
        // line separator.
        userChange(at, len, QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        userChange(at, len, QStringLiteral("\t"));
    } else {
        const QString text = event->text();
        const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const bool printable = !text.isEmpty() && !text.at(0).isNull() && text.at(0).unicode() >= 0x20
            && text.at(0).unicode() != 0x7f;
        if (printable && (mods == Qt::NoModifier || mods == Qt::GroupSwitchModifier
                          || mods == (Qt::ControlModifier | Qt::AltModifier))) {
            userChange(at, len, text);
        } else {
            // Caret moves, undo, redo and other shortcuts are left to Qt, which also decides
            // whether the event counts as accepted; hence the return before accept.
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
    }
    event->accept();
}

void CUITextView::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly() && m_HoldsKeys && !event->commitString().isEmpty()) {
        // Just the committed text is kept. The composition and the replacement range belong to the
        // moment of typing and are not queued.
        auto* commit = new QInputMethodEvent(QString(), {});
        commit->setCommitString(event->commitString());
        m_HeldKeys.emplace_back(commit);
        event->accept();
        return;
    }
    if (isReadOnly() || event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QTextCursor c = textCursor();
    qint64 at = c.selectionStart();
    qint64 len = c.selectionEnd() - c.selectionStart();
    // The replacement start is relative to the caret: at caret 10, a start of -3 with length 3
    // replaces 7 to 10. Without such a range the commit replaces the selection, as typing does.
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        at = qMax<qint64>(0, c.position() + event->replacementStart());
        len = event->replacementLength();
    }
    userChange(at, len, event->commitString());
    // The composition still shown (if any) goes on without the commit.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&rest);
}

void CUITextView::insertFromMimeData(const QMimeData* source)
{
    // Qt's paste and drop both arrive here, so overriding this one method brings them under
    // userChange. Only plain text is taken; formats and content without text are ignored.
    if (!source || !source->hasText())
        return;
    const QTextCursor c = textCursor();
    userChange(c.selectionStart(), c.selectionEnd() - c.selectionStart(), source->text());
}

void CUITextView::dropEvent(QDropEvent* event)
{
    // A drag inside the view is copied in, so that no text leaves the view
    // without asking.
    if (event->source() == this || event->source() == viewport())
        event->setDropAction(Qt::CopyAction);
    QPlainTextEdit::dropEvent(event);
}

void CUITextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    // Qt's own Cut and Delete actions would change the document directly, so they are rewired to
    // the methods that ask the delegate. Paste needs no such change, as it reaches
    // insertFromMimeData.
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-cut")) {
            a->disconnect();
            connect(a, &QAction::triggered, this, &CUITextView::cutToClipboard);
        } else if (a->objectName() == QLatin1String("edit-delete")) {
            a->disconnect();
            connect(a, &QAction::triggered, this, &CUITextView::deleteSelection);
        }
    }
    platform::MenuController::sharedMenuController()->addItemsTo(menu, this);
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CUITextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (!m_HasKeyboard) {
        m_HasKeyboard = true;
        refreshInputAccessoryView();
    }
    if (m_Delegate)
        m_Delegate->textViewDidBeginEditing(this);
}

void CUITextView::focusOutEvent(QFocusEvent* event)
{
    if (m_AutoComplateLabel)
        m_AutoComplateLabel->hide();
    QPlainTextEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Switching windows or opening a menu or popup takes the focus for a while only, so the
    // accessory area stays. The delegate is told in these cases too, and may therefore hear of an
    // end of editing while m_HasKeyboard is still true.
    if (m_HasKeyboard && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::MenuBarFocusReason) {
        m_HasKeyboard = false;
        refreshInputAccessoryView();
    }
    if (m_Delegate)
        m_Delegate->textViewDidEndEditing(this);
}

void CUITextView::scrollContentsBy(int dx, int dy)
{
    QPlainTextEdit::scrollContentsBy(dx, dy);
    // The hint is placed by the caret's spot in the viewport, which scrolling shifts, so its place
    // has to be worked out again.
    if (m_AutoComplateLabel && m_AutoComplateLabel->isVisible())
        updateAutocompleteLabel();
    emit didScroll();
    if (m_Delegate)
        m_Delegate->scrollViewDidScroll(this);
}

void CUITextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    if (m_AutoComplateLabel && m_AutoComplateLabel->isVisible())
        updateAutocompleteLabel();
}

// ---- completion hint -------------------------------------------------------

QRect CUITextView::autocompleteRectForBounds() const
{
    // The place starts one pixel right of the caret, or of the selection's start, and is as wide
    // as the viewport; the caller narrows it. Line spacing is mostly taken off the height: with a
    // 12 point font, spacing 4 and a caret 20 high, 20 > 16 holds and int(3.2) = 3 leaves 17.
    QTextCursor c = textCursor();
    c.setPosition(c.selectionStart());
    const QRect caret = cursorRect(c);
    int height = caret.height();
    const int space = CCodeSkin::current().lineSpace;
    if (space > 0 && height > font().pointSizeF() + space)
        height -= int(space - 0.8);
    return QRect(caret.x() + 1, caret.y(), viewport()->width(), height);
}

void CUITextView::updateAutocompleteLabel()
{
    if (!m_AutoComplateLabel)
        return;
    // A suggestion, not text: the code's text colour, as faint as it
    // can be while it still reads on the code's background; set on the label
    // itself so that no style of the view makes it look typed.
    const QColor back = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);
    QColor dim;
    // Steps of 2 from 38 reach 100 exactly, and there the loop ends whatever the contrast. If even
    // the full colour falls short of kText, the fallback after the loop chooses the colour.
    for (int percent = 38;; percent += 2) {
        QColor faint = text;
        faint.setAlphaF(qMin(percent, 100) / 100.0);
        dim = platform::ColorContrast::over(faint, back);
        if (percent >= 100 || platform::ColorContrast::ratio(dim, back) >= platform::ColorContrast::kText)
            break;
    }
    if (platform::ColorContrast::ratio(dim, back) < platform::ColorContrast::kText)
        dim = platform::ColorContrast::readable(text, {back});
    const QString style = QStringLiteral("QLabel { color: rgba(%1, %2, %3, %4); background: transparent; }")
                              .arg(dim.red())
                              .arg(dim.green())
                              .arg(dim.blue())
                              .arg(dim.alpha());
    // This method runs on scrolling and resizing while the hint shows, and a new style sheet makes
    // Qt style the label again, so an unchanged one is not set.
    if (m_AutoComplateLabel->styleSheet() != style)
        m_AutoComplateLabel->setStyleSheet(style);
    auto* hint = static_cast<CompletionHint*>(m_AutoComplateLabel.data());
    hint->setRest(QPixmap(), 0, back);
    m_AutoComplateLabel->setText(m_AutocompleteString);
    m_AutoComplateLabel->adjustSize();
    const QRect r = autocompleteRectForBounds();
    const int hintWidth = qMin(r.width(), m_AutoComplateLabel->width());
    // What follows the caret on its line moves right, after the hint.
    QTextCursor end = textCursor();
    end.setPosition(end.selectionStart());
    const QString after = end.block().text().mid(end.positionInBlock());
    end.movePosition(QTextCursor::EndOfLine);
    // Measured from the hint's left edge to the end of the visual line, plus 2 pixels. With the
    // hint at 50 and the line ending at 130 that is 82; a hint 30 wide then gives a label of 30 +
    // 82 = 112, if the viewport has the room.
    const int restWidth = cursorRect(end).x() - r.x() + 2;
    if (!after.trimmed().isEmpty() && restWidth > 0 && r.x() + hintWidth < viewport()->width()) {
        const QRect restArea(r.x(), r.y(), qMin(restWidth, viewport()->width() - r.x()), r.height());
        const qreal dpr = viewport()->devicePixelRatioF();
        // Sized in device pixels so that the moved text stays sharp: at a ratio of 2, an area of
        // 82 by 17 needs 164 by 34.
        QPixmap rest(restArea.size() * dpr);
        rest.setDevicePixelRatio(dpr);
        rest.fill(back);
        // DrawChildren is left out on purpose: the hint is a child of the viewport and would
        // otherwise appear in its own picture.
        viewport()->render(&rest, QPoint(), QRegion(restArea), QWidget::DrawWindowBackground);
        hint->setRest(rest, hintWidth, back);
        m_AutoComplateLabel->setGeometry(r.x(), r.y(), qMin(r.width(), hintWidth + restArea.width()), r.height());
        return;
    }
    m_AutoComplateLabel->setGeometry(r.x(), r.y(), hintWidth, r.height());
}

void CUITextView::setAutocompleteString(const QString& text)
{
    // With a selection there is no single caret to tie the suggestion to; -1 makes
    // isAutocompleteHintAtCaret answer false.
    setAutocompleteString(text, selectedLength() == 0 ? selectedLocation() : -1, QString());
}

void CUITextView::setAutocompleteString(const QString& text, qint64 at, const QString& word)
{
    m_AutocompleteString = text;
    m_AutocompleteAt = text.isEmpty() ? -1 : at;
    m_AutocompleteWord = text.isEmpty() ? QString() : word;
    // A newer suggestion replaces one still waiting, so in fast typing the label appears 150 ms
    // after the last one. An empty text hides the label at once.
    MainThread::cancelDelayed(this, kShowHint);
    if (text.isEmpty()) {
        if (m_AutoComplateLabel)
            m_AutoComplateLabel->hide();
        return;
    }
    MainThread::after(this, 150, [this] { showAutocompleteString(); }, kShowHint);
}

void CUITextView::showAutocompleteString()
{
    if (!m_AutoComplateLabel)
        return;
    if (m_AutocompleteString.isEmpty()) {
        m_AutoComplateLabel->hide();
        return;
    }
    m_AutoComplateLabel->show();
    updateAutocompleteLabel();
}

bool CUITextView::isAutocompleteHintShown() const
{
    return !m_AutocompleteString.isEmpty() && m_AutoComplateLabel && m_AutoComplateLabel->isVisible();
}

bool CUITextView::isAutocompleteHintAtCaret() const
{
    // Holds while the caret stands where the suggestion was made and the word it continues is
    // still in front of it. Visibility is not part of the test, so it can be true before the delay
    // has run out.
    return !m_AutocompleteString.isEmpty() && m_AutocompleteAt >= 0 && selectedLength() == 0
        && selectedLocation() == m_AutocompleteAt && hasTextBefore(m_AutocompleteAt, m_AutocompleteWord);
}

bool CUITextView::hasTextBefore(qint64 at, const QString& word) const
{
    // For the word "pri" at 10 the characters 7, 8 and 9 are compared. An empty word matches at
    // any position inside the document, and a word longer than the text before it fails.
    const qint64 start = at - word.size();
    if (start < 0 || at > document()->characterCount() - 1)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (document()->characterAt(int(start + i)) != word.at(i))
            return false;
    return true;
}

void CUITextView::changeLineTextFont(const QFont&) {}
void CUITextView::changeAttributedString(bool, const QFont*) {}
void CUITextView::doAllTextRefresh() {}

// ---- input accessory area ----------------------------------------------------

void CUITextView::appendToInputAccessoryView(int position, QWidget* view)
{
    if (!view)
        return;
    // A view without a height yet counts with its size hint. The area's fixed height is the sum of
    // what was added: a hint of 44 and then a view 30 high make 74. It does not follow later
    // changes of a view's height.
    const int height = view->sizeHint().height() > 0 && view->height() <= 0 ? view->sizeHint().height()
                                                                             : view->height();
    m_InputAccessoryView->setFixedHeight(m_InputAccessoryView->height() + height);
    if (position == 0)
        m_AccessLayout->insertWidget(0, view);
    else if (position == 1)
        m_AccessLayout->addWidget(view);
    else
        return;
    view->setFixedHeight(height);
}

void CUITextView::hiddeenInputAccessView()
{
    // The copy serves as the mark for "hidden on request": set, it keeps the area away whatever
    // the focus does, and a second call changes nothing.
    if (m_AccessViewCopy)
        return;
    m_AccessViewCopy = m_InputAccessoryView;
    refreshInputAccessoryView();
}

void CUITextView::showInputAccessView()
{
    if (!m_AccessViewCopy)
        return;
    m_AccessViewCopy = nullptr;
    refreshInputAccessoryView();
}

void CUITextView::refreshInputAccessoryView()
{
    if (!m_InputAccessoryView)
        return;
    const bool show = m_HasKeyboard && !isReadOnly() && !m_AccessViewCopy;
    // isHidden tells what was asked for, while isVisible is also false when a parent is hidden.
    // Comparing with it keeps the keyboard change from being posted again when nothing has
    // switched.
    if (show == !m_InputAccessoryView->isHidden())
        return;
    m_InputAccessoryView->setVisible(show);
    // The area lies inside the view, under its text: it covers nothing of
    // the screen, but screens still hear that the keyboard came or went.
    CInputAccessoryDock::postKeyboardChange(show, QRect());
    // The view gets shorter: keep the caret in sight once the layout has
    // followed.
    if (show)
        MainThread::post([this] { ensureCursorVisible(); }, this);
}
