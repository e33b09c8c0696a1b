#pragma once
#include "platform/widgets/Transition.h"

class QWidget;
namespace platform {
class ViewController;
}

// A gesture-driven transition. Operations: 0 pop from a navigation stack,
// 1 dismiss a presented screen, 2 switch tabs of a tab bar.
class CEBaseInteractionController : public platform::PercentDrivenInteractiveTransition {
public:
    virtual void wireToViewController(platform::ViewController* viewController, long forOperation,
                                      bool isUseGesture) = 0;
    virtual void prepareGestureRecognizerInView(QWidget* view) {}
    virtual void clearGestureDo() {}
    bool interactionInProgress() const { return m_InteractionInProgress; }
    void setInteractionInProgress(bool on) { m_InteractionInProgress = on; }

protected:
    bool m_InteractionInProgress = false;
};
