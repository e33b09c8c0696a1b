#pragma once
// Helpers of the file-manager screen tests: answering the alert on top and
// reading the notice on screen.
#include "appearance/CMBProgressHUD.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/widgets/AlertController.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace filescreens {

// A fresh home, settings and page registry, texts in English.
inline void resetForScreens()
{
    platform::UserDefaults::standard().reset();
    testsupport::resetHome();
    CGlobals::resetForTesting();
    CLanguageManager::setGlobalLanguageType(2);
    CScreenRegistry::clearForTesting();
}

// Answers the alert on top: the confirming button, or cancel.
inline void answerAlert(const QString& typed, bool sure = true)
{
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    if (!alert->textFields().isEmpty())
        alert->textFields().first()->setText(typed);
    alert->pressAction(alert->indexOfAction(testsupport::text(sure ? "sure" : "cancel")));
}

// The text of the notice on screen, null when none shows; the notice is
// dismissed so that the next one is read alone.
inline QString takeNotice()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* hud = qobject_cast<CMBProgressHUD*>(w); hud && hud->isVisible() && !hud->isHiding()) {
            const QString t = hud->labelText();
            hud->hide(false);
            return t;
        }
    return {};
}

} // namespace filescreens
