/*
 * Carries a page from loading to closing. The back button, Command-Escape, Escape, swipe and pan
 * lead to gotoBack, which runs the go-back work and then dismisses the page; viewDidDisappear
 * catches pages removed in another way, and m_GoBackDone keeps the work from running twice. During
 * a pan, paningGestureReceive lays a picture of the screen below behind the page and moves the
 * page with the finger, then moveToEnd or moveToBegin finishes the slide. isMoving is shared by
 * both halves: while it is set, gotoBack dismisses without a second animation.
 */
#include "foundation/shell/CBaseViewController.h"

#include "foundation/shell/CUserOpToFlush.h"
#include "platform/core/NotificationCenter.h"
#include "appearance/CEHorizontalSwipeInteractionController.h"
#include "appearance/CEReversibleAnimationController.h"
#include "appearance/CEffectManager.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/MyNavigationBar.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// The snapshot of the screen below, shown while a page is dragged away.
class SnapshotView : public QWidget {
public:
    explicit SnapshotView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QImage image;

protected:
    // The image is stretched to fill the widget; a null image leaves it unpainted.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!image.isNull())
            p.drawImage(QRectF(rect()), image);
    }
};

// A soft shadow along the page's left edge.
class ShadowStrip : public QWidget {
public:
    explicit ShadowStrip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The strip lies left of the page, so it darkens towards its right end: over a width of
        // 10, alpha is 0 at the outer side, about 30 in the middle and 60 beside the page.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 60));
        p.fillRect(rect(), g);
    }
};

} // namespace

CBaseViewController::CBaseViewController(const QString& nibName, QObject* parent)
    : CAnimationViewController(nibName, parent)
{
    // In a constructor this call reaches this class's createGestureOnly, not a subclass's
    // override, and sees the flags as they stand before a subclass constructor body runs.
    // addTheBackViewGesture makes a missing pan recognizer later.
    if (CGlobals::getGlobals()->checkEffectOld())
        createGestureOnly();
}

CBaseViewController::~CBaseViewController()
{
    // The recognizer is owned by the page. The background and the shadow usually hang on the
    // view's parent widget, so they would outlive the page if they were not removed here as well.
    delete m_Pan;
    doRemoveBackgroundView();
}

void CBaseViewController::loadView()
{
    CAnimationViewController::loadView();
    loadBarAndContent(m_Bar, m_Item);
}

void CBaseViewController::layoutBarAndContent()
{
    CAnimationViewController::layoutBarAndContent(m_Bar);
    // At rest the strip sits just outside the left edge, from x -10 to 0; moveViewWithX carries it
    // along during a drag.
    if (m_ShadowStrip)
        m_ShadowStrip->setGeometry(-10, 0, 10, view()->height());
}

void CBaseViewController::viewDidLoad()
{
    CAnimationViewController::viewDidLoad();
    // The strip is made only if a pan recognizer exists by now, so it may be null; every later use
    // checks the pointer first.
    if (m_Pan) {
        auto* strip = new ShadowStrip(view()->parentWidget() ? view()->parentWidget() : view());
        strip->hide();
        m_ShadowStrip = strip;
    }
    addTheBackViewGesture();
    changeTheBackOrCloseButton();
    CFunction::setNagivationBar(m_Bar, m_ContentViewForAllInterface());
    layoutBarAndContent();
    // The observer holds a QPointer, so a language notice that arrives after the page was
    // destroyed does nothing.
    QPointer<CBaseViewController> self(this);
    platform::NotificationCenter::defaultCenter().addObserver(this, CUserOpToFlush::languageChangedNotice(),
                                                              [self](const QVariantMap&) {
                                                                  if (self)
                                                                      self->languageDidChange();
                                                              });
}

void CBaseViewController::languageDidChange()
{
    // Only the page's own button: a page that put another there keeps it.
    if (m_Item && m_BackOrCloseItem && m_Item->leftBarButtonItem() == m_BackOrCloseItem)
        changeTheBackOrCloseButton();
}

void CBaseViewController::viewWillLayoutSubviews()
{
    layoutBarAndContent();
    if (!m_CalledViewWillLayoutSubViews)
        MyNavigationBar::didChangeBackImageForIOS7(m_Bar);
}

void CBaseViewController::viewWillAppear(bool animated)
{
    CAnimationViewController::viewWillAppear(animated);
    // Opens a new closing cycle: a page that is shown again must be able to run its go-back work
    // once more.
    m_GoBackDone = false;
    MyNavigationBar::didChangeBackImageForIOS7(m_Bar);
}

void CBaseViewController::viewDidAppear(bool animated)
{
    CAnimationViewController::viewDidAppear(animated);
    // Lifts the latch set by handleSwipeFrom, which otherwise ignores further swipes.
    m_IsBack = false;
    becomeFirstResponder();
}

void CBaseViewController::viewDidDisappear(bool animated)
{
    CAnimationViewController::viewDidDisappear(animated);
    // A page that leaves for good by any way (also without animation, or by
    // its presenter) has had its go-back work.
    if (isBeingRemoved())
        goBackWorkOnce();
}

void CBaseViewController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                   double duration)
{
    CAnimationViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    layoutBarAndContent();
    MyNavigationBar::didChangeBackImageForIOS7(m_Bar);
}

// ---- going back --------------------------------------------------------------------

void CBaseViewController::goBackWorkOnce()
{
    if (m_GoBackDone)
        return;
    // Set before the hook runs, so a gotoBackDoSomething that itself calls gotoBack does not start
    // the work again.
    m_GoBackDone = true;
    gotoBackDoSomething();
}

void CBaseViewController::disMissEndAnimationDoSomeThing()
{
    setTransitioningDelegate(nullptr);
}

void CBaseViewController::gotoBack()
{
    // Runs ahead of the dismissal, so the hook still finds the page in place. The later call from
    // viewDidDisappear then returns at once.
    goBackWorkOnce();
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    if (CGlobals::getGlobals()->checkEffectIos7New() && m && m->reversibleAnimationController())
        m->reversibleAnimationController()->setIsDoGoBack(false);
    platform::ViewController* parent = CFunction::getPresentingViewController(this);
    // With isMoving set, the pan has already slid the page out of sight and an animated dismissal
    // would play the exit twice.
    if (isMoving) {
        if (parent)
            parent->dismissViewControllerAnimated(false);
    } else {
        dismissWithEffect(parent);
    }
}

void CBaseViewController::dismissWithEffect(platform::ViewController* parent)
{
    // A pushed page goes back to the page below it, not out of its stack.
    CEffectManager::dismissViewControllerEffect(this, parent, isPushedPage());
}

bool CBaseViewController::isPushedPage() const
{
    const platform::NavigationController* nav = navigationController();
    if (!nav)
        return false;
    const QList<platform::ViewController*> stack = nav->viewControllers();
    // In a stack of A, B and C, B has index 1 and counts as pushed, while A has index 0 and does
    // not. A controller that is not itself in the stack gives -1 and does not count either. The
    // const_cast is needed just to match the list's element type.
    return stack.size() > 1 && stack.indexOf(const_cast<CBaseViewController*>(this)) > 0;
}

bool CBaseViewController::goBackByKey()
{
    // A second key press while the page is closing returns true without starting another close.
    if (isBeingRemoved())
        return true;
    if (isPushedPage()) {
        // A page covered by another one in the same stack must not react, or the key would close
        // the wrong page.
        if (navigationController()->topViewController() != this)
            return false;
        gotoBack();
        return true;
    }
    // Only the page the presentation shows, alone or first in its stack.
    if (!presentingViewController()
        || (parentViewController() && !qobject_cast<platform::NavigationController*>(parentViewController())))
        return false;
    // True is returned even if handleCommandBack leaves the page open, as it does for a page that
    // may not be closed by gesture.
    handleCommandBack();
    return true;
}

QList<platform::KeyCommand> CBaseViewController::keyCommands()
{
    return {platform::KeyCommand{QKeySequence(Qt::CTRL | Qt::Key_Escape), [this] { handleCommandBack(); },
                                 QStringLiteral("goBack")}};
}

void CBaseViewController::handleCommandBack()
{
    // A page that may not be closed by gesture (a lock screen) stays.
    if (!m_IsAddGestureForClose)
        return;
    if (isBeingRemoved() || !presentingViewController())
        return;
    gotoBack();
}

// ---- gestures ------------------------------------------------------------------------

void CBaseViewController::createGestureOnly()
{
    CGlobals* g = CGlobals::getGlobals();
    if (!g->getIsUseGestureForEffect())
        return;
    if (g->getIsSliderToClose()) {
        // The check on m_Pan makes repeated calls harmless: the constructor and
        // addTheBackViewGesture can both come here, and one recognizer results.
        if (m_IsAddPanForClose && !m_Pan) {
            m_Pan = new platform::PanGestureRecognizer(
                [this](platform::GestureRecognizer* r) { paningGestureReceive(static_cast<platform::PanGestureRecognizer*>(r)); });
            m_Pan->setAxes(Qt::Horizontal);
        }
    } else if (m_IsAddGestureForClose) {
        CAnimationViewController::createGestureOnly();
    }
}

void CBaseViewController::clearGestureOnly()
{
    CAnimationViewController::clearGestureOnly();
    delete m_Pan;
    // Must be cleared, because createGestureOnly makes a new recognizer only when this is null and
    // the destructor deletes the pointer again.
    m_Pan = nullptr;
}

void CBaseViewController::addTheBackViewGesture()
{
    CGlobals* g = CGlobals::getGlobals();
    if (!g->getIsUseGestureForEffect() || !g->checkEffectOld())
        return;
    if (!g->getIsSliderToClose()) {
        if (m_IsAddGestureForClose)
            CAnimationViewController::addTheBackViewGesture();
    } else if (m_IsAddPanForClose) {
        // Can be called repeatedly: a missing recognizer is created, and one that already sits on
        // this view is not added again.
        if (!m_Pan)
            createGestureOnly();
        if (m_Pan && m_Pan->view() != view())
            m_Pan->addToView(view());
    }
}

void CBaseViewController::removeTheBackViewGesture()
{
    CAnimationViewController::removeTheBackViewGesture();
    // The recognizer is detached but kept, so addTheBackViewGesture can attach the same one again.
    if (m_Pan)
        m_Pan->removeFromView();
}

void CBaseViewController::addNewGestureToViewController()
{
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    CGlobals* g = CGlobals::getGlobals();
    if (!g->checkEffectIos7New() || !m)
        return;
    // Wiring also happens when gestures are switched off; the last argument is then false.
    m->baseInteractionController()->wireToViewController(this, 1,
                                                         g->getIsUseGestureForEffect() && m_IsAddGestureForClose);
}

void CBaseViewController::checkAndAddGestureToView()
{
    addTheBackViewGesture();
}

void CBaseViewController::handleSwipeFrom(platform::SwipeGestureRecognizer* recognizer)
{
    if (m_IsBack)
        return;
    m_IsBack = true;
    const int dir = recognizer ? recognizer->recognizedDirection() : 0;
    if ((dir == platform::SwipeGestureRecognizer::Right || dir == platform::SwipeGestureRecognizer::Left)
        && (!recognizer || recognizer->state() == platform::GestureRecognizer::State::Ended))
        gotoBack();
}

void CBaseViewController::stopUserInteractionEnabled()
{
    CAnimationViewController::stopUserInteractionEnabled();
    if (m_Bar)
        m_Bar->setEnabled(false);
}

void CBaseViewController::startUserInteractionEnabled()
{
    CAnimationViewController::startUserInteractionEnabled();
    if (m_Bar)
        m_Bar->setEnabled(true);
}

void CBaseViewController::changeTheBackOrCloseButton()
{
    if (!m_Item)
        return;
    // The button's action can outlive the page, so it goes through a QPointer instead of a bare
    // this.
    QPointer<CBaseViewController> self(this);
    auto back = [self] {
        if (self)
            self->gotoBack();
    };
    CGlobals* g = CGlobals::getGlobals();
    platform::BarButtonItem* item = nullptr;
    if (g->getIsUseGestureForEffect() && m_IsAddGestureForClose)
        item = CReInterface::createNormalBackBorderButtonItem(back);
    else
        item = CReInterface::createBarBorderButtonItemNormalSize(
            CLanguageManager::getGlobalValueByKey(QStringLiteral("close")), back);
    m_Item->setLeftBarButtonItem(item);
    // Remembered so that languageDidChange can tell this button from one a subclass has put in its
    // place.
    m_BackOrCloseItem = item;
}

// ---- pan-back --------------------------------------------------------------------------

void CBaseViewController::moveViewWithX(qreal x, bool andIsSmallZero)
{
    QWidget* v = view();
    // Keeps the page between its resting place and the right edge: with a width of 400, -30
    // becomes 0 and 450 becomes 400. At x 120 the shadow starts at 110 and ends where the page
    // begins.
    x = qBound<qreal>(0, x, v->width());
    v->move(int(x), v->y());
    if (m_ShadowStrip)
        m_ShadowStrip->setGeometry(int(x) - 10, v->y(), 10, v->height());
    if (m_BlackMask)
        platform::setViewAlpha(m_BlackMask, 0);
}

void CBaseViewController::moveView(const QPointF& touchPoint)
{
    moveViewWithX(touchPoint.x() - startTouch.x(), false);
}

bool CBaseViewController::checkEnd(const QPointF& touchPoint)
{
    // The drag must cover more than three tenths of the width. On a page 400 wide the limit is
    // 120, so 150 closes it and 100 lets it slide back.
    return touchPoint.x() - startTouch.x() > 0.3 * view()->width();
}

void CBaseViewController::moveToEnd()
{
    QPointer<CBaseViewController> self(this);
    const qreal from = view()->x();
    const qreal to = view()->width();
    // Starts where the finger let go: from 200 to a width of 400, the page is at 300 when t is
    // 0.5.
    platform::Animation::animate(
        this, 0.3,
        [self, from, to](qreal t) {
            if (self)
                self->moveViewWithX(from + (to - from) * t, false);
        },
        [self](bool) {
            if (!self)
                return;
            // Must come before isMoving is cleared, since gotoBack reads that flag to choose the
            // dismissal without animation.
            self->gotoBack();
            self->isMoving = false;
        });
}

void CBaseViewController::moveToBegin()
{
    QPointer<CBaseViewController> self(this);
    const qreal from = view()->x();
    // The offset shrinks to zero: from 100, the page is at 75 when t is 0.25. Afterwards the
    // background and shadow are hidden, not deleted, because the next drag uses them again.
    platform::Animation::animate(
        this, 0.3,
        [self, from](qreal t) {
            if (self)
                self->moveViewWithX(from * (1 - t), false);
        },
        [self](bool) {
            if (!self)
                return;
            self->isMoving = false;
            if (self->m_Background)
                self->m_Background->hide();
            if (self->m_ShadowStrip)
                self->m_ShadowStrip->hide();
        });
}

void CBaseViewController::paningGestureReceive(platform::PanGestureRecognizer* recognizer)
{
    platform::Window* win = CFunction::getTheKeyWindow();
    // Measured in the window, since a position relative to the moving page would change with the
    // page's own motion.
    const QPointF touch = recognizer->locationInView(win);
    using State = platform::GestureRecognizer::State;
    const State state = recognizer->state();
    if (state == State::Began) {
        isMoving = true;
        startTouch = touch;
        QWidget* host = view()->parentWidget();
        if (host) {
            // Background and mask are built at the first drag and kept; the snapshot is replaced
            // at every start, so it shows the screen below as it is at that moment.
            if (!m_Background) {
                m_Background = new QWidget(host);
                m_Background->setObjectName(QStringLiteral("m_BackgroundView"));
                m_Background->setAttribute(Qt::WA_TransparentForMouseEvents);
                auto* mask = new QWidget(m_Background);
                mask->setAutoFillBackground(true);
                QPalette pal = mask->palette();
                pal.setColor(QPalette::Window, Qt::black);
                mask->setPalette(pal);
                m_BlackMask = mask;
            }
            // Qt hides a widget when its parent changes, and stackUnder works among siblings, so
            // the move to the new host comes before stacking and showing.
            if (m_Background->parentWidget() != host)
                m_Background->setParent(host);
            m_Background->setGeometry(host->rect());
            m_BlackMask->setGeometry(host->rect());
            platform::setViewAlpha(m_BlackMask, 0);
            m_Background->stackUnder(view());
            m_Background->show();
            if (m_LastScreenShotView)
                m_LastScreenShotView->deleteLater();
            auto* shot = new SnapshotView(m_Background);
            shot->setGeometry(host->rect());
            QImage img = imageBeneath(host);
            // The order of choice is the live screen below, then the stored parent image, then the
            // skin's background.
            if (img.isNull())
                img = m_ParentImage;
            // Widths are compared in logical units: an image 800 pixels wide at ratio 2 counts as
            // 400 and fits a host 400 wide without turning.
            if (!img.isNull() && int(img.width() / img.devicePixelRatio()) != host->width()) {
                // The window was turned since: show it re-made at scale 1, turned left.
                QTransform turn;
                turn.rotate(-90);
                img = img.transformed(turn);
                img.setDevicePixelRatio(1.0);
            }
            shot->image = img.isNull() ? CSkinManager::getBackImageDirect() : img;
            shot->show();
            // The snapshot is created after the mask and would otherwise cover it.
            shot->stackUnder(m_BlackMask);
            m_LastScreenShotView = shot;
            if (m_ShadowStrip) {
                m_ShadowStrip->setParent(host);
                m_ShadowStrip->show();
                // Raising the shadow first and the page second leaves the page on top with the
                // shadow directly below it.
                m_ShadowStrip->raise();
                view()->raise();
            }
        }
        moveView(touch);
        return;
    }
    if (state == State::Ended) {
        if (checkEnd(touch))
            moveToEnd();
        else
            moveToBegin();
        return;
    }
    if (state == State::Cancelled) {
        // A cancelled drag returns to the start however far it went; checkEnd is not asked.
        moveToBegin();
        return;
    }
    if (isMoving)
        moveView(touch);
}

QImage CBaseViewController::imageBeneath(const QWidget* host) const
{
    platform::ViewController* top = const_cast<CBaseViewController*>(this);
    // A page inside a container is not what was presented: for a page in a navigation controller,
    // the climb ends at the outermost container, and that one knows its presenter.
    while (top->parentViewController())
        top = top->parentViewController();
    platform::ViewController* below = top->presentingViewController();
    if (!below || !below->isViewLoaded() || !host)
        return {};
    // The screen below is hidden under a full-screen page; it still draws.
    QWidget* view = below->view();
    // The mapping below goes through window coordinates, so both widgets must share one window.
    if (view->window() != host->window() || view->size().isEmpty())
        return {};
    const QImage whole = view->grab().toImage();
    const qreal scale = whole.devicePixelRatio();
    const QRect at(view->mapFrom(view->window(), host->mapTo(host->window(), QPoint(0, 0))), host->size());
    // The rectangle is in logical units and the image in device pixels: at scale 2, a host of 400
    // by 600 at (0, 20) is cut out as 800 by 1200 at (0, 40). Restoring the ratio afterwards makes
    // the piece count as 400 wide again.
    QImage part = whole.copy(QRectF(QPointF(at.topLeft()) * scale, QSizeF(at.size()) * scale).toRect());
    part.setDevicePixelRatio(scale);
    return part;
}

void CBaseViewController::doRemoveBackgroundView()
{
    // Mask and snapshot are children of the background and go with it. The QPointers are already
    // null if the host was destroyed earlier.
    if (m_Background)
        m_Background->deleteLater();
    if (m_ShadowStrip)
        m_ShadowStrip->deleteLater();
}
