// A theme chosen in the running app re-styles the open screens: the code
// editor's open tab takes the new syntax colours.
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/engine/CWordColorManager.h"
#include "editor/text/CYRTextStorage.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CMainController.h"
#include "tests/themes/LaunchedEditor.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Window.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TestSupport.h"
#include "themes/engine/COneColorData.h"
#include "themes/screens/CSystemThemeController.h"
#include "themes/screens/CThemeController.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

QColor colourInView(CLineNumTextView* view, int pos)
{
    view->getTextView()->syntaxTextStorage()->ensureColoured();
    const QTextBlock b = view->getTextView()->document()->findBlock(pos);
    for (const auto& r : b.layout()->formats())
        if (pos - b.position() >= r.start && pos - b.position() < r.start + r.length)
            return r.format.foreground().color();
    return {};
}

template <class Page> Page* shownThemePage(platform::Window* window)
{
    Page* found = nullptr;
    testsupport::waitFor([&] {
        for (platform::ViewController* c : platform::ViewController::presentationChain(window))
            if ((found = dynamic_cast<Page*>(c)) && found->isOnScreen())
                return true;
        found = nullptr;
        return false;
    });
    return found;
}

TEST(ThemeApp, AThemeFromTheSharedListRecoloursTheOpenCodeTab)
{
    platform::UserDefaults::standard().reset();
    std::unique_ptr<TarnvelAppDelegate> app;
    CTextEditController* editor = themetest::launchToEditor(app);
    ASSERT_TRUE(editor);
    CLineNumTextView* code = editor->tabs().first()->lineNumTextView();
    code->setText("import os\n");
    const QColor before = colourInView(code, 0);
    // The keyword colour as far as it reads on the tab's background.
    EXPECT_EQ(before, platform::ColorContrast::readable(CWordColorManager::getWordColorManager()->getKeyWordColor(),
                                                        {code->getTextView()->palette().color(QPalette::Base)}));

    CUseOpForPubFuncs::showThemeController(editor);
    auto* themes = shownThemePage<CThemeController>(app->m_Window());
    ASSERT_TRUE(themes);
    themes->m_TableView()->tapRow(themes->indexPathOfKey("systheme"));
    auto* shared = shownThemePage<CSystemThemeController>(app->m_Window());
    ASSERT_TRUE(shared);
    int midnight = -1;
    for (int i = 0; i < shared->m_TableValues().size(); ++i)
        if (shared->m_TableValues()[i]->name == "Midnight")
            midnight = i;
    shared->m_TableView()->tapRow({0, midnight});

    // Back on the editor, the open tab shows the theme's keyword colour.
    shared->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return themes->isOnScreen(); }));
    themes->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return colourInView(code, 0) == QColor(38, 139, 210); }))
        << colourInView(code, 0).name().toStdString();
    EXPECT_NE(before, QColor(38, 139, 210));
    testsupport::quitLaunchedApp(app);
}

} // namespace
