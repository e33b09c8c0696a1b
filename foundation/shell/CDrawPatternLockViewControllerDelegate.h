#pragma once
#include <QString>

class DrawPatternLockViewController;

// What the screen under a pattern lock hears: the key entered on it.
class CDrawPatternLockViewControllerDelegate {
public:
    virtual ~CDrawPatternLockViewControllerDelegate() = default;
    virtual void finishOneKey(const QString& key, DrawPatternLockViewController* controller) {}
};
