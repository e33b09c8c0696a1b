/*
 * Draws two kinds of help overlay on a view, each created only while the help setting in CGlobals
 * is on. One is a dimmed layer with framed areas and notes placed around them, the other a
 * stretched picture; both get their switch and its label from the same helpers. A click, Escape or
 * turning the switch off closes an overlay. Closing hides it at once but deletes it later, since
 * it is started from the overlay's own handlers. Turning the switch off also stores the setting,
 * then reaches out to help on other screens.
 */
#include "foundation/shell/CHelpNoteOneRect.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <utility>

namespace {

constexpr int kHelpSwitchWidth = 60;
constexpr int kHelpSwitchHeight = 27;

// The switch line near the bottom: its y in a view of the height.
int helpSwitchY(int height)
{
    // In a view 800 high this gives 700 on a pad and 715 on a phone.
    return height - (platform::Device::isPad() ? 100 : 85);
}

// Size class of the notes.
int helpNoteSize()
{
    return platform::Device::isPad() ? 20 : 14;
}

platform::Switch* makeHelpSwitch(QWidget* parent, int width, int height, std::function<void()> changed)
{
    auto* s = new platform::Switch(parent);
    s->setObjectName(QStringLiteral("helpSwitch"));
    s->setGeometry(10, helpSwitchY(height), kHelpSwitchWidth, kHelpSwitchHeight);
    // Set before the connection is made, so the starting state does not run the handler as if the
    // user had switched.
    s->setOn(CGlobals::getGlobals()->getIsHelp());
    // The overlay is the connection's context, so the handler is dropped when the overlay is
    // destroyed.
    QObject::connect(s, &QAbstractButton::toggled, parent, [changed](bool) { changed(); });
    (void)width;
    return s;
}

// An invalid color keeps the one that changeNormalTextLabel gave the label.
platform::Label* makeHelpLabel(QWidget* parent, const QRect& frame, const QString& text, const QColor& color,
                               int sizeClass)
{
    auto* l = new platform::Label(parent);
    l->setGeometry(frame);
    CSkinManager::changeNormalTextLabel(l, sizeClass, text);
    if (color.isValid())
        l->setTextColor(color);
    // An opaque plate: what lies under the dimmed overlay never shows
    // through the letters.
    l->setBackgroundColor(CSkinManager::getSkinManager()->backColor());
    return l;
}

// The switch's label: no wider than its text, so that its plate hides no
// more of the page than it must.
void fitHelpSwitchLabel(platform::Label* l)
{
    // Only shrinks: a label 250 wide with text of 90 becomes 94, while text wider than the label
    // leaves the width as it was.
    l->resize(qMin(l->width(), l->fontMetrics().horizontalAdvance(l->text()) + 4), l->height());
}

} // namespace

// ---- framed notes ------------------------------------------------------------

CHelpNoteOneRect* CHelpNoteOneRect::addHelpViewTo(QWidget* view, const QRect& noteRect, const QString& noteText,
                                                  const QString& viewText, const QString& viewText2)
{
    if (!view || !CGlobals::getGlobals()->getIsHelp())
        return nullptr;
    auto* note = new CHelpNoteOneRect(view->rect(), noteRect, noteText, viewText, viewText2, view);
    note->show();
    note->raise();
    return note;
}

CHelpNoteOneRect::CHelpNoteOneRect(const QRect& frame, const QRect& noteRect, const QString& noteText,
                                   const QString& viewText, const QString& viewText2, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CHelpNoteOneRect"));
    setGeometry(frame);
    // It covers its screen: Escape closes it, as a click does.
    platform::Window::closesOnEscape(this, [this] { removeSelf(); }, true);
    CSkinManager* skin = CSkinManager::getSkinManager();
    const int w = frame.width();
    const int h = frame.height();
    m_Switch = makeHelpSwitch(this, w, h, [this] { valueChange(); });
    m_SwitchLabel = makeHelpLabel(this, QRect(70, helpSwitchY(h), w - 70, kHelpSwitchHeight),
                                  CLanguageManager::getGlobalValueByKey(QStringLiteral("closeHelp")), skin->textColor(),
                                  helpNoteSize());
    fitHelpSwitchLabel(m_SwitchLabel);
    int line2Y = h / 2 + 30;
    if (!viewText.isEmpty()) {
        m_Line1 = makeHelpLabel(this, QRect(20, h / 2, w - 40, 30), viewText, skin->textColor(), helpNoteSize());
        m_Line1->setAlignment(Qt::AlignCenter);
        // On a narrow screen it wraps rather than shrinks out of reading.
        m_Line1->setNumberOfLines(0);
        m_Line1->resize(w - 40, qMax(30, m_Line1->heightForWidth(w - 40)));
        line2Y = qMax(line2Y, m_Line1->geometry().bottom() + 1);
    }
    if (!viewText2.isEmpty()) {
        m_Line2 = makeHelpLabel(this, QRect(20, line2Y, w - 40, 50), viewText2, skin->textEdgeColor(),
                                helpNoteSize());
        m_Line2->setAlignment(Qt::AlignCenter);
        m_Line2->setNumberOfLines(2);
    }
    addOneRect(noteRect, noteText);
}

void CHelpNoteOneRect::addOneRect(const QRect& rect, const QString& noteText)
{
    if (noteText.isEmpty())
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("helpFrame"));
    // Clicks inside a frame pass through to the overlay, so they close it like clicks elsewhere.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setGeometry(rect);
    frame->setStyleSheet(QStringLiteral("#helpFrame { border: 3px solid %1; border-radius: 5px; }")
                             .arg(skin->textColor().name(QColor::HexArgb)));
    // A child added to a parent that is already visible stays hidden until shown, which matters
    // when areas are added after the overlay is up.
    frame->show();
    m_Frames << frame;
    // The note goes under the area (over it where the overlay ends), on the
    // area's side of the overlay, in a column wide enough to read, and clear
    // of the notes already there.
    constexpr int kMargin = 10;
    constexpr int kGap = 6;
    // Made with a dummy size first, because its font is needed to measure the text.
    platform::Label* label = makeHelpLabel(this, QRect(0, 0, 1, 1), noteText, skin->textColor(), helpNoteSize());
    // As wide as the text on one line, but with a margin of 10 on both sides: in an overlay 320
    // wide the limit is 300, and longer text wraps.
    const int noteWidth =
        qMax(1, qMin(label->fontMetrics().horizontalAdvance(noteText) + 4, width() - 2 * kMargin));
    const bool rightSide = rect.center().x() > width() / 2;
    // Lines the note up with the area's outer edge. For an area from x 250, 60 wide, in an overlay
    // of 320, a note 84 wide starts at 310 - 84 = 226. The inner qMax keeps the upper bound from
    // falling under the lower one, which qBound requires.
    const int x = qBound(kMargin, rightSide ? rect.right() + 1 - noteWidth : rect.left(),
                         qMax(kMargin, width() - kMargin - noteWidth));
    label->setAlignment((rightSide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    label->setNumberOfLines(0);
    const int noteHeight = label->heightForWidth(noteWidth);
    QRect noteFrame(x, rect.bottom() + 1 + kGap, noteWidth, noteHeight);
    // Decided once: this also fixes the direction in which the note moves away from obstacles.
    const bool below = noteFrame.bottom() < height();
    if (!below)
        noteFrame.moveBottom(rect.top() - 1 - kGap);
    // Clear of the other notes and of every control of the screen.
    QList<QRect> taken;
    // Notes are in overlay coordinates and buttons in those of the parent. The two agree because
    // addHelpViewTo lays the overlay at the parent's origin.
    for (const platform::Label* other : std::as_const(m_Notes))
        taken << other->geometry();
    if (QWidget* screen = parentWidget()) {
        for (const QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
            // The overlay's own switch is left out. isVisibleTo also counts buttons of a screen
            // that is not itself shown yet.
            if (!isAncestorOf(b) && b->isVisibleTo(screen))
                taken << QRect(b->mapTo(screen, QPoint(0, 0)), b->size());
        }
    }
    // Passes repeat until one moves nothing, because stepping clear of one rectangle can land on
    // another already checked. A note at y 100 meeting a button from 110 to 139 goes to 139 + 1 +
    // 6 = 146. Each move goes further the same way, so the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRect& other : std::as_const(taken)) {
            if (!noteFrame.intersects(other))
                continue;
            if (below)
                noteFrame.moveTop(other.bottom() + 1 + kGap);
            else
                noteFrame.moveBottom(other.top() - 1 - kGap);
            moved = true;
        }
    }
    label->setGeometry(noteFrame);
    label->show();
    m_Notes << label;
}

void CHelpNoteOneRect::changeIsNeedHelp()
{
    m_Switch->setOn(CGlobals::getGlobals()->getIsHelp());
}

void CHelpNoteOneRect::valueChange()
{
    const bool on = m_Switch->isChecked();
    // Stored before the flush, so that code run from there reads the new value.
    CGlobals::getGlobals()->setIsNeedHelp(on, true);
    // The flush runs code outside this class, so the guard tells whether this overlay still exists
    // before it is touched again.
    QPointer<CHelpNoteOneRect> self(this);
    CUserOpToFlush::flushCloseHelp();
    if (!on && self)
        removeSelf();
}

void CHelpNoteOneRect::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor back = CSkinManager::getSkinManager()->backColor();
    // The page shows through at one fifth. Child labels are painted afterwards, on top of this
    // wash.
    back.setAlphaF(0.8f);
    p.fillRect(rect(), back);
}

void CHelpNoteOneRect::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    removeSelf();
}

void CHelpNoteOneRect::removeSelf()
{
    // Hiding gives the immediate effect, while deletion waits for the event loop because the
    // caller may be this widget's own event handler. A second call does no harm.
    hide();
    deleteLater();
}

// ---- help pictures -------------------------------------------------------------

CHelpView* CHelpView::addHelpViewTo(QWidget* view, const QString& andImageFileName)
{
    if (!view || !CGlobals::getGlobals()->getIsHelp())
        return nullptr;
    // The name is looked up with getOrCreateImage first and with getOrCreatePubImage only if that
    // finds nothing.
    QImage image = CImageManager::getOrCreateImage(andImageFileName, false);
    if (image.isNull())
        image = CImageManager::getOrCreatePubImage(andImageFileName, false);
    if (image.isNull())
        return nullptr;
    // Only direct children count. A picture just closed is still a child until the event loop
    // deletes it, so a new one is refused until then.
    for (QObject* child : view->children()) {
        if (qobject_cast<CHelpView*>(child))
            return nullptr;
    }
    CHelpView* help = createHelpView(image, view);
    help->show();
    help->raise();
    return help;
}

CHelpView* CHelpView::createHelpView(const QImage& image, QWidget* parent)
{
    return new CHelpView(image, parent);
}

CHelpView::CHelpView(const QImage& image, QWidget* parent) : QWidget(parent), m_Image(image)
{
    setObjectName(QStringLiteral("CHelpView"));
    // Without a parent the picture takes the size of the whole screen.
    setGeometry(parent ? parent->rect() : QRect(QPoint(), platform::Device::screenSize()));
    platform::Window::closesOnEscape(this, [this] { hide(); deleteLater(); }, true);
    const int w = width();
    const int h = height();
    m_Switch = makeHelpSwitch(this, w, h, [this] { valueChange(); });
    m_Label = makeHelpLabel(this, QRect(70, helpSwitchY(h), w - 70, kHelpSwitchHeight),
                            CLanguageManager::getGlobalValueByKey(QStringLiteral("closeHelp")), QColor(), 13);
    fitHelpSwitchLabel(m_Label);
}

void CHelpView::changeIsNeedHelp()
{
    m_Switch->setOn(CGlobals::getGlobals()->getIsHelp());
}

void CHelpView::valueChange()
{
    const bool on = m_Switch->isChecked();
    CGlobals::getGlobals()->setIsNeedHelp(on, true);
    // This picture is closed explicitly as well, since its view need not belong to one of the
    // screens closeAllHelp visits. Being closed twice is harmless.
    if (!on) {
        closeAllHelp();
        hide();
        deleteLater();
    }
}

void CHelpView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(0.9);
    // Stretched to the widget's size without keeping the picture's proportions.
    p.drawImage(rect(), m_Image);
}

void CHelpView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    hide();
    deleteLater();
}

void CHelpView::closeOneControllerHelp(QObject* controller)
{
    // The cast gives null for a null controller too, so an empty slot is skipped. A screen whose
    // view is not loaded has no overlays to remove.
    auto* screen = qobject_cast<platform::ViewController*>(controller);
    if (!screen || !screen->isViewLoaded())
        return;
    for (QObject* child : screen->view()->children()) {
        if (qobject_cast<CHelpView*>(child) || qobject_cast<CHelpNoteOneRect*>(child)) {
            auto* w = static_cast<QWidget*>(child);
            w->hide();
            // Deleting at once would change the list of children while the loop walks it.
            w->deleteLater();
        }
    }
}

void CHelpView::closeAllHelp()
{
    using Slot = CControllerManager::Slot;
    for (Slot slot : {Slot::SetController, Slot::InterfaceController, Slot::TextEditController, Slot::LearnController,
                      Slot::WebViewController, Slot::BluetoothFriend})
        closeOneControllerHelp(CControllerManager::getScreen(slot));
}
