#pragma once
#include "appearance/CEBaseInteractionController.h"
#include "platform/widgets/ViewController.h"

#include <QObject>
#include <QPointer>

namespace platform {
class PanGestureRecognizer;
class GestureRecognizer;
}

// Drives a dismissal or a tab switch with a horizontal pan. The one pan is
// moved from view to view and never duplicated.
class CEHorizontalSwipeInteractionController : public QObject, public CEBaseInteractionController {
    Q_OBJECT
public:
    CEHorizontalSwipeInteractionController();
    ~CEHorizontalSwipeInteractionController() override;

    void wireToViewController(platform::ViewController* viewController, long forOperation,
                              bool isUseGesture) override;
    void prepareGestureRecognizerInView(QWidget* view) override;
    void clearGestureDo() override;
    double completionSpeed() const override;
    void handleGesture(platform::GestureRecognizer* gesture);

    // The pan's horizontal movement as the gesture saw it, for the handler.
    void handleTranslation(int state, qreal x);

    platform::ViewController* viewController() const { return m_ViewController; }
    long operation() const { return m_Operation; }
    bool shouldCompleteTransition() const { return m_ShouldCompleteTransition; }
    qreal lastFraction() const { return m_LastFraction; }
    platform::PanGestureRecognizer* gesture() const { return m_Gesture; }
    // The divisor of the progress: the screen width times 0.75, truncated.
    static int progressDivisor();

private:
    void start(qreal x);

    bool m_ShouldCompleteTransition = false;
    QPointer<platform::ViewController> m_ViewController;
    platform::PanGestureRecognizer* m_Gesture = nullptr;
    long m_Operation = 1;
    bool m_IsNoBegin = false;
    qreal m_LastFraction = 0;
};
