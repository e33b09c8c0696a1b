/*
 * Gives screens a shared set of behaviour: a rotation-lock button, a banner, swipe gestures, page
 * transitions and a help note. The appearance callbacks drive it: viewDidAppear() starts the
 * background timer, gestures and banner, and viewDidDisappear() stops the timers. CGlobals selects
 * between two effect styles. The old one uses this object's own swipe recognizers and a picture of
 * the window; the new one makes this object the transitioning delegate and borrows the animation
 * and interaction controllers of the shared CEffectManagerNew. Delayed calls are registered under
 * this object so that the destructor can cancel them.
 */
#include "foundation/shell/CAnimationViewController.h"

#include "appearance/CBackView.h"
#include "appearance/CEHorizontalSwipeInteractionController.h"
#include "appearance/CEReversibleAnimationController.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/CImageManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CGADAndIAdViews.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/shell/CLockUseOp.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/Window.h"

#include <QImage>

CAnimationViewController::CAnimationViewController(const QString& nibName, QObject* parent)
    : platform::ViewController(nibName, parent)
{
    // Has no parent until placeLockButton() puts it into the view; up to then this object must
    // delete it.
    m_Lock = new platform::Button;
    m_Lock->setObjectName(QStringLiteral("m_LockButton"));
    m_Lock->resize(40, 40);
    connect(m_Lock, &QAbstractButton::clicked, this, &CAnimationViewController::doTouchLock);
    // Once the button is a child of the view, Qt deletes it together with the view. Clearing the
    // pointer lets the null tests elsewhere notice that.
    connect(m_Lock, &QObject::destroyed, this, [this] { m_Lock = nullptr; });
    changeLockButtonImage();
    changeNewGestureDelegate();
    if (CGlobals::getGlobals()->checkEffectOld())
        createGestureOnly();
}

CAnimationViewController::~CAnimationViewController()
{
    // The delayed lambdas hold a plain this, so they must not run after this point.
    platform::MainThread::cancelDelayed(this);
    if (auto* back = qobject_cast<CBackView*>(isViewLoaded() ? view() : nullptr))
        back->closeTimer();
    // A button without a parent belongs to this object. One that sits in a view is left to Qt, but
    // its connections are cut, since its destroyed signal could otherwise write to m_Lock after
    // this object is gone.
    if (m_Lock && !m_Lock->parent())
        delete m_Lock;
    else if (m_Lock)
        m_Lock->disconnect(this);
    delete m_Left;
    delete m_Right;
}

void CAnimationViewController::loadView()
{
    auto* back = new CBackView;
    back->setFocusPolicy(Qt::ClickFocus);
    setView(back);
}

void CAnimationViewController::loadBarAndContent(platform::NavigationBar*& bar, platform::NavigationItem*& item)
{
    QWidget* v = view();
    bar = new platform::NavigationBar(v);
    bar->setObjectName(QStringLiteral("m_NavigationBar"));
    item = new platform::NavigationItem(this);
    bar->setItems({item});
    auto* content = new QWidget(v);
    content->setObjectName(QStringLiteral("m_ContentViewForAllInterface"));
    setM_ContentViewForAllInterface(content);
}

void CAnimationViewController::layoutBarAndContent(platform::NavigationBar* bar)
{
    QWidget* v = view();
    const int top = int(CHardWare::safeAreaTop());
    if (bar)
        bar->setGeometry(0, top, v->width(), platform::NavigationBar::kHeight);
    if (QWidget* content = m_ContentViewForAllInterface()) {
        // A hidden bar gives its height to the content. isHidden() is used because it is false for
        // a bar whose window is simply not shown yet, so a layout before the first show still
        // leaves room for it.
        const int y = top + (bar && !bar->isHidden() ? platform::NavigationBar::kHeight : 0);
        // The lower limit of 0 keeps the height from going negative in a view shorter than the
        // bar.
        content->setGeometry(0, y, v->width(), qMax(0, v->height() - y));
    }
}

bool CAnimationViewController::prefersStatusBarHidden()
{
    return CGlobals::getGlobals()->getISFullScreen();
}

long CAnimationViewController::preferredStatusBarStyle() const
{
    return CGlobals::getGlobals()->getStatusBarStyle();
}

bool CAnimationViewController::shouldAutorotate()
{
    return CFunction::shouldAutorotate();
}

int CAnimationViewController::supportedInterfaceOrientations() const
{
    return CFunction::supportedInterfaceOrientations();
}

// ---- rotation lock ------------------------------------------------------------

void CAnimationViewController::changeLockButtonImage()
{
    if (!m_Lock)
        return;
    const QString name = CGlobals::getGlobals()->getAutoRotate() ? QStringLiteral("node/unlock.png")
                                                                 : QStringLiteral("node/lock.png");
    m_Lock->setImage(CImageManager::getOrCreatePubColorImage(name, false));
    m_Lock->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
}

void CAnimationViewController::doTouchLock()
{
    CGlobals* g = CGlobals::getGlobals();
    g->setAutoRotate(!g->getAutoRotate());
    // Runs after the setting has changed, because the picture is chosen from the new value.
    changeLockButtonImage();
    changeSetLockButtonImage();
}

void CAnimationViewController::removeLockButton()
{
    // Hides the button but keeps it in the view, ready for the next turn.
    if (m_Lock && m_Lock->parentWidget())
        m_Lock->hide();
}

void CAnimationViewController::addLockButton()
{
    changeLockButtonImage();
    // Drops the hide still waiting from an earlier call. A lock shown at 0 s and again at 1.5 s
    // then goes at 3.5 s, not at 2 s.
    platform::MainThread::cancelDelayed(this, QStringLiteral("removeLockButton"));
    if (!m_Lock)
        return;
    // childAt() passes over hidden widgets, so hiding the lock first lets placeLockButton() find
    // what lies beneath it.
    m_Lock->hide();
    if (!placeLockButton())
        return;
    platform::MainThread::after(this, 2000, [this] { removeLockButton(); }, QStringLiteral("removeLockButton"));
}

bool CAnimationViewController::placeLockButton()
{
    // One lock for the window: at the middle of the screen frame, shown by
    // the screen the user sees there, whole, over none of its neighbours.
    QWidget* v = view();
    QWidget* top = v->window();
    const QRect screen = CGlobals::getGlobals()->getScreenFrame();
    // This becomes the lock's top-left corner: a screen frame of 800 by 600 gives (400, 300), and
    // the 40 by 40 button reaches to (439, 339).
    const QPoint mid(screen.width() / 2, screen.height() / 2);
    QWidget* there = top->childAt(mid);
    // A lock shown there lies on the screen that showed it.
    if (there && there->objectName() == m_Lock->objectName())
        there = there->parentWidget();
    auto* owner = there ? platform::ViewController::fromView(there) : nullptr;
    // Climbs from the controller found at that point to the nearest one of this class, so a
    // contained controller of another kind counts as part of its container.
    while (owner && !qobject_cast<CAnimationViewController*>(owner))
        owner = owner->parentViewController();
    // Starts with the view's rectangle in window coordinates and cuts it by each ancestor, leaving
    // the part that no parent clips away.
    QRect shown(v->mapTo(top, QPoint(0, 0)), v->size());
    for (QWidget* a = v->parentWidget(); a && a != top; a = a->parentWidget())
        shown &= QRect(a->mapTo(top, QPoint(0, 0)), a->size());
    const QRect at(mid, m_Lock->size());
    // The lock appears only if this controller owns the spot and the whole button fits in the
    // visible part; a partial overlap hides it.
    if (owner != this || !(shown & top->rect()).contains(at)) {
        m_Lock->hide();
        return false;
    }
    // setParent() hides a widget, so show() has to follow it. The position is converted because
    // mid is in window coordinates while the geometry is relative to the view.
    m_Lock->setParent(v);
    m_Lock->setGeometry(QRect(v->mapFrom(top, mid), m_Lock->size()));
    m_Lock->show();
    m_Lock->raise();
    return true;
}

void CAnimationViewController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation, double duration)
{
    view()->update();
    // A turn with no duration does not bring up the lock.
    if (duration != 0)
        addLockButton();
    if (m_IsShowButton && CGlobals::getGlobals()->getIsNeedTopButton())
        HSCButton::changeHscButtonFrame();
    CNotifyController::changeRotationForNotifyController();
    if (CGlobals::getGlobals()->getIsHelp() && !CGlobals::getGlobals()->getIsAutoRotateToUpDown() && m_HelpNote)
        removeHelpNote();
}

void CAnimationViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation)
{
    doChangeCHelpNoteOnerect();
}

// ---- appearance -----------------------------------------------------------------

void CAnimationViewController::startAnimation()
{
    // A view of another class makes the cast null, and there is then no timer to start.
    if (auto* back = qobject_cast<CBackView*>(view()))
        back->startTimer();
}

void CAnimationViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
}

void CAnimationViewController::viewWillAppear(bool animated)
{
    m_ViewWillAppear = true;
    m_CalledViewWillLayoutSubViews = false;
    view()->update();
    showOrHideTopButton();
}

void CAnimationViewController::viewDidLayoutSubviews()
{
    if (!m_CalledViewWillLayoutSubViews)
        m_CalledViewWillLayoutSubViews = true;
    // A window resized without turning: the note frames places that moved.
    const QSize size = view()->size();
    // An invalid stored size does not count as a change, and a layout pass at the same size leaves
    // the note alone.
    if (m_LaidOutSize.isValid() && size != m_LaidOutSize)
        doChangeCHelpNoteOnerect();
    m_LaidOutSize = size;
    // A lock on show stays at the window's middle, or goes.
    if (m_Lock && m_Lock->parentWidget() == view() && m_Lock->isVisible())
        placeLockButton();
}

void CAnimationViewController::viewDidAppear(bool animated)
{
    startAnimation();
    addNewGestureToViewController();
    if (m_IsShowHelpNote) {
        // Cleared before the call is scheduled, so appearing again does not ask for the note a
        // second time.
        m_IsShowHelpNote = false;
        platform::MainThread::after(this, 100, [this] { createCHelpNoteOneRect(); });
    }
    if (m_ShowAds) {
        // The banner must exist before its show state is applied, because hiding or closing does
        // nothing without one.
        createOrRestartAds();
        applyAdShowState();
    }
}

void CAnimationViewController::viewDidDisappear(bool animated)
{
    if (auto* back = qobject_cast<CBackView*>(view()))
        back->closeTimer();
    // Stops the timer but keeps the banner; createOrRestartAds() starts the same one again on the
    // next appearance.
    if (m_Ads)
        m_Ads->closeTimer();
}

// ---- banner -----------------------------------------------------------------------

CGADAndIAdViews* CAnimationViewController::m_GadAndIadViews() const
{
    return m_Ads.data();
}

void CAnimationViewController::setIsShowAds(bool isShow)
{
    m_ShowAds = isShow;
    // Turning the banner off removes it at once. Turning it on while the screen is away just
    // records the wish, which viewDidAppear() acts on.
    if (!isShow)
        closeAds();
    else if (isOnScreen())
        createOrRestartAds();
}

void CAnimationViewController::changeAdsPoint()
{
    // Puts the banner along the bottom edge: a view 700 high with a banner 50 high gives y = 650.
    // Without a loaded view the old point stays.
    if (isViewLoaded())
        m_GAdStartPoint = QPoint(0, view()->height() - CGADAndIAdViews::bannerHeight());
}

void CAnimationViewController::createOrRestartAds()
{
    // An existing banner is reused with its old position; the start point is worked out anew only
    // when one is created.
    if (m_Ads) {
        m_Ads->startTimer();
        return;
    }
    changeAdsPoint();
    m_Ads = CGADAndIAdViews::createGAdOrSelfView(this, QString(), QString(), m_GAdStartPoint);
}

void CAnimationViewController::applyAdShowState()
{
    // Pads and phones have separate states: 1 hides the banner but keeps it, 2 removes it now, 3
    // removes it after two seconds, and other values leave it showing.
    switch (platform::Device::isPad() ? m_IpadAdShowState : m_IphoneAdShowState) {
    case 1: hideAds(); break;
    case 2: closeAds(); break;
    case 3: platform::MainThread::after(this, 2000, [this] { closeAds(); }, QStringLiteral("closeAds")); break;
    default: break;
    }
}

void CAnimationViewController::hideAds()
{
    if (m_Ads)
        m_Ads->hideAds();
}

void CAnimationViewController::showAds()
{
    if (m_Ads)
        m_Ads->showAds();
}

void CAnimationViewController::closeAds()
{
    // Without this, a close still waiting from state 3 could remove a banner created after this
    // call.
    platform::MainThread::cancelDelayed(this, QStringLiteral("closeAds"));
    if (!m_Ads)
        return;
    m_Ads->destroyAds();
    delete m_Ads.data();
}

// ---- gestures ---------------------------------------------------------------------

void CAnimationViewController::createGestureOnly()
{
    CGlobals* g = CGlobals::getGlobals();
    if (!g->getIsUseGestureForEffect() || !m_IsAddGestureForClose)
        return;
    // The cast holds because this handler is given to swipe recognizers alone.
    auto handler = [this](platform::GestureRecognizer* r) {
        handleSwipeFrom(static_cast<platform::SwipeGestureRecognizer*>(r));
    };
    // The null tests make repeated calls harmless: a recognizer that exists is kept, and just the
    // missing one is made.
    if (!m_Right) {
        m_Right = new platform::SwipeGestureRecognizer(handler);
        m_Right->setDirection(platform::SwipeGestureRecognizer::Right);
    }
    if (!m_Left) {
        m_Left = new platform::SwipeGestureRecognizer(handler);
        m_Left->setDirection(platform::SwipeGestureRecognizer::Left);
    }
}

void CAnimationViewController::clearGestureOnly()
{
    // Detaches the recognizers from the view before they are deleted. The pointers are cleared
    // afterwards so that createGestureOnly() can make new ones.
    removeTheBackViewGesture();
    delete m_Left;
    delete m_Right;
    m_Left = nullptr;
    m_Right = nullptr;
}

void CAnimationViewController::addTheBackViewGesture()
{
    CGlobals* g = CGlobals::getGlobals();
    // Needs three things at once: gestures switched on, the old effect in force, and this screen
    // allowing a swipe to close it.
    if (!g->getIsUseGestureForEffect() || !g->checkEffectOld() || !m_IsAddGestureForClose)
        return;
    if (!m_Left || !m_Right)
        createGestureOnly();
    // Skips a recognizer already on this view, so calling this again does not add it twice.
    if (m_Right && m_Right->view() != view())
        m_Right->addToView(view());
    if (m_Left && m_Left->view() != view())
        m_Left->addToView(view());
}

void CAnimationViewController::removeTheBackViewGesture()
{
    if (m_Right)
        m_Right->removeFromView();
    if (m_Left)
        m_Left->removeFromView();
}

void CAnimationViewController::changeNewGestureDelegate()
{
    // As delegate, this object is asked for the animation and interaction controllers below; null
    // withdraws it.
    setTransitioningDelegate(CGlobals::getGlobals()->checkEffectIos7New() ? this : nullptr);
}

void CAnimationViewController::letNewGestureEffect()
{
    CGlobals* g = CGlobals::getGlobals();
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    // The manager may not have been created yet, in which case no gesture is prepared.
    if (m && g->getIsUseGestureForEffect() && m_IsAddGestureForClose)
        m->baseInteractionController()->prepareGestureRecognizerInView(view());
}

void CAnimationViewController::letNewGestureNoEffect()
{
    if (CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew())
        m->baseInteractionController()->clearGestureDo();
}

void CAnimationViewController::addTheBackViewAllGestures()
{
    if (CGlobals::getGlobals()->checkEffectIos7New())
        letNewGestureEffect();
    else
        addTheBackViewGesture();
}

void CAnimationViewController::removeTheBackViewAllGestures()
{
    // Clears both styles without asking which is in force, so a change of effect since the
    // gestures were added leaves neither behind.
    letNewGestureNoEffect();
    removeTheBackViewGesture();
}

QImage CAnimationViewController::capture()
{
    platform::Window* win = CFunction::getTheKeyWindow();
    if (!win)
        return {};
    // The picture is drawn into the memory of the last one once that is let
    // go: a new window-sized image faulted every page of it in, a third of
    // the time a capture took as a page opened.
    static QImage kept;
    const qreal ratio = win->devicePixelRatioF();
    // The picture is sized in device pixels: a window of 800 by 600 at ratio 1.5 needs 1200 by
    // 900.
    const QSize size = (QSizeF(win->size()) * ratio).toSize();
    // isDetached() is false while an earlier capture is still held elsewhere, since copies of a
    // QImage share pixels. A new image is then made and the holder keeps its picture.
    if (kept.size() != size || !kept.isDetached())
        kept = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // An image that could not be allocated is null; the window is then grabbed in the ordinary
    // way.
    if (kept.isNull())
        return win->grab().toImage();
    // Must be set before rendering, so that window coordinates spread over the full pixel size.
    kept.setDevicePixelRatio(ratio);
    // Reused memory still holds the previous picture, which would show wherever the window paints
    // nothing opaque.
    kept.fill(Qt::transparent);
    win->render(&kept);
    return kept;
}

void CAnimationViewController::presentViewController(platform::ViewController* controller, bool animated,
                                                     std::function<void()> completion)
{
    if (CGlobals::getGlobals()->checkEffectOld()) {
        // Captured before the page is presented, while the window still shows the screen
        // underneath. Controllers that are not a CBaseViewController are presented without a
        // picture.
        if (auto* page = qobject_cast<CBaseViewController*>(controller))
            page->setParentViewControllerImage(capture());
    }
    platform::ViewController::presentViewController(controller, animated, std::move(completion));
}

void CAnimationViewController::changeEffectTypeAndSectionDoIsCreate(bool isCreate, bool isUseNewGes,
                                                                    bool isNewGesNoEffect)
{
    CGlobals* g = CGlobals::getGlobals();
    if (g->checkEffectOld()) {
        // Under the old effect the delegate is withdrawn, so the transition methods below are no
        // longer consulted, and the swipe recognizers take over.
        setTransitioningDelegate(nullptr);
        if (isNewGesNoEffect)
            letNewGestureNoEffect();
        createGestureOnly();
        addTheBackViewGesture();
    } else {
        // Takes the old swipes off the view, so they do not act beside the new effect's gesture.
        removeTheBackViewGesture();
        // Comes before this object becomes the delegate, because the transition methods answer
        // null while there is no manager.
        if (isCreate)
            CEffectManagerNew::checkAndCreateEffectManagerNew();
        setTransitioningDelegate(this);
        if (isUseNewGes)
            addNewGestureToViewController();
    }
}

void CAnimationViewController::stopUserInteractionEnabled()
{
    // Disabling a widget disables its children too, so the whole screen ignores input until
    // startUserInteractionEnabled() runs; animationDidStop() calls that.
    view()->setEnabled(false);
}

void CAnimationViewController::startUserInteractionEnabled()
{
    view()->setEnabled(true);
}

void CAnimationViewController::animationDidStop(bool)
{
    startUserInteractionEnabled();
}

// ---- transitions --------------------------------------------------------------------

platform::AnimatedTransitioning* CAnimationViewController::animationControllerForPresentedController(
    platform::ViewController*, platform::ViewController*, platform::ViewController*)
{
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    if (!CGlobals::getGlobals()->checkEffectIos7New() || !m || !m->reversibleAnimationController())
        return nullptr;
    CEReversibleAnimationController* a = m->reversibleAnimationController();
    // The animation controller is shared with dismissals, which leave these settings reversed, so
    // they are set afresh for each transition.
    a->setReverse(false);
    a->setPresentOrDismiss(false);
    a->setAnimationType(2);
    return a;
}

platform::AnimatedTransitioning* CAnimationViewController::animationControllerForDismissedController(
    platform::ViewController*)
{
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    if (!CGlobals::getGlobals()->checkEffectIos7New() || !m || !m->reversibleAnimationController())
        return nullptr;
    CEReversibleAnimationController* a = m->reversibleAnimationController();
    a->setReverse(true);
    a->setPresentOrDismiss(true);
    a->setAnimationType(2);
    return a;
}

platform::InteractiveTransitioning* CAnimationViewController::interactionControllerForDismissal(
    platform::AnimatedTransitioning*)
{
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    if (!CGlobals::getGlobals()->checkEffectIos7New() || !m)
        return nullptr;
    CEBaseInteractionController* i = m->baseInteractionController();
    // Returned only while a gesture is under way; a dismissal started another way gets null and is
    // not tied to a finger's progress.
    return i->interactionInProgress() ? i : nullptr;
}

// ---- top button and help --------------------------------------------------------------

void CAnimationViewController::showOrHideTopButton()
{
    // The setting wins over m_IsShowButton: when no top button is wanted, the existing one is
    // cleared whatever this screen asks for.
    if (!CGlobals::getGlobals()->getIsNeedTopButton()) {
        HSCButton::clearHscButton();
        return;
    }
    if (m_IsShowButton && isViewLoaded())
        HSCButton::getHscButton(view(), this);
}

void CAnimationViewController::removeHelpNote()
{
    if (!m_HelpNote)
        return;
    m_HelpNote->hide();
    // The note vanishes at once but is deleted on a later turn of the event loop, so this can be
    // called while the note is still handling an event.
    m_HelpNote->deleteLater();
    m_HelpNote = nullptr;
}

void CAnimationViewController::createCHelpNoteOneRect()
{
    removeHelpNote();
}

void CAnimationViewController::doChangeCHelpNoteOnerect()
{
    // Replaces a note only if one is showing, so turning or resizing does not bring up a new one.
    if (m_HelpNote)
        createCHelpNoteOneRect();
}

void CAnimationViewController::finishOneKey(const QString& key, DrawPatternLockViewController* controller)
{
    // The callback may run after this controller has been deleted; the QPointer is null by then
    // and the callback does nothing.
    QPointer<CAnimationViewController> self(this);
    CLockUseOp::checkPassWord(key, this, controller, [self] {
        if (self)
            self->doBackForKeyEnter();
    });
}
