/*
 * Carries a tab from its empty frame to its real screen in one pass: the first appearance starts
 * the preparation, its callback puts up a busy sign, and a queued step builds the child and fits
 * it to the frame. m_Prepare and m_Make are emptied as they are used, and m_Scheduled stays set,
 * so later appearances start nothing again, even when no screen came of it.
 */
#include "app/CLazyTabScreen.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "foundation/engine/CLanguageManager.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

CLazyTabScreen::CLazyTabScreen(const QString& titleKey, std::function<platform::ViewController*()> make,
                               Prepare prepare, QObject* parent)
    : CBaseMainController(QString(), parent), m_TitleKey(titleKey), m_Make(std::move(make)),
      m_Prepare(std::move(prepare))
{
}

void CLazyTabScreen::viewDidLoad()
{
    CBaseMainController::viewDidLoad();
    showTitle();
}

void CLazyTabScreen::viewDidAppear(bool animated)
{
    CBaseMainController::viewDidAppear(animated);
    if (m_Screen || m_Scheduled || !m_Make)
        return;
    m_Scheduled = true;
    const Prepare prepare = std::exchange(m_Prepare, {});
    if (!prepare) {
        makeAfterPaint();
        return;
    }
    // The callback may come after the tab is gone; the guarded pointer then makes it do nothing.
    QPointer<CLazyTabScreen> self(this);
    prepare(this, [self] {
        if (self)
            self->makeAfterPaint();
    });
}

void CLazyTabScreen::makeAfterPaint()
{
    // The frame first, with a sign that the page is coming: the screen
    // takes a while.
    QPointer<CMBProgressHUD> busy = CMBProgressHUD::showHUDAddedTo(view(), false);
    QTimer::singleShot(0, this, [this, busy] {
        // Painted at once, since an update() would wait in the event queue until makeScreen
        // returns.
        if (view()->isVisible())
            view()->repaint();
        makeScreen();
        if (busy)
            busy->hide(false);
    });
}

void CLazyTabScreen::makeScreen()
{
    const auto make = std::exchange(m_Make, {});
    platform::ViewController* screen = make ? make() : nullptr;
    if (!screen)
        return;
    m_Screen = screen;
    addChildViewController(screen);
    QWidget* v = screen->view();
    v->setParent(view());
    v->setGeometry(view()->rect());
    v->show();
    v->raise();
    // The tab's own appearance is already over, so the child is told of its own here, unless the
    // tab has left the screen meanwhile.
    if (isOnScreen()) {
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
    }
}

void CLazyTabScreen::viewWillLayoutSubviews()
{
    CBaseMainController::viewWillLayoutSubviews();
    if (m_Screen && m_Screen->isViewLoaded())
        m_Screen->view()->setGeometry(view()->rect());
}

void CLazyTabScreen::showTitle()
{
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(m_TitleKey), m_NavigationItem());
}

void CLazyTabScreen::changeLanguage()
{
    CBaseMainController::changeLanguage();
    showTitle();
}

void CLazyTabScreen::changeTextColor()
{
    CBaseMainController::changeTextColor();
    showTitle();
}
