/*
 * Builds the start screen, a logo above a name, and leads from it to the main tab bar. Loading
 * creates the two widgets, viewDidLoad styles the label and makes sure a main controller exists,
 * and viewDidAppear presents it unless the opening lock steps in. In that case doBackForKeyEnter
 * does the presenting.
 */
#include "foundation/shell/CStartController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CMainController.h"
#include "foundation/engine/CSelfSettingData.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Label.h"

#include <QPainter>

namespace {
// The app's mark in the middle of the start screen.
class LogoView : public QWidget {
public:
    explicit LogoView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // A null image leaves the widget blank. Otherwise it is scaled to the whole widget, which
        // the layout keeps square.
        if (!image.isNull())
            p.drawImage(QRectF(rect()), image);
    }
};
} // namespace

CStartController::CStartController(const QString& nibName, QObject* parent) : CAnimationViewController(nibName, parent)
{
    m_IsShowButton = false;
}

CStartController* CStartController::createStartController()
{
    auto* c = new CStartController(CFunction::changeNibName(QStringLiteral("start")));
    CControllerManager::setStartController(c);
    return c;
}

void CStartController::loadView()
{
    CAnimationViewController::loadView();
    auto* logo = new LogoView(view());
    logo->image = CImageManager::getOrCreatePubImage(CSelfSettingData().getIcon(), false);
    m_Logo = logo;
    m_Name = new platform::Label(view());
    m_Name->setAlignment(Qt::AlignCenter);
}

void CStartController::viewDidLoad()
{
    CAnimationViewController::viewDidLoad();
    CSkinManager::changeTextColorLabel(m_Name, 3, CSelfSettingData().getName());
    QFont f = m_Name->font();
    f.setBold(true);
    m_Name->setFont(f);
    // A main controller that is already registered is kept, so no second one is built.
    if (!CControllerManager::getMainController())
        CMainController::createMainController();
}

void CStartController::viewWillLayoutSubviews()
{
    QWidget* v = view();
    const int side = qMin(120, v->width() / 3);
    // The logo's bottom edge sits on the middle of the view: 600 wide and 800 high gives side 120
    // and y 280, with the name at 416. Below a width of 360 the side shrinks to a third.
    const int y = v->height() / 2 - side;
    m_Logo->setGeometry((v->width() - side) / 2, y, side, side);
    m_Name->setGeometry(0, y + side + 16, v->width(), 36);
}

void CStartController::showMainController()
{
    if (CMainController* main = CControllerManager::getMainController())
        CEffectManager::presentViewControllerEffect(main, this);
}

void CStartController::viewDidAppear(bool animated)
{
    CAnimationViewController::viewDidAppear(animated);
    // The opening lock, when it guards the app, shows the tab bar itself once
    // the pattern is accepted.
    if (CControllerManager::getMainController() && !CLockUseOp::isshowEnterLockControllerForOpen())
        showMainController();
}

void CStartController::doBackForKeyEnter()
{
    showMainController();
}
