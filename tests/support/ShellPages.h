#pragma once
// Driving pages of the shell's shared kinds, for tests.
#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "appearance/CPopupPanelRightView.h"
#include "foundation/shell/CSetKeyWordBaseController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"

#include <QApplication>

#include <QLatin1String>

#include <gtest/gtest.h>

namespace testsupport {

// Chooses a menu item of a word-list page by its text key.
inline void chooseMenu(CSetKeyWordBaseController* page, const char* key)
{
    page->startOperation();
    CPopupPanelRightView* menu = page->m_PopupPanelRightView();
    ASSERT_TRUE(menu);
    const int index = int(page->menuKeys().indexOf(QLatin1String(key)));
    ASSERT_GE(index, 0) << key;
    menu->buttons().at(index)->click();
}

// The text of the shown notice (a progress box with a text first, else the
// timed toast), taken away; empty when none shows.
inline QString takeNoticeOrToast()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* hud = qobject_cast<CMBProgressHUD*>(w); hud && hud->isVisible() && !hud->isHiding()
            && !hud->labelText().isEmpty()) {
            const QString t = hud->labelText();
            hud->hide(false);
            return t;
        }
    CNotifyController* toast = CNotifyController::getNotifyController();
    if (toast->isShowing()) {
        const QString t = toast->m_NotifyLabel()->text();
        toast->m_NotifyLabel()->setText(QString());
        return t;
    }
    return {};
}

} // namespace testsupport
