#pragma once

// What the transition objects call on the screens they move. The base
// screens implement these; a screen that does not simply gets no call.
class CEffectScreenHooks {
public:
    virtual ~CEffectScreenHooks() = default;
    // Runs the page's go-back work unless it ran already for this closing.
    virtual void goBackWorkOnce() {}
    // After a dismissal animation ended.
    virtual void disMissEndAnimationDoSomeThing() {}
};

// What the transition objects call on the main tab bar.
class CEffectTabBarHooks {
public:
    virtual ~CEffectTabBarHooks() = default;
    virtual void startTabBarEnable() = 0;
    virtual void stopTabBarEnable() = 0;
};
