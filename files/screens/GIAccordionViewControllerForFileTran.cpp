/*
 * Adapts the file browser to sending files by giving it its own bottom bars. Three getters supply
 * the bars for normal, search and edit use; each builds its bar through makeSendBar on the first
 * call and returns the same one afterwards. The send button looks alike in all three but calls a
 * different send method in each. Subfolders open as further pages with the same two flags.
 */
#include "files/screens/GIAccordionViewControllerForFileTran.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Button.h"

#include <QScrollArea>

GIAccordionViewControllerForFileTran* GIAccordionViewControllerForFileTran::createAccordionViewController(
    const QString& fullPath, bool andIsEdit, bool andIsEditText, const QString& scrollToFileName)
{
    auto* screen = new GIAccordionViewControllerForFileTran(
        CFunction::changeNibName(QStringLiteral("GIAccordionViewController")));
    screen->m_State.setShowsOperations(andIsEdit);
    screen->m_State.setEditsText(andIsEditText);
    screen->m_State.setScrollToName(scrollToFileName);
    screen->initIvars(fullPath);
    return screen;
}

// Positions aren't computed: each button is 120 wide at the x it is given, so callers step by 130
// (10, 140, 270) to leave gaps of 10. One button at 10 ends at 130, hence a content width of 140.
// The width must reach past the last button.
QScrollArea* GIAccordionViewControllerForFileTran::makeSendBar(const QList<SendBarButton>& buttons,
                                                               int contentWidth)
{
    auto* strip = new QWidget;
    for (const SendBarButton& b : buttons) {
        platform::Button* button = CCreateButton::createOneMenuButton(
            QRect(b.x, 6, 120, 40), CLanguageManager::getGlobalValueByKey(QLatin1String(b.textKey)), b.action,
            strip);
        // The text key doubles as the object name, so "sendFiles" occurs in every bar; a lookup by
        // name has to start from one bar.
        button->setObjectName(QLatin1String(b.textKey));
        if (b.image) {
            // A shape in the theme's edge colour.
            button->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
            button->setImage(platform::ImageRendering::withMode(
                CImageManager::getOrCreateImage(QLatin1String(b.image), true), platform::ImageRendering::Mode::Template));
        }
    }
    strip->setFixedSize(contentWidth, 50);
    return makeBarArea(strip);
}

QScrollArea* GIAccordionViewControllerForFileTran::getNormalMenuView()
{
    if (!m_SendNormalBar)
        m_SendNormalBar = makeSendBar({{10, "sendFiles", "phonetophone.png", [this] { phoneToPhoneSendAllFiles(); }}},
                                      140);
    return m_SendNormalBar;
}

QScrollArea* GIAccordionViewControllerForFileTran::getSearchMenuView()
{
    if (!m_SendSearchBar)
        m_SendSearchBar = makeSendBar(
            {{10, "sendFiles", "phonetophone.png", [this] { phoneToPhoneSendSearchFiles(); }}}, 140);
    return m_SendSearchBar;
}

QScrollArea* GIAccordionViewControllerForFileTran::getEditMenuView()
{
    // Tested before the stored bar, so without operations the result is null even if a bar was
    // built earlier.
    if (!m_State.showsOperations())
        return nullptr;
    if (!m_SendEditBar)
        m_SendEditBar = makeSendBar({{10, "sendFiles", "phonetophone.png", [this] { phoneToPhoneSendFiles(); }},
                                     {140, "selectall", nullptr, [this] { doSelectAll(); }},
                                     {270, "invertSelect", nullptr, [this] { invertSelect(); }}},
                                    530);
    return m_SendEditBar;
}

void GIAccordionViewControllerForFileTran::openFolderPage(const QString& path)
{
    CUseOpForPubFuncs::showFileSystemForFileTran(path, m_State.showsOperations(), m_State.editsText(), this);
}
