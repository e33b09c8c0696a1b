/*
 * Turns a touch on a key into one of five items and sends that item's text to the delegate. The
 * drag from the touch's start gives an index, which goes to the enlarged copy and then to the
 * subclass, and the release reads the text back from the subclass. The copy is a second key widget
 * that is parented to the top screen's view, so it can vanish with that view and is held through a
 * QPointer.
 */
#include "editor/text/KOSwipeButtonForHaveFiveItem.h"

#include "foundation/ui/CFunction.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/ViewController.h"

#include <QResizeEvent>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

KOSwipeButtonForHaveFiveItem::KOSwipeButtonForHaveFiveItem(QWidget* parent) : KOSwipeButtonBase(parent) {}

KOSwipeButtonForHaveFiveItem::~KOSwipeButtonForHaveFiveItem()
{
    // The copy is a child of the screen's view or has no parent, so it does not go with this key
    // by itself. Deleting is a no-op once the pointer has become null.
    delete m_KoSwipeButtonForHaveFiveItem.data();
}

int KOSwipeButtonForHaveFiveItem::swipeIndex(const QPointF& begin, const QPointF& current)
{
    // Start minus current: dx is positive for a drag to the left, dy for a drag upwards.
    const double dx = begin.x() - current.x();
    const double dy = begin.y() - current.y();
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > 250)
        return -1;
    if (d <= 20)
        return 2;
    constexpr double half = std::numbers::pi / 2;
    // The angle is measured from straight up and grows to the left. From (100, 100) to (70, 60),
    // dx is 30, dy 40 and d 50, so the angle is about 0.64 and the item is 0. Exactly left gives 3
    // and exactly right gives 4.
    const double angle = std::atan2(dx, dy);
    if (angle >= 0)
        return angle < half ? 0 : 3;
    return angle > -half ? 1 : 4;
}

QRect KOSwipeButtonForHaveFiveItem::itemFrame(const QSize& keySize, int index)
{
    const int w = keySize.width();
    const int h = keySize.height();
    // A 60 x 45 key has 20 x 15 items and a side gap of 5, so item 1 starts at x = 35 and item 2
    // at (20, 15).
    const int a = w / 3;
    const int b = h / 3;
    // The corner items keep off the key's sides, so that the symbols of
    // keys side by side do not run together.
    const int side = qMax(3, w / 12);
    switch (index) {
    case 0:
        return {side, 0, a, b};
    case 1:
        return {w - a - side, 0, a, b};
    case 2:
        return {(w - a) / 2, (h - b) / 2, a, b};
    case 3:
        return {side, h - b, a, b};
    case 4:
        return {w - a - side, h - b, a, b};
    default:
        return {};
    }
}

void KOSwipeButtonForHaveFiveItem::layoutItems()
{
    for (int i = 0; i < m_FiveItems.size(); ++i)
        m_FiveItems[i]->setGeometry(itemFrame(size(), i));
}

void KOSwipeButtonForHaveFiveItem::resizeEvent(QResizeEvent* event)
{
    KOSwipeButtonBase::resizeEvent(event);
    layoutItems();
}

void KOSwipeButtonForHaveFiveItem::setCopySelf(KOSwipeButtonForHaveFiveItem* copy)
{
    delete m_KoSwipeButtonForHaveFiveItem.data();
    m_KoSwipeButtonForHaveFiveItem = copy;
    // Remembers that this key is meant to have a copy, which a null pointer alone cannot tell once
    // the copy was destroyed with its view.
    m_HadCopy = copy != nullptr;
    if (!copy)
        return;
    copy->setDelegate(nullptr);
    copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    copy->setObjectName(QStringLiteral("koKeyCopy"));
    copy->hide();
}

QRect KOSwipeButtonForHaveFiveItem::countFrame()
{
    const QSize screen = platform::Device::screenSize();
    const int s = platform::Device::isPhone() ? 70 : 100;
    // On a phone screen 844 high, the copy's top is at (844 - 70) / 7 = 110.
    const int y = screen.height() < 350 ? 15 : (screen.height() - s) / 7;
    return {(screen.width() - s) / 2, y, s, s};
}

void KOSwipeButtonForHaveFiveItem::changeCopySelfForTouchBegin()
{
    // The copy goes with the screen it last showed over: make it again.
    if (!m_KoSwipeButtonForHaveFiveItem && m_HadCopy)
        createKoSwipeButtonForHaveFiveItem();
    KOSwipeButtonForHaveFiveItem* copy = m_KoSwipeButtonForHaveFiveItem;
    if (!copy)
        return;
    platform::ViewController* top = CFunction::getNeedUseViewController();
    QWidget* host = top ? top->view() : window();
    if (!host)
        return;
    QWidget* main = platform::Device::mainWindow();
    const QRect frame = countFrame();
    // The target is in main-window coordinates, but setGeometry needs those of the host, so it
    // goes through global coordinates.
    const QPoint to = main ? host->mapFromGlobal(main->mapToGlobal(frame.topLeft())) : frame.topLeft();
    const QRect target(to, frame.size());
    const QRect start(host->mapFromGlobal(mapToGlobal(QPoint(0, 0))), size());
    // It stays in the screen's view between touches (hidden): moving it
    // into another view costs more than a key's whole edit.
    if (copy->parentWidget() != host)
        copy->setParent(host);
    // The copy starts exactly over the key. Showing it comes after setParent, which hides a
    // widget.
    copy->setGeometry(start);
    copy->show();
    copy->raise();
    // The view may be destroyed, and the copy with it, while the animation still runs.
    QPointer<KOSwipeButtonForHaveFiveItem> guard(copy);
    platform::Animation::animate(
        copy, 0.1,
        [guard, start, target](qreal t) {
            if (!guard)
                return;
            auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
            guard->setGeometry(mix(start.x(), target.x()), mix(start.y(), target.y()),
                               mix(start.width(), target.width()), mix(start.height(), target.height()));
        },
        {}, QEasingCurve::Linear);
}

void KOSwipeButtonForHaveFiveItem::changeCopySelfForTouchEnd()
{
    if (KOSwipeButtonForHaveFiveItem* copy = m_KoSwipeButtonForHaveFiveItem)
        copy->hide();
}

// The copy goes first through the same method; it has no copy of its own, so the call goes one
// level deep.
void KOSwipeButtonForHaveFiveItem::selectIndex(int index)
{
    if (m_KoSwipeButtonForHaveFiveItem)
        m_KoSwipeButtonForHaveFiveItem->selectIndex(index);
    applySelectIndex(index);
}

void KOSwipeButtonForHaveFiveItem::touchesBegan(const QPointF& point)
{
    KOSwipeButtonBase::touchesBegan(point);
    // The copy has to exist before the selection, or it would show without its centre item
    // highlighted.
    changeCopySelfForTouchBegin();
    selectIndex(2);
}

void KOSwipeButtonForHaveFiveItem::touchesMoved(const QPointF& point)
{
    const int index = swipeIndex(m_TouchBeginPoint, point);
    // Only a changed index is passed on, so small moves within one sector redraw nothing.
    if (index != selectedIndex())
        selectIndex(index);
}

void KOSwipeButtonForHaveFiveItem::touchesEnded(const QPointF& point)
{
    KOSwipeButtonBase::touchesEnded(point);
    // Read before selectIndex(-1) clears the selection. A drag that ended beyond 250 points has
    // index -1 and gives an empty text.
    const QString text = textToSend();
    changeCopySelfForTouchEnd();
    selectIndex(-1);
    // The key may go away with what the text does (a rebuilt row): last.
    if (!text.isEmpty() && m_Delegate)
        m_Delegate->insertText(text);
}

void KOSwipeButtonForHaveFiveItem::touchesCancelled()
{
    KOSwipeButtonBase::touchesCancelled();
    changeCopySelfForTouchEnd();
    selectIndex(-1);
}

void KOSwipeButtonForHaveFiveItem::changeTextOrBackColor()
{
    KOSwipeButtonBase::changeTextOrBackColor();
    // The copy draws its own items, so it needs the new colours even while hidden.
    if (m_KoSwipeButtonForHaveFiveItem)
        m_KoSwipeButtonForHaveFiveItem->changeTextOrBackColor();
}
