/*
 * Shows a bubble with a list or a hosted screen over the topmost view, next to a sender widget or
 * at a point. The static functions build the content, configure the popover and then present it;
 * presenting hooks it into the host view, places the bubble and announces it to other popovers.
 * Resizes of the host place it again. Outside touches, choices and newer menus lead to
 * dismissPopover, which does its work once and schedules the object's deletion.
 */
#include "appearance/FPPopoverController.h"

#include "appearance/DemoTableController.h"
#include "appearance/DemoTableControllerBase.h"
#include "appearance/DemoTableControllerForMenu.h"
#include "appearance/FPPopoverView.h"
#include "appearance/FPTouchView.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/OpenMenus.h"
#include "platform/widgets/Window.h"

#include <QEvent>

const QString FPPopoverController::kNewPopoverPresented = QStringLiteral("FPNewPopoverPresented");

FPPopoverController::FPPopoverController(DemoTableControllerBase* viewController, const QString& title)
    : FPPopoverController(static_cast<platform::ViewController*>(viewController))
{
    // Set only for lists, after the shared constructor has run. The rest of the class reads a null
    // m_ViewController as "hosted screen or no content", which decides about titles, appearance
    // calls and reloading.
    m_ViewController = viewController;
    m_ContentView->setTitle(title);
}

FPPopoverController::FPPopoverController(platform::ViewController* screen)
{
    // Loading the view starts the observations.
    view();
    m_ArrowDirection = FPPopoverView::ArrowAny;
    // Created before the bubble, so it lies beneath it among the child widgets and does not cover
    // its content.
    m_TouchView = new FPTouchView(view());
    m_TouchView->setGeometry(view()->rect());
    QPointer<FPPopoverController> self(this);
    m_TouchView->setTouchedOutsideBlock([self] {
        // Posted instead of called directly, because dismissal replaces this very block while it
        // would still be running. The guarded pointer covers a popover deleted in the meantime.
        platform::MainThread::post(
            [self] {
                if (self)
                    self->dismissPopoverAnimated(false);
            },
            self.data());
    });
    m_ContentSize = defaultContentSize();
    m_Screen = screen;
    m_ContentView = new FPPopoverView(QRect(QPoint(0, 0), m_ContentSize.toSize()), view());
    m_ContentView->setTint(m_Tint);
    m_ContentView->addButtonTouchEvn([self] {
        if (self)
            self->changePath();
    });
    if (screen) {
        // The popover becomes the screen's parent, so the screen is deleted along with it.
        screen->setParent(this);
        m_ContentView->addContentView(screen->view());
        connect(screen, &platform::ViewController::titleChanged, this, [this](const QString& t) {
            if (m_ContentView && m_ViewController)
                m_ContentView->setTitle(t);
        });
    }
}

FPPopoverController::~FPPopoverController()
{
    removeObservers();
}

QSizeF FPPopoverController::defaultContentSize()
{
    return platform::Device::isPad() ? QSizeF(300, 500) : QSizeF(260, 260);
}

FPPopoverController* FPPopoverController::showList(DemoTableControllerBase* list, const QString& title, int kind,
                                                   QWidget* sender, FPPopoverControllerDelegate* delegate,
                                                   bool reportsPresentation)
{
    // Everything is set before presenting, since placement and the presentation notice read these
    // values. If no host screen is found, the returned popover is already dismissed and waiting
    // for deletion, so callers should not keep the pointer for long.
    auto* popover = new FPPopoverController(list, title);
    popover->setFpTypeInfo(kind);
    popover->setReportsPresentation(reportsPresentation);
    if (list)
        list->tableDelegate = popover;
    popover->setDelegate(delegate);
    popover->setTint(1);
    popover->setArrowDirection(FPPopoverView::ArrowAny);
    popover->presentPopoverFromView(sender);
    return popover;
}

FPPopoverController* FPPopoverController::createPopoverControlerAndShowForScreen(
    platform::ViewController* screen, const QSizeF& size, int permittedArrows, QWidget* andSender,
    FPPopoverControllerDelegate* andDelegate)
{
    auto* popover = new FPPopoverController(screen);
    // Placement reads the size and the permitted arrows, so both must be set before the popover is
    // presented.
    popover->setContentSize(size);
    popover->setArrowDirection(permittedArrows);
    popover->setDelegate(andDelegate);
    popover->presentPopoverFromView(andSender);
    return popover;
}

FPPopoverController* FPPopoverController::createPopoverControlerAndShow(const QStringList& names,
                                                                        const QString& andFilePath, QWidget* andSender,
                                                                        FPPopoverControllerDelegate* andDelegate,
                                                                        const QString& note)
{
    auto* list = DemoTableController::createDemoTableController(names, andFilePath, andDelegate);
    QString name = CFunction::changeBaseRealPathToName(andFilePath);
    // Only a null name falls back to the "allFile" text; an empty one is kept. A note "Path" with
    // the name "docs" gives the title "Path:/docs".
    if (name.isNull())
        name = CLanguageManager::getGlobalValueByKey(QStringLiteral("allFile"));
    const QString title = QStringLiteral("%1:/%2").arg(note, name);
    return showList(list, title, KindFileList, andSender, andDelegate);
}

FPPopoverController* FPPopoverController::createPopoverControlerAndShow(const QStringList& names,
                                                                        const QString& andFilePath, QWidget* andSender,
                                                                        FPPopoverControllerDelegate* andDelegate)
{
    return createPopoverControlerAndShow(names, andFilePath, andSender, andDelegate,
                                         CLanguageManager::getGlobalValueByKey(QStringLiteral("justPath")));
}

FPPopoverController* FPPopoverController::createPopoverControlerAndShowForOutLine(
    DemoTableControllerBase* outlineList, QWidget* andSender, FPPopoverControllerDelegate* andDelegate)
{
    // The list comes from the caller, so its delegate is set here. A null list still opens a
    // bubble, with a title and no rows.
    if (outlineList)
        outlineList->delegate = andDelegate;
    return showList(outlineList, CLanguageManager::getGlobalValueByKey(QStringLiteral("outline")), KindMenu, andSender,
                    andDelegate);
}

FPPopoverController* FPPopoverController::createPopoverControlerAndShowForMenu(const QStringList& texts,
                                                                               QWidget* andSender,
                                                                               FPPopoverControllerDelegate* andDelegate)
{
    auto* list = DemoTableControllerForMenu::createDemoTableControllerForMenu(texts, andDelegate);
    return showList(list, CLanguageManager::getGlobalValueByKey(QStringLiteral("menu")), KindMenu, andSender,
                    andDelegate);
}

FPPopoverController* FPPopoverController::createPopoverControlerAndShowForMenuBig(
    const QStringList& texts, QWidget* andSender, FPPopoverControllerDelegate* andDelegate)
{
    auto* list = DemoTableControllerForMenu::createDemoTableControllerForMenu(texts, andDelegate);
    // The last argument makes this menu tell its delegate about newly presented popovers and about
    // its dismissal, which KindMenu alone does not.
    return showList(list, CLanguageManager::getGlobalValueByKey(QStringLiteral("menu")), KindMenu, andSender,
                    andDelegate, true);
}

void FPPopoverController::loadView()
{
    auto* v = new QWidget;
    v->setAttribute(Qt::WA_TranslucentBackground);
    setView(v);
}

void FPPopoverController::viewDidLoad()
{
    // Reached from the view() call in the constructor, so observing starts before the popover is
    // presented. The orientation noted here is what followParentResize compares with to recognise
    // a turn.
    addObservers();
    if (platform::Window* w = platform::Window::keyWindow())
        m_DeviceOrientation = w->orientation();
}

void FPPopoverController::viewWillAppear(bool)
{
}

bool FPPopoverController::prefersStatusBarHidden()
{
    return CGlobals::getGlobals()->getISFullScreen();
}

bool FPPopoverController::shouldAutorotate()
{
    return CFunction::shouldAutorotate();
}

int FPPopoverController::supportedInterfaceOrientations()
{
    return CFunction::supportedInterfaceOrientations();
}

void FPPopoverController::addObservers()
{
    QPointer<FPPopoverController> self(this);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kNewPopoverPresented, [self](const QVariantMap& info) {
            if (!self)
                return;
            // The popover also receives the notice it posts itself, so the object found here may
            // be this one. A sender of another type gives null.
            auto* presented = qobject_cast<FPPopoverController*>(info.value(QStringLiteral("object")).value<QObject*>());
            self->willPresentNewPopover(presented);
        });
}

// Runs at dismissal and again from the destructor. Dismissal clears m_ParentView afterwards, so
// the second run leaves the former host alone.
void FPPopoverController::removeObservers()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_ParentView)
        m_ParentView->removeEventFilter(this);
}

void FPPopoverController::setTint(int tint)
{
    m_Tint = tint;
    if (m_ContentView)
        m_ContentView->setTint(tint);
}

void FPPopoverController::changePath()
{
    if (m_FpTypeInfo != KindFileList)
        return;
    FPPopoverControllerDelegate* d = delegate();
    // The button closes the bubble only if the delegate reports that it took the path change;
    // otherwise the list stays open.
    if (d && d->doChangePath())
        dismissPopoverAnimated(false);
}

void FPPopoverController::tableClickIndexData()
{
    dismissPopoverAnimated(false);
}

qreal FPPopoverController::parentWidth() const
{
    return m_ParentView ? m_ParentView->width() : 0;
}

qreal FPPopoverController::parentHeight() const
{
    return m_ParentView ? m_ParentView->height() : 0;
}

// Gives the point on the sender's edge that faces the bubble, in the coordinates of the sender's
// parent. A sender at (10, 20) sized 100 by 40 with ArrowUp gives (60, 60). Without a sender or a
// parent the result is (0, 0).
QPointF FPPopoverController::originFromView(QWidget* fromView) const
{
    if (!fromView || !fromView->parentWidget())
        return {};
    const QRectF f = fromView->geometry();
    switch (m_ContentView ? m_ContentView->arrowDirection() : 0) {
    case FPPopoverView::ArrowUp:
        return QPointF(f.center().x(), f.bottom());
    case FPPopoverView::ArrowDown:
        return QPointF(f.center().x(), f.top());
    case FPPopoverView::ArrowLeft:
        return QPointF(f.right(), f.center().y());
    case FPPopoverView::ArrowRight:
        return QPointF(f.left(), f.center().y());
    default:
        return f.center();
    }
}

void FPPopoverController::presentPopoverFromView(QWidget* fromView)
{
    m_FromView = fromView;
    presentPopoverFromPoint(originFromView(fromView));
}

QRectF FPPopoverController::senderFrameInView() const
{
    if (!m_FromView || !isViewLoaded())
        return {};
    QWidget* v = const_cast<FPPopoverController*>(this)->view();
    // Sender and popover view may sit in different parents, so the position goes through global
    // coordinates.
    const QPoint topLeft = v->mapFromGlobal(m_FromView->mapToGlobal(QPoint(0, 0)));
    return QRectF(topLeft, QSizeF(m_FromView->size()));
}

void FPPopoverController::relativeOriginFromSender()
{
    if (!m_ContentView || !m_FromView)
        return;
    const QRectF f = senderFrameInView();
    // The middle of the sender's top edge; an arrow on the side aims at the
    // sender's middle.
    const int arrow = m_ContentView->arrowDirection();
    const bool side = arrow == FPPopoverView::ArrowLeft || arrow == FPPopoverView::ArrowRight;
    const QPointF target(f.center().x(), side ? f.center().y() : f.top());
    // The bubble wants the target relative to its own corner. For a sender at (100, 300) sized 40
    // by 20 and a bubble at (0, 40), the target (120, 300) becomes (120, 260).
    m_ContentView->setRelativeOrigin(target - QPointF(m_ContentView->pos()));
}

void FPPopoverController::presentPopoverFromPoint(const QPointF& fromPoint)
{
    m_Origin = fromPoint;
    relativeOriginFromSender();
    QWidget* v = view();
    v->setParent(nullptr);
    platform::ViewController* top = platform::Window::keyWindow() ? CFunction::getNeedUseViewController() : nullptr;
    if (!top) {
        // Without a host there is nothing to show. Dismissing also schedules the deletion, so the
        // popover is not left behind.
        dismissPopoverAnimated(false);
        return;
    }
    m_ParentView = top->view();
    // The host view becomes the popover's parent, so a popover still open when the host is
    // destroyed goes with it.
    setParent(m_ParentView);
    v->setParent(m_ParentView);
    v->setGeometry(m_ParentView->rect());
    m_ParentView->installEventFilter(this);
    v->raise();
    // Changing a widget's parent hides it, so it has to be shown again.
    v->show();
    setupView();
    // A hosted screen appears with the bubble (lists hear only their did-appear).
    if (m_Screen && !m_ViewController) {
        m_Screen->beginAppearanceTransition(true, false);
        m_Screen->endAppearanceTransition();
    }
    QPointer<FPPopoverController> self(this);
    // Registers the way to close this popover from outside; dismissPopover takes the entry back
    // with closed().
    platform::OpenMenus::opened(this, [self] {
        if (self)
            self->dismissPopoverAnimated(false);
    });
    // Sent last, when the bubble is already placed. Through willPresentNewPopover the notice also
    // brings this popover's own list its viewDidAppear.
    platform::NotificationCenter::defaultCenter().post(
        kNewPopoverPresented, {{QStringLiteral("object"), QVariant::fromValue(static_cast<QObject*>(this))}});
}

void FPPopoverController::setupView()
{
    if (!m_ParentView)
        return;
    view()->setGeometry(m_ParentView->rect());
    m_TouchView->setGeometry(view()->rect());
    bestArrowDirectionAndFrameFromView(m_FromView);
    m_TouchView->update();
    if (m_ContentView)
        m_ContentView->update();
}

// Picks the side of the sender for the bubble and cuts it to the parent's area. On a 320 by 480
// parent, a sender at (100, 300) sized 40 by 20 has 300 above, 160 below, 100 left and 180 right.
// With ArrowAny a 260 by 260 bubble therefore goes above, pointing down: y is 40, and x moves from
// -10 to 0.
FPPopoverController::Placement FPPopoverController::placement(const QRectF& sender, const QSizeF& parent,
                                                              const QSizeF& content, int permitted)
{
    const qreal px = sender.x(), py = sender.y(), w = sender.width(), h = sender.height();
    const qreal W = parent.width(), H = parent.height();
    qreal cw = content.width(), ch = content.height();
    const qreal ht = py;
    const qreal hb = H - (py + h);
    const qreal wl = px;
    const qreal wr = W - (px + w);
    const qreal bestH = qMax(ht, hb);
    const qreal bestW = qMax(wl, wr);
    Placement out;
    qreal x, y;
    // The permitted arrows choose the axis. ArrowAny compares the larger room on each axis, and a
    // tie goes to vertical.
    const bool vertical = permitted == FPPopoverView::ArrowUp || permitted == FPPopoverView::ArrowDown
        || permitted == FPPopoverView::ArrowVertical || (permitted == FPPopoverView::ArrowAny && bestH >= bestW);
    if (vertical) {
        x = px + w / 2 - cw / 2;
        // Equal room above and below puts the bubble above. The arrow is named by where it points,
        // so a bubble above the sender has ArrowDown.
        if (ht == bestH || permitted == FPPopoverView::ArrowDown) {
            out.arrow = FPPopoverView::ArrowDown;
            y = py - ch;
        } else {
            out.arrow = FPPopoverView::ArrowUp;
            y = py + h;
        }
    } else {
        y = py + h / 2 - ch / 2;
        // The same rule sideways: a tie goes to the left of the sender, with the arrow pointing
        // right.
        if (wl == bestW || permitted == FPPopoverView::ArrowRight) {
            out.arrow = FPPopoverView::ArrowRight;
            x = px - cw;
        } else {
            out.arrow = FPPopoverView::ArrowLeft;
            x = px + w;
        }
    }
    // Stay on screen: a bubble wider than the screen is cut at x 0.
    if (x + cw > W)
        x = W - cw;
    if (x < 0)
        x = 0;
    if (x + cw > W)
        cw = W - x;
    // Sideways the bubble is moved before it is cut, but vertically it is only cut. With y at -60
    // and a height of 260 it becomes 200 high from 0, so its lower edge stays where it was.
    if (y < 0) {
        ch += y;
        y = 0;
    }
    if (y + ch > H)
        ch = H - y;
    // A sender beyond the parent's edge can make the remaining size negative, which becomes zero
    // here.
    out.frame = QRectF(x, y, qMax<qreal>(0, cw), qMax<qreal>(0, ch));
    return out;
}

void FPPopoverController::bestArrowDirectionAndFrameFromView(QWidget* fromView)
{
    if (!m_ContentView)
        return;
    QRectF sender = senderFrameInView();
    // A bare point is treated as a sender without size. Its centre is the point itself, so storing
    // it in m_Origin below keeps later placements steady.
    if (!fromView)
        sender = QRectF(m_Origin, QSizeF(0, 0));
    const Placement p = placement(sender, QSizeF(view()->size()), m_ContentSize, m_ArrowDirection);
    // Frame and arrow must be set before relativeOriginFromSender, which reads the bubble's
    // position and arrow to work out the tip.
    m_ContentView->setGeometry(p.frame.toRect());
    m_ContentView->setArrowDirection(p.arrow);
    m_Origin = sender.center();
    relativeOriginFromSender();
}

void FPPopoverController::dismissPopoverAnimated(bool animated)
{
    if (m_Dismissed || m_Dismissing)
        return;
    if (!animated || !platform::Animation::enabled() || !isViewLoaded()) {
        dismissPopover();
        return;
    }
    // Blocks a second dismissal during the fade. The final step calls dismissPopover directly,
    // which checks only m_Dismissed.
    m_Dismissing = true;
    QWidget* v = view();
    platform::Animation::animate(
        this, 0.2, [v](qreal t) { platform::setViewAlpha(v, 1 - t); },
        [this](bool) {
            m_Dismissing = false;
            dismissPopover();
        });
}

void FPPopoverController::performOnMainThreadAnimatedNo()
{
    dismissPopoverAnimated(false);
}

void FPPopoverController::dismissPopover()
{
    if (m_Dismissed)
        return;
    // Set before anything else, so a call that comes back in from the steps below ends at the
    // check above.
    m_Dismissed = true;
    platform::OpenMenus::closed(this);
    removeObservers();
    // Closes the appearance pair opened at presentation. A screen that has already disappeared, or
    // a list, gets no such calls.
    if (m_Screen && !m_ViewController && m_Screen->appearState() != AppearState::Disappeared) {
        m_Screen->beginAppearanceTransition(false, false);
        m_Screen->endAppearanceTransition();
    }
    if (isViewLoaded()) {
        view()->hide();
        view()->setParent(nullptr);
    }
    const bool tell = m_FpTypeInfo == KindFileList || m_FpTypeInfo == KindAddressList || m_ReportsPresentation;
    // The delegate is read before the member is cleared, because the call at the end still needs
    // it.
    FPPopoverControllerDelegate* d = delegate();
    m_Delegate = nullptr;
    m_ParentView = nullptr;
    if (m_TouchView)
        m_TouchView->setTouchedOutsideBlock({});
    // Leaving the host's children means that its destruction no longer deletes this object;
    // deleteLater does that once the event loop runs.
    setParent(nullptr);
    deleteLater();
    // Told last, when the view is hidden and the popover detached. The pointer passed is still
    // valid during the call, but the delegate must not keep it.
    if (tell && d)
        d->popoverControllerDidDismissPopoverForFP(this);
}

void FPPopoverController::willPresentNewPopover(FPPopoverController* newPopover)
{
    if (m_Dismissed)
        return;
    if (m_FpTypeInfo == KindFileList || m_ReportsPresentation) {
        if (FPPopoverControllerDelegate* d = delegate())
            d->presentedNewPopoverController(newPopover, this);
    }
    // The delay lets the presentation finish before the list selects and scrolls to its row. Each
    // popover still open gets this call, so an older list asks for its row again.
    platform::MainThread::after(this, 200, [this] { doTableViewDidAppear(); });
}

void FPPopoverController::doTableViewDidAppear()
{
    if (m_ViewController && !m_Dismissed)
        m_ViewController->viewDidAppear(true);
}

void FPPopoverController::refreshTheTableDatas(const QVariantList& datas)
{
    // A hosted screen has no rows to replace, so the call does nothing for it.
    if (m_ViewController)
        m_ViewController->resetTableValues(datas);
}

bool FPPopoverController::eventFilter(QObject* watched, QEvent* event)
{
    // The view and the touch area follow the host at once. The event is then passed on, so the
    // host still handles its own resize.
    if (watched == m_ParentView && event->type() == QEvent::Resize && !m_Dismissed) {
        view()->setGeometry(m_ParentView->rect());
        m_TouchView->setGeometry(view()->rect());
        // The sender follows the resize in the same event: place the bubble
        // once the event has been handled.
        platform::MainThread::post([this] { followParentResize(); }, this);
    }
    return platform::ViewController::eventFilter(watched, event);
}

void FPPopoverController::followParentResize()
{
    if (m_Dismissed || !m_ParentView)
        return;
    // Starting from the stored orientation means that a host without a window counts as not
    // turned.
    platform::InterfaceOrientation now = m_DeviceOrientation;
    if (platform::Window* w = platform::Window::forWidget(m_ParentView))
        now = w->orientation();
    const bool turned = now != m_DeviceOrientation;
    m_DeviceOrientation = now;
    const QRect before = m_ContentView ? m_ContentView->geometry() : QRect();
    // Moves the bubble straight to its final place. Only a turn then replays the way there from
    // the old frame; a plain resize simply jumps.
    setupView();
    if (!turned || !m_ContentView || !platform::Animation::enabled())
        return;
    const QRect after = m_ContentView->geometry();
    QPointer<FPPopoverView> bubble = m_ContentView;
    platform::Animation::animate(this, 0.2, [bubble, before, after](qreal t) {
        if (!bubble)
            return;
        // Each edge value is interpolated on its own: x from 0 to 100 is 50 at t 0.5. At t 1 the
        // frame is exactly the one setupView chose.
        bubble->setGeometry(QRect(before.x() + qRound((after.x() - before.x()) * t),
                                  before.y() + qRound((after.y() - before.y()) * t),
                                  before.width() + qRound((after.width() - before.width()) * t),
                                  before.height() + qRound((after.height() - before.height()) * t)));
    });
}
