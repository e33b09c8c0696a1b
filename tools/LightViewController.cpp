/*
 * Drives the device torch from a page that offers a steady light and a blink mode. The button,
 * switch and slider handlers change enableShine, isLightOn and shineFreq, and startOrStopSlide and
 * SliderProgressUp turn that state into a lit torch or a running QTimer. Each timer tick switches
 * the torch one way through turnOnLed or turnOffLed, which call CLightOperation. The timer's
 * interval is fixed when it is created, so a new rate needs stopTimer followed by startTimer.
 */
#include "tools/LightViewController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/screens/CLightOperation.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/IdleTimer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"

#include <QSlider>
#include <QTimer>

namespace {

QString lightText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// One counter for every blinking page of the process, never reset.
int& lightShineCounter()
{
    static int counter = 0;
    return counter;
}

} // namespace

LightViewController::LightViewController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForAdShow(nibName, parent)
{
}

LightViewController::~LightViewController()
{
    // Undoes the call in viewDidLoad, so that the idle timer does not stay disabled after the page
    // is gone.
    platform::IdleTimer::current()->setIdleTimerDisabled(false);
    stopTimer();
}

LightViewController* LightViewController::createLightViewController()
{
    return new LightViewController(CFunction::changeNibName(QStringLiteral("LightViewController")));
}

void LightViewController::loadView()
{
    CBaseViewControllerForAdShow::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_BtnOnOff = new platform::Button(content);
    m_BtnOnOff->setObjectName(QStringLiteral("btnOnOff"));
    m_BtnShine = new platform::Button(content);
    m_BtnShine->setObjectName(QStringLiteral("btnShine"));
    m_LabelShine = new platform::Label(content);
    m_LabelFreq = new platform::Label(content);
    m_LabelFreq->setObjectName(QStringLiteral("labelFreq"));
    m_Slider = new QSlider(Qt::Horizontal, content);
    m_Slider->setObjectName(QStringLiteral("sliderFreq"));
    // SliderProgressChanged divides by this upper bound, so the two must change together.
    m_Slider->setRange(0, 1000);
    m_Switch = new platform::Switch(content);
    m_Switch->setObjectName(QStringLiteral("switchShine"));
    connect(m_BtnOnOff, &QAbstractButton::clicked, this, &LightViewController::onBtnOnOff);
    connect(m_BtnShine, &QAbstractButton::clicked, this, &LightViewController::onBtnShine);
    connect(m_Switch, &QAbstractButton::clicked, this, &LightViewController::onSwitch);
    connect(m_Slider, &QSlider::valueChanged, this, &LightViewController::SliderProgressChanged);
    connect(m_Slider, &QSlider::sliderReleased, this, &LightViewController::SliderProgressUp);
}

void LightViewController::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    platform::IdleTimer::current()->setIdleTimerDisabled(true);
    CReInterface::changeNavigationBarTitleNormal(lightText("light"), m_NavigationItem());
    isLightOn = true;
    shineFreq = 1;
    CSkinManager::changeNormalLabelNormalColorText(m_LabelFreq);
    CSkinManager::changeNormalLabelNormalColorText(m_LabelShine);
    m_LabelFreq->setAlignment(Qt::AlignCenter);
    m_LabelShine->setText(lightText("lightShine"));
    m_LabelFreq->setText(QStringLiteral("%1hz").arg(shineFreq));
    {
        // At 1 Hz the slider goes to 111, which SliderProgressChanged would read back as 11 * 9 /
        // 100 + 1 = 1.99, cut to 1. The signal is held back because the label already shows that
        // rate.
        const QSignalBlocker quiet(m_Slider);
        m_Slider->setValue(qRound(1000.0 * shineFreq / 9));
    }
    m_Switch->setOn(enableShine);
    m_Switch->setOnTintColor(CSkinManager::getSkinManager()->textEdgeColor());
    setShineImage(QStringLiteral("lightimage/BtnOffSmall.png"));
    // The off image is set before the torch is tried: turnOnLed replaces it only if openLight
    // succeeds, so it stays when there is nothing to light.
    setOnOffImage(QStringLiteral("lightimage/BtnOff.png"));
    turnOnLed(true);
}

void LightViewController::viewWillLayoutSubviews()
{
    CBaseViewControllerForAdShow::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    const int w = content->width();
    const int h = content->height();
    // In a 320 x 568 content view the button is min(320 - 80, 240) = 240 wide and y is (568 - 240
    // - 170) / 2 = 79. The blink row then starts at 79 + 240 + 40 = 359 and the slider row at 419.
    const int big = qMin(qMin(w, h) - 80, 240);
    int y = qMax(20, (h - big - 170) / 2);
    m_BtnOnOff->setGeometry((w - big) / 2, y, big, big);
    y += big + 40;
    const int rowWidth = qMin(w - 40, 360);
    const int x = (w - rowWidth) / 2;
    m_BtnShine->setGeometry(x, y, 44, 44);
    // Takes what the row leaves over: 44 for the button plus a gap of 10 on the left, 51 for the
    // switch plus a gap of 10 on the right.
    m_LabelShine->setGeometry(x + 54, y, rowWidth - 54 - 61, 44);
    m_Switch->setGeometry(x + rowWidth - 51, y + 6, 51, 31);
    y += 60;
    m_Slider->setGeometry(x, y, rowWidth - 70, 30);
    m_LabelFreq->setGeometry(x + rowWidth - 60, y, 60, 30);
}

void LightViewController::viewDidAppear(bool animated)
{
    CBaseViewControllerForAdShow::viewDidAppear(animated);
    judgeDriviceAndNotify();
}

bool LightViewController::judgeDriviceAndNotify()
{
    const bool has = CLightOperation::checkHaveLight();
    if (!has)
        CMBProgressHUD::showHudAutoHideWithText(lightText("noLight"));
    return has;
}

void LightViewController::setOnOffImage(const QString& name)
{
    m_OnOffImage = name;
    m_BtnOnOff->setImage(CImageManager::getOrCreatePubImage(name, true));
}

void LightViewController::setShineImage(const QString& name)
{
    m_ShineImage = name;
    m_BtnShine->setImage(CImageManager::getOrCreatePubImage(name, true));
}

// Opens the torch whatever the flag says; the flag only decides whether the large button's image
// follows. Keep openLight first in the condition, since blinking passes false and would otherwise
// never reach the torch.
void LightViewController::turnOnLed(bool flag)
{
    if (CLightOperation::openLight() && flag)
        setOnOffImage(QStringLiteral("lightimage/BtnOn.png"));
}

void LightViewController::turnOffLed(bool flag)
{
    if (CLightOperation::closeLight() && flag)
        setOnOffImage(QStringLiteral("lightimage/BtnOff.png"));
}

void LightViewController::onBtnOnOff()
{
    // While blinking, this button ends the blinking instead of toggling the light. isLightOn was
    // set to true when blinking began, so the torch is left steadily lit and a second press turns
    // it off.
    if (isShineOn) {
        onBtnShine();
        return;
    }
    isLightOn = !isLightOn;
    if (isLightOn)
        turnOnLed(true);
    else
        turnOffLed(true);
}

void LightViewController::onSwitch()
{
    if (!judgeDriviceAndNotify()) {
        // The click has already moved the switch, so it is put back to the state that still holds.
        m_Switch->setOn(enableShine);
        return;
    }
    enableShine = m_Switch->isChecked();
    startOrStopSlide();
}

void LightViewController::onBtnShine()
{
    if (!judgeDriviceAndNotify())
        return;
    enableShine = !enableShine;
    // Keeps the switch in step when the change came from a button.
    m_Switch->setOn(enableShine);
    startOrStopSlide();
}

// Applies enableShine after onSwitch or onBtnShine has changed it. Both ways begin by restoring
// the steady state, then SliderProgressUp starts the timer if blinking is wanted.
void LightViewController::startOrStopSlide()
{
    if (enableShine) {
        isShineOn = true;
        isLightOn = true;
        turnOnLed(true);
    } else {
        if (isLightOn)
            turnOnLed(true);
        else
            turnOffLed(true);
        isShineOn = false;
    }
    setShineImage(enableShine ? QStringLiteral("lightimage/BtnOnSmall.png")
                              : QStringLiteral("lightimage/BtnOffSmall.png"));
    SliderProgressUp();
}

void LightViewController::SliderProgressChanged()
{
    const double value = m_Slider->value() / 1000.0;
    // Maps 0..1000 to 1..10 Hz: 0 gives 1, 500 gives 50 * 9 / 100 + 1 = 5.5, cut to 5, and 1000
    // gives 10. During a drag only the rate and the label change; a running timer keeps its
    // interval until the slider is released.
    shineFreq = int(int(value * 100) * 9 / 100.0 + 1);
    m_LabelFreq->setText(QStringLiteral("%1hz").arg(shineFreq));
}

void LightViewController::SliderProgressUp()
{
    if (!judgeDriviceAndNotify() || !enableShine)
        return;
    // startTimer does nothing while a timer exists, so the old one must go first for the new
    // interval to apply.
    stopTimer();
    startTimer();
}

void LightViewController::startTimer()
{
    if (m_Timer)
        return;
    m_Timer = new QTimer(this);
    // The rate counts ticks per second: 5 gives 200 ms and 3 gives 333 ms. shineFreq must not be
    // zero here, and the slider's mapping keeps it at 1 or more.
    m_Timer->setInterval(qRound(1000.0 / shineFreq));
    connect(m_Timer, &QTimer::timeout, this, &LightViewController::onTimerShine);
    m_Timer->start();
}

void LightViewController::stopTimer()
{
    if (m_Timer) {
        m_Timer->stop();
        // m_Timer is a QPointer, so the deletion also sets it to null. That lets startTimer create
        // a new timer and makes a repeated stopTimer harmless.
        delete m_Timer;
    }
}

void LightViewController::onTimerShine()
{
    // Switching blinking off leaves the timer running, so its later ticks must not touch the
    // torch.
    if (!enableShine)
        return;
    int& counter = lightShineCounter();
    // Even counts turn the torch off and odd ones on, so the very first tick darkens the torch
    // that startOrStopSlide has just lit.
    if (counter % 2 == 1)
        turnOnLed(false);
    else
        turnOffLed(false);
    ++counter;
}

void LightViewController::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    // The timer goes before the torch is turned off; a later tick could otherwise light it again.
    stopTimer();
    turnOffLed(true);
}
