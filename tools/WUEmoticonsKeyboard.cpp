/*
 * Shows the chosen group's keys as a paged grid above page dots and a toolbar, and edits the
 * attached text input. Choosing a tab runs selectGroup, then layoutKeys, which throws away the old
 * cells and builds new ones; a change in the key area's size rebuilds them too. A cell's press and
 * release go through setPressedCell to the registered callback, while its click goes through
 * inputText to insertText. attachToTextInput makes the input's window the parent and watches it
 * for resizes, and detach undoes the watch and hides the panel.
 */
#include "tools/WUEmoticonsKeyboard.h"

#include "appearance/CMyPageControl.h"
#include "editor/text/CInputAccessoryDock.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "tools/CEmojiScrollView.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextEdit>

#include <cmath>

namespace {

// The start of the character (grapheme cluster) that ends at pos.
int emojiKeyboardPreviousBoundary(const QString& text, int pos)
{
    // Positions count UTF-16 units, and one visible character can span several: a flag is two code
    // points of two units each, so from position 4 the boundary before it is 0. If the finder
    // reports no boundary, the step falls back to one unit, never below 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(pos);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? std::max(0, pos - 1) : int(previous);
}

} // namespace

// The two buttons take m_Toolbar as parent, so m_Toolbar must stay declared before them in the
// class: members are initialised in declaration order.
WUEmoticonsKeyboard::WUEmoticonsKeyboard(QWidget* parent)
    : QWidget(parent), m_Keys(new CEmojiScrollView(this)), m_Dots(new CMyPageControl(this)),
      m_Toolbar(new QWidget(this)), m_Switch(new platform::Button(m_Toolbar)),
      m_Backspace(new platform::Button(m_Toolbar))
{
    setObjectName(QStringLiteral("emoticonsKeyboard"));
    setAutoFillBackground(true);
    m_Keys->setObjectName(QStringLiteral("keysView"));
    m_Keys->setPagingEnabled(true);
    m_Dots->setObjectName(QStringLiteral("keysPageDots"));
    m_Dots->setImagePageStateHightlighted(CMyPageControl::plainDot(QColor(60, 60, 60)));
    m_Dots->setImagePageStateNormal(CMyPageControl::plainDot(QColor(160, 160, 160)));
    m_Switch->setObjectName(QStringLiteral("inputModeSwitchKey"));
    m_Backspace->setObjectName(QStringLiteral("backspaceKey"));
    // A button that took focus would pull it away from the text input being edited.
    for (platform::Button* b : {m_Switch, m_Backspace})
        b->setFocusPolicy(Qt::NoFocus);
    connect(m_Switch, &QAbstractButton::clicked, this, [this] { detach(); });
    connect(m_Backspace, &QAbstractButton::clicked, this, [this] { backspace(); });
    // Once a drag begins the touch is a scroll, so the pressed state is dropped and the callback
    // hears of it.
    connect(m_Keys, &CEmojiScrollView::dragStarted, this, [this] { setPressedCell(nullptr); });
    connect(m_Keys, &CEmojiScrollView::didScroll, this, [this] {
        // Rounds to the nearest page, so the dot changes halfway: offset 500 at width 320 is 1.56
        // pages, which selects page 2, counted from 0. The check prevents a division by zero
        // before the view has a width.
        if (m_Keys->width() > 0)
            m_Dots->setCurrentPage(int(std::lround(m_Keys->contentOffset().x() / m_Keys->width())));
    });
    connect(m_Dots, &CMyPageControl::valueChanged, this,
            [this](int page) { m_Keys->setContentOffset(QPointF(page * m_Keys->width(), 0)); });
    resize(CGlobals::getGlobals()->getFullScreen().width(), platform::Device::isPad() ? 264 : 216);
}

void WUEmoticonsKeyboard::setKeyItemGroups(const QList<WUEmoticonsKeyboardKeyItemGroup>& groups)
{
    m_Groups = groups;
    qDeleteAll(m_Tabs);
    m_Tabs.clear();
    for (int i = 0; i < m_Groups.size(); ++i) {
        auto* tab = new platform::Button(m_Toolbar);
        tab->setObjectName(QStringLiteral("groupTab%1").arg(i));
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setImage(m_Groups[i].image);
        tab->setCornerRadius(4);
        connect(tab, &QAbstractButton::clicked, this, [this, i] { selectGroup(i); });
        tab->show();
        m_Tabs << tab;
    }
    // Without this reset, selectGroup(0) would return early when group 0 was already selected,
    // leaving the old groups' cells on show.
    m_Selected = -1;
    layoutToolbar();
    selectGroup(m_Groups.isEmpty() ? -1 : 0);
}

void WUEmoticonsKeyboard::setInputModeSwitchKeyItemImages(const QImage& normal, const QImage& highlighted)
{
    m_Switch->setImage(normal, platform::Button::Normal);
    m_Switch->setImage(highlighted, platform::Button::Highlighted);
}

void WUEmoticonsKeyboard::setBackspaceKeyItemImages(const QImage& normal, const QImage& highlighted)
{
    m_Backspace->setImage(normal, platform::Button::Normal);
    m_Backspace->setImage(highlighted, platform::Button::Highlighted);
}

void WUEmoticonsKeyboard::setBackgroundColor(const QColor& color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
}

WUEmoticonsKeyboardKeysPageFlowLayout WUEmoticonsKeyboard::defaultLayout() const
{
    // Fits as many columns of at least 44 as possible and widens them by integer division: a width
    // of 320 gives 7 columns of 45, leaving 5 pixels over. The minimum of 44 keeps the inner
    // division from giving zero.
    const int width = std::max(44, this->width());
    return {QSizeF(width / (width / 44), 40), 0, 0};
}

void WUEmoticonsKeyboard::selectGroup(int index)
{
    // Tapping the selected tab again keeps the cells and the current page.
    if (index == m_Selected && !m_Cells.isEmpty())
        return;
    // Must come before m_Selected changes and the cells are deleted, because the callback receives
    // the old group and the old cell.
    setPressedCell(nullptr);
    m_Selected = index;
    for (int i = 0; i < m_Tabs.size(); ++i) {
        m_Tabs[i]->setSelected(i == index);
        m_Tabs[i]->setBackgroundColor(i == index ? QColor(255, 255, 255, 140) : Qt::transparent);
    }
    layoutKeys();
}

void WUEmoticonsKeyboard::layoutKeys()
{
    // m_Pressed is a QPointer, so it turns null by itself if the pressed cell is among those
    // deleted.
    qDeleteAll(m_Cells);
    m_Cells.clear();
    delete m_PageBackground;
    m_PageBackground = nullptr;
    if (m_Selected < 0 || m_Selected >= m_Groups.size())
        return;
    const WUEmoticonsKeyboardKeyItemGroup& group = m_Groups[m_Selected];
    const WUEmoticonsKeyboardKeysPageFlowLayout layout = group.textLayout.value_or(defaultLayout());
    const auto kind = group.keyItemCellClass.value_or(WUEmoticonsKeyboardKeyCell::Kind::Emoji);
    const int pageWidth = m_Keys->width();
    const int pageHeight = m_Keys->height();
    const qreal stepX = layout.itemSize.width() + layout.itemSpacing;
    const qreal stepY = layout.itemSize.height() + layout.lineSpacing;
    // A row of n items has n - 1 gaps, so adding one spacing to the width makes the division
    // exact. An item larger than the page still gets one column and one row.
    const int columns = std::max(1, int((pageWidth + layout.itemSpacing) / stepX));
    const int rows = std::max(1, int((pageHeight + layout.lineSpacing) / stepY));
    const int perPage = columns * rows;
    // Rounds up: with 28 keys a page, 50 keys need (50 + 27) / 28 = 2 pages. An empty group still
    // gets one page.
    const int pages = std::max(1, int((group.keyItems.size() + perPage - 1) / perPage));
    m_Keys->setContentSize(QSize(pages * pageWidth, pageHeight));
    if (!group.backgroundPattern.isNull()) {
        // Created before the cells so that it lies beneath them; siblings stack in order of
        // creation. The image brush repeats over the full content size.
        m_PageBackground = new QWidget(m_Keys->contentView());
        m_PageBackground->setObjectName(QStringLiteral("keysGridBackground"));
        m_PageBackground->setGeometry(QRect(QPoint(), m_Keys->contentSize()));
        QPalette palette = m_PageBackground->palette();
        palette.setBrush(QPalette::Window, QBrush(group.backgroundPattern));
        m_PageBackground->setPalette(palette);
        m_PageBackground->setAutoFillBackground(true);
        m_PageBackground->show();
    }
    for (int i = 0; i < group.keyItems.size(); ++i) {
        // Keys fill a page row by row before the next page starts. With 7 columns of 45, 28 keys a
        // page and a page width of 320, key 30 is on page 1, column 2, row 0, at x 320 + 90 = 410.
        const int page = i / perPage;
        const int inPage = i % perPage;
        const QRectF frame(page * pageWidth + (inPage % columns) * stepX, (inPage / columns) * stepY,
                           layout.itemSize.width(), layout.itemSize.height());
        auto* cell = new WUEmoticonsKeyboardKeyCell(kind, group.keyItems[i], group.keyItems[i], m_Keys->contentView());
        // Rounding happens per cell from the exact position, so errors don't add up: rows 142/3
        // high start at 0, 47 and 95.
        cell->setGeometry(frame.toRect());
        connect(cell, &QAbstractButton::pressed, this, [this, cell] { setPressedCell(cell); });
        // Qt emits released before clicked, so the pressed state ends before the text is typed.
        // The test skips a cell that a drag has already cleared.
        connect(cell, &QAbstractButton::released, this, [this, cell] {
            if (m_Pressed == cell)
                setPressedCell(nullptr);
        });
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { inputText(cell->textToInput()); });
        m_Keys->watchDrags(cell);
        // Children added to a parent that is already visible stay hidden until shown.
        cell->show();
        m_Cells << cell;
    }
    m_Dots->setNumberOfPages(pages);
    // A new layout starts at the first page, also after a resize, since the page count may have
    // changed.
    m_Dots->setCurrentPage(0);
    m_Keys->setContentOffset(QPointF(0, 0));
}

void WUEmoticonsKeyboard::layoutToolbar()
{
    const int w = width();
    m_Toolbar->setGeometry(0, height() - kToolbarHeight, w, kToolbarHeight);
    m_Switch->setGeometry(0, 0, 50, kToolbarHeight);
    m_Backspace->setGeometry(w - 50, 0, 50, kToolbarHeight);
    const int tabsWidth = std::max(0, w - 100);
    const int count = int(m_Tabs.size());
    // Multiplying before dividing spreads the spare pixels among the gaps: 293 pixels for five
    // tabs give starts at 50, 108, 167, 225 and 284, each tab 58 wide.
    for (int i = 0; i < count; ++i)
        m_Tabs[i]->setGeometry(50 + tabsWidth * i / count, 2, tabsWidth / count, kToolbarHeight - 4);
}

void WUEmoticonsKeyboard::resizeEvent(QResizeEvent*)
{
    const QSize before = m_Keys->size();
    m_Keys->setGeometry(0, 0, width(), height() - kToolbarHeight - kDotsHeight);
    m_Dots->setGeometry(0, height() - kToolbarHeight - kDotsHeight, width(), kDotsHeight);
    layoutToolbar();
    // Rebuilding loses the current page, so it is done only when the key area really changed size.
    if (m_Keys->size() != before)
        layoutKeys();
}

void WUEmoticonsKeyboard::setPressedCell(WUEmoticonsKeyboardKeyCell* cell)
{
    WUEmoticonsKeyboardKeyCell* from = m_Pressed;
    if (from == cell)
        return;
    m_Pressed = cell;
    // The group pointer refers into m_Groups, so a callback must not keep it beyond the next
    // setKeyItemGroups.
    if (m_PressedChanged && m_Selected >= 0 && m_Selected < m_Groups.size())
        m_PressedChanged(&m_Groups[m_Selected], from, cell);
}

void WUEmoticonsKeyboard::attachToTextInput(QWidget* input)
{
    if (!input)
        return;
    // The filter sits on the window, not the input, so the old window must be released before
    // m_Input is overwritten.
    if (m_Input && m_Input != input)
        m_Input->window()->removeEventFilter(this);
    m_Input = input;
    QWidget* window = input->window();
    // setParent hides the widget, which is why show follows below. From here on the window owns
    // the keyboard and deletes it along with itself.
    if (parentWidget() != window)
        setParent(window);
    // Installing the same filter again doesn't double the events, so attaching twice to one input
    // is harmless.
    window->installEventFilter(this);
    place();
    show();
    raise();
    input->setFocus();
}

void WUEmoticonsKeyboard::detach()
{
    setPressedCell(nullptr);
    if (m_Input)
        m_Input->window()->removeEventFilter(this);
    m_Input = nullptr;
    // The dock is told only when the panel was really showing, so a second detach posts nothing.
    if (isVisible()) {
        hide();
        CInputAccessoryDock::postKeyboardChange(false, QRect());
    }
}

void WUEmoticonsKeyboard::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    const int h = platform::Device::isPad() ? 264 : 216;
    // Spans the bottom of the window: in a host 480 high, a panel of 216 starts at y 264. The
    // geometry posted next is in the host's coordinates.
    setGeometry(0, host->height() - h, host->width(), h);
    CInputAccessoryDock::postKeyboardChange(true, geometry());
}

bool WUEmoticonsKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    // The event is passed on rather than consumed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void WUEmoticonsKeyboard::inputText(const QString& text)
{
    insertText(m_Input, text);
}

void WUEmoticonsKeyboard::backspace()
{
    deleteBackward(m_Input);
}

// Qt's read-only flag stops the user's typing but not these calls, hence the check in each branch.
// A null input or another widget type is ignored, and a selection is replaced by the text.
void WUEmoticonsKeyboard::insertText(QWidget* input, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        if (!line->isReadOnly())
            line->insert(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(input)) {
        if (!plain->isReadOnly())
            plain->insertPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(input)) {
        if (!rich->isReadOnly())
            rich->insertPlainText(text);
    }
}

void WUEmoticonsKeyboard::deleteBackward(QWidget* input)
{
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        if (line->isReadOnly())
            return;
        if (line->hasSelectedText()) {
            line->del();
            return;
        }
        const int pos = line->cursorPosition();
        if (pos == 0)
            return;
        const int start = emojiKeyboardPreviousBoundary(line->text(), pos);
        // Selecting the cluster lets del remove it whole: for a letter followed by a four-unit
        // flag, the cursor at 5 gives start 1 and length 4.
        line->setSelection(start, pos - start);
        line->del();
        return;
    }
    QTextCursor cursor;
    // A generic lambda, because the two editors share these method names but no common base that
    // declares them.
    const auto edit = [&](auto* view) {
        if (view->isReadOnly())
            return;
        cursor = view->textCursor();
        if (cursor.hasSelection()) {
            cursor.removeSelectedText();
        } else if (cursor.positionInBlock() == 0) {
            // At the start of a block this joins it to the previous one; at the start of the
            // document it does nothing.
            cursor.deletePreviousChar();
        } else {
            const QTextBlock block = cursor.block();
            const int start = emojiKeyboardPreviousBoundary(block.text(), cursor.positionInBlock());
            // The boundary is relative to the block, so the block's document position is added.
            // KeepAnchor leaves the other end at the cursor and so selects the cluster.
            cursor.setPosition(block.position() + start, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        // textCursor returned a copy, so the view's own cursor moves only when it is set back.
        view->setTextCursor(cursor);
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
        edit(plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(input))
        edit(rich);
}
