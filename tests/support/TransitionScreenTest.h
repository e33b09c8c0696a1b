#pragma once
// Fixture for screen tests that drive transitions: fresh settings, no cached
// effect objects, and a phone-sized window with a bare root screen.
#include "appearance/CEffectManagerNew.h"
#include "foundation/engine/CGlobals.h"
#include "tests/support/ScreenWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class TransitionScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobals::resetForTesting();
        configureSettings();
        CEffectManagerNew::clearEffectManagerNew();
        screen = std::make_unique<ScreenWindow>();
        window = screen->window.get();
        root = screen->root;
    }
    void TearDown() override
    {
        screen.reset();
        CEffectManagerNew::clearEffectManagerNew();
    }
    // Settings a test needs before the effect objects are made.
    virtual void configureSettings() {}

    std::unique_ptr<ScreenWindow> screen;
    platform::Window* window = nullptr;
    platform::ViewController* root = nullptr;
};

} // namespace testsupport
