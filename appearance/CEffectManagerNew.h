#pragma once
#include <memory>

class CEBaseInteractionController;
class CEHorizontalSwipeInteractionController;
class CEReversibleAnimationController;

// The process-wide transition object of effect section 0: the animation of
// the chosen effect type and the shared horizontal-pan controller.
class CEffectManagerNew {
public:
    // In section 0: makes the singleton on the first call and (re)builds the
    // animation for the chosen effect type; in section 1 nothing.
    static void checkAndCreateEffectManagerNew();
    static void clearEffectManagerNew();
    static CEffectManagerNew* getEffectManagerNew();

    // Replaces the animation when the type differs from the last one made;
    // types outside 0..5 are only recorded.
    void createAnimationController(int type);
    CEBaseInteractionController* baseInteractionController() const;
    CEHorizontalSwipeInteractionController* swipeController() const { return m_Swipe.get(); }
    CEReversibleAnimationController* reversibleAnimationController() const { return m_Animation.get(); }
    int copyEffectType() const { return m_CopyEffectType; }

private:
    CEffectManagerNew();
    int m_CopyEffectType = -1;
    std::unique_ptr<CEHorizontalSwipeInteractionController> m_Swipe;
    std::unique_ptr<CEReversibleAnimationController> m_Animation;
};
