#include "appearance/CNotifyController.h"

#include "appearance/CSkinManager.h"
#include "foundation/CFunction.h"
#include "foundation/CGlobals.h"
#include "platform/Device.h"
#include "platform/Label.h"
#include "platform/MainThread.h"
#include "platform/Window.h"

namespace {
QPointer<CNotifyController> g_timed;
QPointer<CNotifyController> g_always;
int g_showMs = CNotifyController::kShowMs;
} // namespace

int CNotifyController::showMs()
{
    return g_showMs;
}

void CNotifyController::setShowMs(int ms)
{
    g_showMs = ms;
}

CNotifyController::CNotifyController(const QString& nibName) : platform::ViewController(CFunction::changeNibName(nibName))
{
}

CNotifyController::~CNotifyController()
{
    if (m_Window)
        m_Window->deleteLater();
}

CNotifyController* CNotifyController::createNotifyController()
{
    auto* c = new CNotifyController;
    // The notice's window: as wide as the screen, 20 points high, at the top,
    // above every screen, hidden at first.
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("NotifyWindow"));
    strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip->resize(platform::Device::screenSize().width(), kHeight);
    if (platform::Window* win = platform::Window::keyWindow())
        win->addOverlay(strip);
    strip->hide();
    c->m_Window = strip;
    c->view()->setParent(strip);
    c->view()->setGeometry(0, 0, strip->width(), kHeight);
    return c;
}

CNotifyController* CNotifyController::getNotifyController()
{
    if (!g_timed)
        g_timed = createNotifyController();
    return g_timed;
}

CNotifyController* CNotifyController::getNotifyAlwaysController()
{
    if (!g_always)
        g_always = createNotifyController();
    return g_always;
}

bool CNotifyController::hasNotifyAlwaysController()
{
    return !g_always.isNull();
}

bool CNotifyController::prefersStatusBarHidden()
{
    return CGlobals::getGlobals()->getISFullScreen();
}

void CNotifyController::loadView()
{
    auto* v = new QWidget;
    m_Label = new platform::Label(v);
    m_Label->setAlignment(Qt::AlignCenter);
    m_Label->setObjectName(QStringLiteral("m_NotifyLabel"));
    setView(v);
}

void CNotifyController::viewDidLoad()
{
    changeLabelBackAndTextColor();
}

void CNotifyController::changeLabelBackAndTextColor()
{
    if (!m_Label)
        return;
    if (m_Window)
        m_Label->setGeometry(0, 0, m_Window->width(), kHeight);
    CSkinManager* skin = CSkinManager::getSkinManager();
    if (skin->getBackGroundUseImage() && !skin->backImage().isNull()) {
        m_Label->setBackgroundPattern(
            CFunction::getTheFrameImageDirect(skin->backImage(), QRectF(m_Label->geometry()), 1.0));
    } else {
        m_Label->setBackgroundColor(skin->barBackColor());
    }
    CSkinManager::changeLabelTextColor(m_Label, 16);
}

bool CNotifyController::isShowing() const
{
    return m_Window && !m_Window->isHidden();
}

void CNotifyController::endTimer()
{
    if (m_Window)
        m_Window->hide();
}

void CNotifyController::showViewWindow()
{
    if (!m_Window)
        return;
    if (m_Window->isHidden()) {
        if (platform::Window* win = platform::Window::keyWindow()) {
            if (m_Window->parentWidget() != win)
                win->addOverlay(m_Window);
        }
        m_Window->show();
        m_Window->raise();
        changeRotationForNotifyController();
    }
}

void CNotifyController::startTimer()
{
    showViewWindow();
    platform::MainThread::cancelDelayed(this, QStringLiteral("endTimer"));
    platform::MainThread::after(this, g_showMs, [this] { endTimer(); }, QStringLiteral("endTimer"));
}

void CNotifyController::notify(const QString& text)
{
    CNotifyController* c = getNotifyController();
    c->view();
    c->m_Label->setText(text);
    c->changeLabelBackAndTextColor();
    c->startTimer();
}

void CNotifyController::notifyAlways(const QString& text)
{
    CNotifyController* c = getNotifyAlwaysController();
    c->view();
    c->m_Label->setText(text);
    c->changeLabelBackAndTextColor();
    c->showViewWindow();
}

void CNotifyController::hideNotifyAlways()
{
    if (g_always && g_always->m_Window)
        g_always->m_Window->hide();
}

void CNotifyController::changeRotationForNotifyController(CNotifyController* controller)
{
    if (!controller || !controller->isShowing())
        return;
    const int w = platform::Device::screenSize().width();
    controller->m_Window->setGeometry(0, 0, w, kHeight);
    controller->view()->setGeometry(0, 0, w, kHeight);
    controller->changeLabelBackAndTextColor();
}

void CNotifyController::changeRotationForNotifyController()
{
    changeRotationForNotifyController(g_timed);
    changeRotationForNotifyController(g_always);
}
