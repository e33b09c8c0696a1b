#pragma once
// Driving pages of the shell's shared kinds, for tests.
#include "appearance/CPopupPanelRightView.h"
#include "foundation/CSetKeyWordBaseController.h"
#include "platform/Button.h"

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

} // namespace testsupport
