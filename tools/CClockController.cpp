/*
 * Shows the current time on a row of bulbs and on a clock face, both driven by one timer.
 * viewDidLoad starts the timer once loadView has made the views, and each tick reads the time from
 * m_Now and passes it to both. The digit colour comes from the global settings, and a newly chosen
 * one is stored there and applied at once. The timer exists just while the page ticks, so a null
 * m_TheTimer means stopped.
 */
#include "tools/CClockController.h"

#include "appearance/CReInterface.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "tools/DDClockView.h"
#include "tools/MTIBulbView.h"

#include <QTimer>

#include <algorithm>

namespace {
// Four ticks a second show a new second at most about 250 ms late; with one tick a second, a small
// delay could make the display skip a second.
constexpr int kClockTickMs = 250;
constexpr int kClockFaceSize = 200;
}

CClockController* CClockController::createClockController()
{
    return new CClockController(CFunction::changeNibName(QStringLiteral("CClockController")));
}

CClockController::CClockController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForAdShow(nibName, parent), m_Color(CGlobals::getGlobals()->getClockWordColor()),
      m_Now([] { return QDateTime::currentDateTime(); })
{
}

CClockController::~CClockController()
{
    stopTimer();
}

void CClockController::setClock(Clock clock)
{
    // An empty function falls back to the system time, since calling an empty std::function
    // throws.
    m_Now = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void CClockController::loadView()
{
    CBaseViewControllerForAdShow::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_BulbView = new MTIBulbView(content);
    m_BulbView->setObjectName(QStringLiteral("bulbView"));
    m_Clock = new DDClockView(content);
    m_Clock->setObjectName(QStringLiteral("m_DDClockView"));
    m_ColorItem = new platform::BarButtonItem(this);
}

void CClockController::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("clock")),
                                                 m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(
        m_ColorItem, CLanguageManager::getGlobalValueByKey(QStringLiteral("color")), [this] { changeColor(); });
    m_NavigationItem()->setRightBarButtonItem(m_ColorItem);
    startTimer();
}

void CClockController::viewWillLayoutSubviews()
{
    CBaseViewControllerForAdShow::viewWillLayoutSubviews();
    const QWidget* content = m_ContentViewForAllInterface();
    const int width = content->width();
    // 33 columns hold "HH:mm:ss"; the bulbs grow with the width, up to
    // twice their size on a pad.
    const qreal scale = std::clamp((width - 20) / 330.0, 0.5, platform::Device::isPad() ? 2.0 : 1.2);
    // A phone content 320 wide gives a scale of 300 / 330, so the bulbs are 300 wide with 10 free
    // on each side. At 600 the scale stops at 1.2 and they are 396 wide.
    const int bulbHeight = qRound(MTIBulbView::kUnitHeight * scale);
    const int bulbWidth = qRound(330 * scale);
    const int top = platform::Device::isPad() ? 60 : 30;
    m_BulbView->setGeometry((width - bulbWidth) / 2, top, bulbWidth, bulbHeight);
    m_Clock->setGeometry((width - kClockFaceSize) / 2, top + bulbHeight + (platform::Device::isPad() ? 60 : 30),
                         kClockFaceSize, kClockFaceSize);
}

void CClockController::changeBulbViewColor()
{
    m_BulbView->setLitColor(m_Color);
    QColor dim = m_Color;
    // Unlit bulbs use the digit colour at a fifth of its opacity, so they follow each change of
    // colour.
    dim.setAlphaF(0.2f);
    m_BulbView->setDimColor(dim);
}

void CClockController::startTimer()
{
    // A second timer would overwrite the pointer and leave the first one running.
    if (m_TheTimer)
        return;
    changeBulbViewColor();
    m_BulbView->setText(QStringLiteral("00:00:00"));
    m_TheTimer = new QTimer(this);
    connect(m_TheTimer, &QTimer::timeout, this, [this] { tick(); });
    m_TheTimer->start(kClockTickMs);
    // Shows the time at once; otherwise the zeros would stay until the first timeout.
    tick();
}

void CClockController::tick()
{
    // The time is read once per tick, so bulbs and hands can't show different seconds.
    const QDateTime now = m_Now();
    m_BulbView->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
    m_Clock->doIt(now.time());
}

void CClockController::stopTimer()
{
    if (!m_TheTimer)
        return;
    m_TheTimer->stop();
    delete m_TheTimer;
    // The null pointer allows a later startTimer and makes a repeated stopTimer harmless.
    m_TheTimer = nullptr;
}

void CClockController::sureChooseColor(const QColor& color)
{
    // An invalid colour leaves the page and the stored setting as they were.
    if (!color.isValid())
        return;
    m_Color = color;
    CGlobals::getGlobals()->setClockWordColor(color, true);
    changeBulbViewColor();
}

void CClockController::changeColor()
{
    // The page passes itself as delegate too, and the chosen colour comes back through
    // sureChooseColor.
    CUseOpForPubFuncs::showChooseColorController(this, this, m_Color);
}

void CClockController::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    // Ends the ticking before the destructor runs; the destructor's own call then finds no timer.
    stopTimer();
}
