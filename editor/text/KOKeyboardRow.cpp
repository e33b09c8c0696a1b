/*
 * Builds the strip of swipe keys over the keyboard and turns what its keys send into edits of the
 * attached text view or line edit. The apply functions describe the keys, and applyToSomeView
 * creates, places and attaches them. The row hands itself to the keys as their delegate, so their
 * text comes back through insertText and cursor drags through trackPointStarted and then
 * trackPointMovedX. Text view rows draw their characters from one shared list that is loaded on
 * first use. The row keeps its view in guarded pointers, because the view can be deleted first,
 * and checks them before each edit.
 */
#include "editor/text/KOKeyboardRow.h"

#include "appearance/CControlPlaces.h"
#include "editor/text/CCodeSettings.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/text/CUITextView.h"
#include "editor/text/CUseOpForInsertText.h"
#include "editor/text/KOSwipeButtonForCursor.h"
#include "editor/text/KOSwipeButtonForImages.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CPropertyFile.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/core/Device.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

// insertText of a text view row compares a key's whole text with these strings, so a key group
// that contains kTab sends four spaces, not the sign itself.
const QString KOKeyboardRow::kKeyEdit = QStringLiteral("\u24B7");
const QString KOKeyboardRow::kUndo = QStringLiteral("\u24CA");
const QString KOKeyboardRow::kRedo = QStringLiteral("\u24C7");
const QString KOKeyboardRow::kTab = QStringLiteral("\u24C9");
const QString KOKeyboardRow::kHide = QStringLiteral("\u24B9");
const QString KOKeyboardRow::kNothing = QStringLiteral("\u24C8");
const QString KOKeyboardRow::kLastValue = QStringLiteral("\u24C1");
const QString KOKeyboardRow::kNextValue = QStringLiteral("\u24C3");
const QString KOKeyboardRow::kLeft = QStringLiteral("\u2190");
const QString KOKeyboardRow::kRight = QStringLiteral("\u2192");
const QString KOKeyboardRow::kUp = QStringLiteral("\u2191");
const QString KOKeyboardRow::kDown = QStringLiteral("\u2193");

namespace {
const char* const kRowName = "KOKeyboardRow";

QList<KOKeyboardRow::Group>*& sharedGroups()
{
    static QList<KOKeyboardRow::Group>* groups = nullptr;
    return groups;
}

// The groups of the key-group file, or nothing when it is missing, empty
// or not what a row can show (nine groups of at most five strings).
std::optional<QList<QStringList>> readKeyGroupsFile()
{
    const QVariant root = CPropertyFile::readSettingsFromFile(QString::fromLatin1(KOKeyboardRow::kKeyGroupsFile), QMetaType::QVariantList);
    if (!root.isValid())
        return std::nullopt;
    const QVariantList list = root.toList();
    // A shorter list fails as a whole, so file groups are never mixed with built-in ones; groups
    // after the ninth are ignored.
    if (list.size() < 9)
        return std::nullopt;
    QList<QStringList> groups;
    for (int g = 0; g < 9; ++g) {
        if (list[g].typeId() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList items = list[g].toList();
        if (items.size() > 5)
            return std::nullopt;
        QStringList strings;
        for (const QVariant& item : items) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            strings.append(item.toString());
        }
        groups.append(strings);
    }
    return groups;
}

KOKeyboardRow::Key labelKey(const KOKeyboardRow::Group& group)
{
    KOKeyboardRow::Key key;
    key.kind = KOKeyboardRow::Key::Label;
    key.group = group;
    return key;
}
} // namespace

QList<QStringList> KOKeyboardRow::builtInKeys()
{
    return {
        {"(", ")", ":", "[", "]"},
        {"+", "-", "%", "*", "/"},
        {"<", ">", ".", "{", "}"},
        {"'", "\"", ";", "?", "!"},
        {QStringLiteral("\u00B7"), "`", "=", "~", "\\"},
        {"$", "&", "#", "@", "^"},
        {"1", "2", "0", "3", "4"},
        {"6", "7", "5", "8", "9"},
        {"_", QStringLiteral("\uFF0C"), ",", "|", QStringLiteral("\u3002")},
    };
}

// Loads on the first call and again after clearTheNormalKeys. The reference is usable only until
// the next clear, which deletes the list.
QList<KOKeyboardRow::Group>& KOKeyboardRow::getTheNormalKeys()
{
    QList<Group>*& groups = sharedGroups();
    if (!groups) {
        groups = new QList<Group>;
        const QList<QStringList> loaded = readKeyGroupsFile().value_or(builtInKeys());
        for (const QStringList& g : loaded)
            groups->append(std::make_shared<QStringList>(g));
    }
    return *groups;
}

// Makes the next getTheNormalKeys read the file again. A group that is still held elsewhere
// through its shared pointer outlives the list.
void KOKeyboardRow::clearTheNormalKeys()
{
    delete sharedGroups();
    sharedGroups() = nullptr;
}

// Divides the width evenly and caps a key at 65. Only capped keys get a gap, shared out over the n
// + 1 spaces before, between and after them. For 11 keys, a width of 390 gives 35 and no gap, with
// 5 left over at the right; a width of 1024 gives 93, cut to 65, and a gap of (1024 - 715) / 12 =
// 25.75. An n of zero or less gives 0 for both.
void KOKeyboardRow::keyWidthAndGap(int width, qint64 n, int* keyWidth, double* gap)
{
    int w = n > 0 ? int(width / n) : 0;
    double g = 0;
    if (w > 65) {
        w = 65;
        g = double(width - 65 * n) / double(n + 1);
    }
    *keyWidth = w;
    *gap = g;
}

KOKeyboardRow::KOKeyboardRow(int width, int height, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QString::fromLatin1(kRowName));
    // Its keys are painted, not buttons: what floats keeps off them.
    CControlPlaces::markAsControl(this);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size given to it by hand, so it can be wider than the row.
    setWidgetResizable(false);
    // A clear background: the accessory area's colour shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_Content = new QWidget;
    m_Content->setObjectName(QStringLiteral("keys"));
    m_Content->setAutoFillBackground(false);
    m_Content->resize(width, height);
    setWidget(m_Content);
    setGeometry(0, 0, width, height);
    setFixedHeight(height);
}

// Makes the buttons from left to right and attaches the finished row. keynum sets the key width
// here and in later layouts, so it must match the number of entries. The delegate may be null; the
// answer is null only for a null view.
KOKeyboardRow* KOKeyboardRow::applyToSomeView(QWidget* view, const QList<Key>& keys, int type, qint64 keynum,
                                              KOKeyboardRawConDelegate* delegate)
{
    if (!view)
        return nullptr;
    const int W = platform::Device::screenSize().width();
    int w = 0;
    double g = 0;
    keyWidthAndGap(W, keynum, &w, &g);
    // A phone's keys are narrow (eleven across): they are taller instead, for
    // the finger and for symbols large enough to read.
    const int h = platform::Device::isPad() ? qMax(w, 40) : kPhoneKeyHeight;
    auto* row = new KOKeyboardRow(W, h);
    row->m_Keynum = keynum;
    row->m_ViewWidth = W;
    row->m_IType = type;
    row->setRawConDelegate(delegate);
    auto* textView = qobject_cast<CUITextView*>(view);
    if (textView)
        row->m_TextView = textView;
    else
        row->m_TextField = qobject_cast<QLineEdit*>(view);
    // A click on the row would give the focus to the nearest ancestor that
    // takes it, and the keyboard (and the row with it) would go: the row
    // takes the click focus for its view, which has it already.
    row->setFocusPolicy(Qt::ClickFocus);
    row->setFocusProxy(view);

    // x stays a whole number, as the fraction of the gap is dropped at every step. With a width of
    // 1024 and 11 keys it starts at 25 and grows by 90 a key to 1015, so the content keeps the
    // full 1024.
    double x = std::floor(g);
    for (const Key& key : keys) {
        const QRect frame(int(x), 0, w, h);
        KOSwipeButtonBase* button = nullptr;
        switch (key.kind) {
        case Key::Label:
            button = KOSwipeButtonForLabels::createKOSwipeButtonForLabels(frame, key.group, row, true);
            break;
        case Key::Cursor:
            button = KOSwipeButtonForCursor::createKOSwipeButtonForCursor(frame, row);
            break;
        case Key::Image:
            button = KOSwipeButtonForImages::createKOSwipeButtonForImages(frame, key.symbols, key.imageNames, row, true);
            break;
        case Key::None:
            break;
        }
        if (button) {
            // setParent hides the button and moves it to (0, 0), so the frame is set again and the
            // button shown afterwards. The order of adoption is also the order in which keys()
            // answers.
            button->setParent(row->m_Content);
            button->setGeometry(frame);
            button->show();
        }
        x = std::floor(x + w + g);
    }
    row->m_Content->resize(qMax(double(W), x), h);

    if (textView) {
        textView->appendToInputAccessoryView(1, row);
    } else {
        CInputAccessoryDock::setInputAccessoryView(view, row);
    }
    return row;
}

KOKeyboardRow* KOKeyboardRow::applyToTextViewForEditCode(CUITextView* textView, KOKeyboardRawConDelegate* delegate)
{
    const QList<Group>& groups = getTheNormalKeys();
    // Without a delegate, or without an answer from it, the row is an ordinary editor's. The
    // console's command key has history recall in place of key editing and tab.
    const bool console = delegate && delegate->koKeyBoardType().value_or(0) == 1;
    Key command;
    command.kind = Key::Image;
    if (console) {
        // The two lists run in parallel: an image belongs to the symbol at the same index, so
        // change them together.
        command.symbols = {kUndo, kLastValue, kHide, kRedo, kNextValue};
        command.imageNames = {"ko_key_board_undo.png", "ko_key_board_up.png", "ko_key_board_key_down.png",
                              "ko_key_board_redo.png", "ko_key_board_down.png"};
    } else {
        command.symbols = {kKeyEdit, kUndo, kTab, kHide, kRedo};
        command.imageNames = {"ko_key_board_set.png", "ko_key_board_undo.png", "ko_key_board_tab.png",
                              "ko_key_board_key_down.png", "ko_key_board_redo.png"};
    }
    QList<Key> keys{command};
    // Groups 0 to 3 go left of the cursor key and 4 to 8 right of it, which makes 1 + 4 + 1 + 5 =
    // 11 keys.
    for (int g = 0; g < 4; ++g)
        keys.append(labelKey(groups.value(g)));
    Key cursor;
    cursor.kind = Key::Cursor;
    keys.append(cursor);
    for (int g = 4; g < 9; ++g)
        keys.append(labelKey(groups.value(g)));
    return applyToSomeView(textView, keys, 1, keys.size(), delegate);
}

// A field takes the built-in groups, so the key-group file has no effect on it.
KOKeyboardRow* KOKeyboardRow::applyToTextFieldForEditCode(QLineEdit* textField)
{
    QList<Key> keys;
    for (const QStringList& g : builtInKeys())
        keys.append(labelKey(std::make_shared<QStringList>(g)));
    return applyToSomeView(textField, keys, 2, keys.size(), nullptr);
}

// The old row supplies the view and the delegate, so a text view's new row is built before the old
// one is deleted. If the view has gone, the old row is deleted all the same and null is answered,
// so callers must replace their pointer with the answer.
KOKeyboardRow* KOKeyboardRow::reCreateKoKeyboardRow(KOKeyboardRow* row)
{
    if (!row)
        return nullptr;
    KOKeyboardRow* fresh = nullptr;
    if (row->m_IType == 1 && row->m_TextView) {
        fresh = applyToTextViewForEditCode(row->m_TextView, row->koKeybardRawConDelegate());
        // The new row is already attached, so the height of the old one is taken off before it
        // goes.
        if (QWidget* area = row->parentWidget())
            area->setFixedHeight(qMax(0, area->height() - row->height()));
    } else if (row->m_TextField) {
        // The field's accessory view is replaced: the old row goes with it.
        return applyToTextFieldForEditCode(row->m_TextField);
    }
    delete row;
    return fresh;
}

// Rows in a text view's area are found by the object name set in the constructor; a field has at
// most one.
QList<KOKeyboardRow*> KOKeyboardRow::rowsOf(QWidget* view)
{
    QList<KOKeyboardRow*> rows;
    if (auto* textView = qobject_cast<CUITextView*>(view)) {
        if (QWidget* area = textView->inputAccessoryView())
            rows = area->findChildren<KOKeyboardRow*>(QString::fromLatin1(kRowName), Qt::FindDirectChildrenOnly);
    } else if (auto* row = qobject_cast<KOKeyboardRow*>(CInputAccessoryDock::inputAccessoryView(view))) {
        rows.append(row);
    }
    return rows;
}

void KOKeyboardRow::setRawConDelegate(KOKeyboardRawConDelegate* delegate)
{
    m_KoKeybardRawConDelegate = delegate;
    // A delegate that is a QObject is dropped when it goes.
    m_DelegateGuard = dynamic_cast<QObject*>(delegate);
    // Lets koKeybardRawConDelegate tell a deleted QObject delegate, for which it answers null,
    // from one that never was a QObject. The second sort is not tracked and must outlive the row.
    m_DelegateIsObject = m_DelegateGuard != nullptr;
}

KOKeyboardRawConDelegate* KOKeyboardRow::koKeybardRawConDelegate() const
{
    if (m_DelegateIsObject && !m_DelegateGuard)
        return nullptr;
    return m_KoKeybardRawConDelegate;
}

// The keys in the order they were adopted, on which changeSubViewFrame relies to place them from
// left to right.
QList<QWidget*> KOKeyboardRow::keys() const
{
    QList<QWidget*> out;
    for (QObject* child : m_Content->children())
        if (auto* key = qobject_cast<KOSwipeButtonBase*>(child))
            out.append(key);
    return out;
}

// ---- look and layout -------------------------------------------------------

void KOKeyboardRow::changeTextOrBackColor()
{
    for (QWidget* key : keys())
        static_cast<KOSwipeButtonBase*>(key)->changeTextOrBackColor();
}

void KOKeyboardRow::refreshKeysForLabels()
{
    for (QWidget* key : keys())
        if (auto* label = qobject_cast<KOSwipeButtonForLabels*>(key))
            label->refreshKeys();
}

// Repeats the placing of applyToSomeView for the present width; the heights stay as they were
// built.
void KOKeyboardRow::changeSubViewFrame()
{
    int w = 0;
    double g = 0;
    keyWidthAndGap(width(), m_Keynum, &w, &g);
    double x = std::floor(g);
    for (QWidget* key : keys()) {
        key->setGeometry(int(x), key->y(), w, key->height());
        x = std::floor(x + w + g);
    }
    m_Content->resize(qMax(double(width()), x), m_Content->height());
}

void KOKeyboardRow::layoutSubviews()
{
    if (width() == m_ViewWidth)
        return;
    m_ViewWidth = width();
    changeSubViewFrame();
}

void KOKeyboardRow::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutSubviews();
}

// ---- keys ------------------------------------------------------------------

void KOKeyboardRow::insertIntoView(const QString& text)
{
    if (!m_TextView)
        return;
    // The path of a typed key: the text view's user edit, which asks the
    // view's delegate (typing rules, prompt guard) and joins undo.
    m_TextView->userChange(m_TextView->selectedLocation(), m_TextView->selectedLength(), text);
}

// Adds the closing half to an opening bracket or a quote and moves the caret back between the two.
// A closing sign or quote that already stands after the caret is stepped over, not doubled. Other
// texts go in as they are, as does everything when the setting is off.
void KOKeyboardRow::doInsertAndSomeOther(const QString& text)
{
    CUITextView* tv = m_TextView;
    if (!tv)
        return;
    if (!CCodeSettings::current().isUseSignAutoComplete) {
        insertIntoView(text);
        return;
    }
    const qint64 p = tv->selectedLocation();
    QTextDocument* doc = tv->document();
    // characterCount includes the final paragraph mark, so this asks for a real character at p. In
    // f() with the caret at 2 the count is 4, 3 >= 3 holds and the character at 2 is the closing
    // bracket, so that key only moves on. At p = 0 it is false.
    const bool sameAtCaret = p > 0 && doc->characterCount() - 1 >= p + 1 && text.size() == 1
        && doc->characterAt(int(p)) == text.at(0);
    if (text == QLatin1String("(") || text == QLatin1String("{") || text == QLatin1String("[")) {
        const QString pair = text + (text == QLatin1String("(") ? ")" : text == QLatin1String("{") ? "}" : "]");
        insertIntoView(pair);
        CUseOpForInsertText::moveCursor(tv, CUseOpForInsertText::Left, 1);
    } else if (text == QLatin1String("\"")) {
        if (sameAtCaret) {
            CUseOpForInsertText::moveCursor(tv, CUseOpForInsertText::Right, 1);
        } else {
            insertIntoView(QStringLiteral("\"\""));
            CUseOpForInsertText::moveCursor(tv, CUseOpForInsertText::Left, 1);
        }
    } else if (text == QLatin1String(")") || text == QLatin1String("}") || text == QLatin1String("]")) {
        if (sameAtCaret)
            CUseOpForInsertText::moveCursor(tv, CUseOpForInsertText::Right, 1);
        else
            insertIntoView(text);
        return;
    } else {
        insertIntoView(text);
        return;
    }
    tv->ensureCursorVisible();
}

void KOKeyboardRow::insertText(const QString& text)
{
    if (m_IType != 1) {
        // A field takes every key as a typed text.
        if (m_TextField) {
            // The key code is unknown on purpose of the text: the line edit inserts what the event
            // carries. sendEvent returns after delivery, so the event can live on the stack.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QCoreApplication::sendEvent(m_TextField, &press);
        }
        return;
    }
    CUITextView* tv = m_TextView;
    if (!tv)
        return;
    KOKeyboardRawConDelegate* delegate = koKeybardRawConDelegate();
    QTextDocument* doc = tv->document();
    // An insert may be refused, or a closing sign merely stepped over, so the inserting branches
    // compare revisions to learn whether the text changed. Without a change doChangeText is not
    // called.
    const int revision = doc->revision();
    bool changed = false;
    if (text == kUndo) {
        if (doc->isUndoAvailable()) {
            tv->undo();
            changed = true;
        }
    } else if (text == kRedo) {
        if (doc->isRedoAvailable()) {
            tv->redo();
            changed = true;
        }
    } else if (text == kTab) {
        insertIntoView(QStringLiteral("    "));
        changed = doc->revision() != revision;
    } else if (text == kKeyEdit) {
        tv->clearFocus();
        CUseOpForPubFuncs::showKoKeyEditController(CFunction::getNeedUseViewController());
    } else if (text == kHide) {
        tv->clearFocus();
    } else if (text == kNothing) {
    } else if (text == kLastValue) {
        changed = delegate && delegate->changeToKOKeyboardLastValue();
    } else if (text == kNextValue && delegate && delegate->changeToKOKeyboardNextValue()) {
        changed = true;
    } else if (text == kLeft || text == kRight || text == kUp || text == kDown) {
        const int direction = text == kLeft    ? CUseOpForInsertText::Left
                              : text == kRight ? CUseOpForInsertText::Right
                              : text == kUp    ? CUseOpForInsertText::Up
                                               : CUseOpForInsertText::Down;
        CUseOpForInsertText::moveCursor(tv, direction, 1);
        tv->ensureCursorVisible();
    } else {
        // No answer counts as permission; only an explicit false stops the characters.
        if (delegate && !delegate->isInseartChar().value_or(true))
            return;
        doInsertAndSomeOther(text);
        changed = doc->revision() != revision;
    }
    // Asks for the delegate again, because it may have been deleted in the course of the calls
    // above.
    if (changed && (delegate = koKeybardRawConDelegate()))
        delegate->doChangeText();
}

// Keeps the lower end of the selection as the origin of the drag. It must run before
// trackPointMovedX, which measures from this position and not from the caret's last one.
void KOKeyboardRow::trackPointStarted()
{
    if (m_TextView)
        m_StartPosition = m_TextView->textCursor().selectionStart();
}

// The offsets are begin minus current, so subtracting them follows the finger: a drag of 30 to the
// right arrives as x = -30 and looks up the text position 30 to the right of the start.
void KOKeyboardRow::trackPointMovedX(int x, int Y, bool selecting)
{
    CUITextView* tv = m_TextView;
    if (!tv)
        return;
    QTextCursor start = tv->textCursor();
    // The text may have become shorter during the drag; characterCount() - 1 is the last valid
    // position.
    start.setPosition(qMin(m_StartPosition, tv->document()->characterCount() - 1));
    const QRect startLocation = tv->cursorRect(start);
    const QPoint at(startLocation.x(), startLocation.center().y());
    const int target = tv->cursorForPosition(at - QPoint(x, Y)).position();
    // Without selecting, anchor and target are equal, which leaves a plain caret and no selection.
    const int anchor = selecting ? tv->cursorForPosition(at).position() : target;
    QTextCursor c = tv->textCursor();
    c.setPosition(anchor);
    c.setPosition(target, QTextCursor::KeepAnchor);
    tv->setTextCursor(c);
    tv->ensureCursorVisible();
}
