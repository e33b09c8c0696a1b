/*
 * Shows an icon, a title and a short note in place of a page's content. viewDidLoad builds the
 * view and then calls changeLanguage, the one place where the bar title and the view's texts are
 * set. The layout, colour and language overrides run the base class first and then test
 * m_Placeholder, which stays null until viewDidLoad has created it.
 */
#include "foundation/CPlaceholderMainController.h"

#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "foundation/CFunction.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CPlaceholderView.h"

CPlaceholderMainController::CPlaceholderMainController(const QString& nibName, const QString& titleKey,
                                                       const QString& iconName, QObject* parent)
    : CBaseMainController(CFunction::changeNibName(nibName), parent), m_TitleKey(titleKey), m_IconName(iconName)
{
}

void CPlaceholderMainController::viewDidLoad()
{
    CBaseMainController::viewDidLoad();
    // The content view becomes the Qt parent and deletes the placeholder with itself;
    // m_Placeholder does not own it.
    m_Placeholder = new CPlaceholderView(m_ContentViewForAllInterface());
    m_Placeholder->setIcon(CImageManager::getOrCreateImage(m_IconName, true));
    // Has to follow the creation above, since changeLanguage skips the texts while m_Placeholder
    // is null.
    changeLanguage();
}

void CPlaceholderMainController::viewWillLayoutSubviews()
{
    CBaseMainController::viewWillLayoutSubviews();
    if (m_Placeholder)
        m_Placeholder->setGeometry(m_ContentViewForAllInterface()->rect());
}

void CPlaceholderMainController::changeTextColor()
{
    CBaseMainController::changeTextColor();
    if (m_Placeholder)
        m_Placeholder->changeTextColor();
}

void CPlaceholderMainController::changeLanguage()
{
    CBaseMainController::changeLanguage();
    const QString title = CLanguageManager::getGlobalValueByKey(m_TitleKey);
    CReInterface::changeNavigationBarTitleNormal(title, m_NavigationItem());
    if (m_Placeholder)
        m_Placeholder->setTexts(title, CLanguageManager::getGlobalValueByKey(QStringLiteral("placeholderNote")));
}
