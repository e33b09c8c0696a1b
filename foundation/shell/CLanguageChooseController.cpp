/*
 * Shows a page with a two-row language picker and OK and Cancel buttons, and writes the choice to
 * CGlobals. loadView creates the widgets, viewDidLoad fills them and selects the row of the
 * current language, and each layout pass places them again for the width at hand. The order of the
 * names ties the page together: row 0 stands for language type 1 and row 1 for type 2, both when
 * the picker is set and when it is read.
 */
#include "foundation/shell/CLanguageChooseController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CPanelScrollView.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/PickerView.h"

#include <QScrollArea>

CLanguageChooseController::CLanguageChooseController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
    // The two names are shown in their own language.
    m_LanguageNames = {QStringLiteral("中文"), QStringLiteral("English")};
}

CLanguageChooseController* CLanguageChooseController::createLanguageChooseController()
{
    return new CLanguageChooseController(CFunction::changeNibName(QStringLiteral("CLanguageChooseController")));
}

void CLanguageChooseController::loadView()
{
    CBaseViewController::loadView();
    // Picker and buttons are children of this panel, not of the page's content view, so they
    // scroll together when the screen is too short.
    m_Panel = new QWidget;
    m_Panel->setObjectName(QStringLiteral("LanguagePanel"));
    m_Picker = new platform::PickerView(m_Panel);
    m_Picker->setObjectName(QStringLiteral("m_PickView"));
    m_Sure = new platform::Button(m_Panel);
    m_Sure->setObjectName(QStringLiteral("m_SureButton"));
    m_Cancel = new platform::Button(m_Panel);
    m_Cancel->setObjectName(QStringLiteral("m_CancelButton"));
    m_Scroll = createPanelScrollView(m_ContentViewForAllInterface(), m_Panel);
    m_SureItem = new platform::BarButtonItem(this);
    connect(m_Sure, &QAbstractButton::clicked, this, &CLanguageChooseController::sureChangeLanguage);
    connect(m_Cancel, &QAbstractButton::clicked, this, &CLanguageChooseController::cancelChoose);
}

void CLanguageChooseController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("language")),
                                                 m_NavigationItem());
    // The item is kept for its owners but not shown: the page's own OK button
    // beside Cancel applies the choice.
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_SureItem,
                                                           CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")),
                                                           [this] { sureChangeLanguage(); });
    CSkinManager::changeButtonToNormalBorderAndText(m_Sure, CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")));
    CSkinManager::changeButtonToNormalBorderAndText(m_Cancel,
                                                    CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel")));
    m_Picker->setRowHeight(40);
    // The row function captures a copy of the list, so it does not depend on this controller.
    const QStringList names = m_LanguageNames;
    m_Picker->setRows(int(names.size()), [names](int row) {
        auto* label = new platform::Label(names.value(row));
        label->setAlignment(Qt::AlignCenter);
        CSkinManager::changeNormalLabelText(label);
        return label;
    });
    // Type 2 selects row 1; every other value falls back to row 0.
    m_Picker->selectRow(CGlobals::getGlobals()->languageType() == 2 ? 1 : 0, true);
}

void CLanguageChooseController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    m_Scroll->setGeometry(content->rect());
    const int w = content->width();
    // The picker keeps 20 free on each side up to a width of 360 and is centered beyond that: a
    // page 320 wide gives 280 at x 20, one 800 wide gives 360 at x 220.
    const int pickW = qMin(w - 40, 360);
    m_Picker->setGeometry((w - pickW) / 2, 40, pickW, 200);
    // Two buttons with 20 between them fill the picker's width until each reaches 150. At a picker
    // width of 280 each is 130, so on a page of 320 Cancel spans 20 to 150 and OK 170 to 300.
    const int bw = qMin((pickW - 20) / 2, 150);
    const int bh = 44;
    // The buttons start at 270 and end at 314, so with 30 below them the panel is at least 344
    // high.
    const int y = 40 + 200 + 30;
    m_Cancel->setGeometry(w / 2 - 10 - bw, y, bw, bh);
    m_Sure->setGeometry(w / 2 + 10, y, bw, bh);
    // As tall as the screen, or as the picker and buttons need on a short one.
    m_Panel->resize(w, qMax(content->height(), y + bh + 30));
}

void CLanguageChooseController::sureChangeLanguage()
{
    const int row = m_Picker->selectedRow();
    // The type is stored first so that the flush works with the new language, and the page is
    // dismissed last. Any row other than 0 stores type 2. The choice is applied even if it equals
    // the current one.
    CGlobals::getGlobals()->setLanguageType(row == 0 ? 1 : 2, true);
    CUserOpToFlush::flushLanguage();
    CEffectManager::dismissViewControllerEffect(this, CFunction::getPresentingViewController(this));
}

void CLanguageChooseController::cancelChoose()
{
    // Leaves without reading the picker, so the stored language stays as it was.
    gotoBack();
}
