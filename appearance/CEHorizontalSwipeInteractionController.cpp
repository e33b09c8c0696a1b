/*
 * Turns a horizontal pan into the progress of a pop, a dismissal or a tab switch.
 * wireToViewController sets the target and operation first; after that, gesture events pass
 * through handleGesture to handleTranslation. There start() launches the transition and sets
 * m_InteractionInProgress, which lets later events update the progress and the end of the pan
 * finish or cancel it.
 */
#include "appearance/CEHorizontalSwipeInteractionController.h"

#include "foundation/engine/CGlobals.h"
#include "platform/core/Device.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/ViewController.h"

CEHorizontalSwipeInteractionController::CEHorizontalSwipeInteractionController() = default;

CEHorizontalSwipeInteractionController::~CEHorizontalSwipeInteractionController()
{
    // The controller owns the recognizer; clearGestureDo only detaches it, so it can be added to
    // another view.
    delete m_Gesture;
}

void CEHorizontalSwipeInteractionController::wireToViewController(platform::ViewController* viewController,
                                                                  long forOperation, bool isUseGesture)
{
    m_Operation = forOperation;
    m_ViewController = viewController;
    m_IsNoBegin = false;
    if (isUseGesture && viewController)
        prepareGestureRecognizerInView(viewController->view());
}

void CEHorizontalSwipeInteractionController::prepareGestureRecognizerInView(QWidget* view)
{
    if (!m_Gesture) {
        m_Gesture = new platform::PanGestureRecognizer([this](platform::GestureRecognizer* g) { handleGesture(g); });
        // Sideways drags only: the page's lists, strips and texts keep theirs.
        m_Gesture->setAxes(Qt::Horizontal);
    }
    m_Gesture->addToView(view);
}

void CEHorizontalSwipeInteractionController::clearGestureDo()
{
    if (m_Gesture && m_Gesture->view())
        m_Gesture->removeFromView();
}

double CEHorizontalSwipeInteractionController::completionSpeed() const
{
    // The further along, the slower: progress 0.4 gives 0.6. Very near the end it falls back to 1,
    // so the speed stays above zero.
    const double speed = 1.0 - percentComplete();
    return speed > 0.01 ? speed : 1.0;
}

int CEHorizontalSwipeInteractionController::progressDivisor()
{
    const int w = CGlobals::getGlobals()->getScreenFrame().width();
    return int(w * 0.75);
}

void CEHorizontalSwipeInteractionController::handleGesture(platform::GestureRecognizer* gesture)
{
    auto* pan = static_cast<platform::PanGestureRecognizer*>(gesture);
    QWidget* v = pan->view();
    const qreal x = pan->translationInView(v ? v->parentWidget() : nullptr).x();
    handleTranslation(int(pan->state()), x);
}

void CEHorizontalSwipeInteractionController::handleTranslation(int stateValue, qreal x)
{
    using State = platform::GestureRecognizer::State;
    const State state = State(stateValue);
    if (platform::Device::isPad()) {
        if (x == 0) {
            // start() reads the direction from the sign of x, so a pan that begins at 0 is only
            // noted here, and the next event with movement calls start() in its place.
            if (state == State::Began)
                m_IsNoBegin = true;
            return;
        }
        if (m_IsNoBegin) {
            m_IsNoBegin = false;
            start(x);
            return;
        }
    }
    switch (state) {
    case State::Began:
        start(x);
        break;
    case State::Changed: {
        if (!m_InteractionInProgress)
            break;
        const int divisor = progressDivisor();
        float fraction = divisor > 0 ? std::fabs(float(x) / float(divisor)) : 0.0f;
        fraction = qBound(0.0f, fraction, 1.0f);
        // Judged on the real drag, not on the smoothed value below: with a divisor of 300, a drag
        // of 151 either way is enough to complete.
        m_ShouldCompleteTransition = fraction > 0.5f;
        // Grows by at most 0.09 per event, so a jump to 0.5 shows as 0.09, 0.18 and so on, while a
        // move back is followed at once.
        m_LastFraction = qMin(m_LastFraction + 0.09, qreal(fraction));
        // Stops short of 1, leaving completion to the end of the pan.
        updateInteractiveTransition(m_LastFraction >= 1.0 ? 0.99 : m_LastFraction);
        break;
    }
    case State::Ended:
    case State::Cancelled: {
        if (!m_InteractionInProgress)
            break;
        // Cleared before the delayed call, so a repeated end event cannot schedule a second finish
        // or cancel.
        m_InteractionInProgress = false;
        QObject* ctx = this;
        if (m_ShouldCompleteTransition && state != State::Cancelled)
            platform::MainThread::after(ctx, 80, [this] { finishInteractiveTransition(); });
        else
            platform::MainThread::after(ctx, 80, [this] { cancelInteractiveTransition(); });
        break;
    }
    default:
        break;
    }
}

void CEHorizontalSwipeInteractionController::start(qreal x)
{
    m_LastFraction = 0;
    m_ShouldCompleteTransition = false;
    platform::ViewController* vc = m_ViewController;
    if (!vc)
        return;
    if (m_Operation == 2) {
        platform::TabBarController* tabs = vc->tabBarController();
        if (!tabs)
            tabs = qobject_cast<platform::TabBarController*>(vc);
        if (!tabs)
            return;
        m_InteractionInProgress = true;
        const int n = int(tabs->viewControllers().size());
        const int i = tabs->selectedIndex();
        if (n <= 1) {
            m_InteractionInProgress = false;
            return;
        }
        int target;
        // Wraps round at both ends: with 4 tabs, dragging left on index 3 selects 0, and dragging
        // right on 0 selects 3.
        if (x < 0)
            target = i == n - 1 ? 0 : i + 1;
        else
            target = i == 0 ? n - 1 : i - 1;
        tabs->setSelectedIndex(target);
        // No transition is running, so there is none to drive and later Changed and Ended events
        // are ignored.
        if (!tabs->isInTabTransition())
            m_InteractionInProgress = false;
    } else if (m_Operation == 0) {
        if (x < 0) {
            m_InteractionInProgress = true;
            if (platform::NavigationController* nav = vc->navigationController())
                nav->popViewControllerAnimated(true);
        }
    } else {
        m_InteractionInProgress = true;
        vc->dismissViewControllerAnimated(true);
    }
}
