#pragma once
#include "foundation/shell/CBaseViewControllerForAdShow.h"

#include <QPointer>

class QSlider;
class QTimer;
namespace platform {
class Button;
class Label;
class Switch;
}

// The torch page: a large on/off button, and blinking at 1 to 10 Hz. The
// torch lights when the page opens and goes off when it closes; without a
// torch the page says so.
class LightViewController : public CBaseViewControllerForAdShow {
    Q_OBJECT
public:
    static LightViewController* createLightViewController();
    explicit LightViewController(const QString& nibName = QStringLiteral("LightViewController"),
                                 QObject* parent = nullptr);
    ~LightViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void gotoBackDoSomething() override;

    // Whether there is a torch; the "noLight" notice when there is none.
    bool judgeDriviceAndNotify();
    void turnOnLed(bool flag);
    void turnOffLed(bool flag);
    void onBtnOnOff();
    void onSwitch();
    void onBtnShine();
    void startOrStopSlide();
    void SliderProgressChanged();
    void SliderProgressUp();
    void startTimer();
    void stopTimer();
    void onTimerShine();

    qint32 shineFreq = 1;
    bool enableShine = false;
    bool isShineOn = false;
    bool isLightOn = false;
    QTimer* timerShine() const { return m_Timer; }
    platform::Button* btnOnOff() const { return m_BtnOnOff; }
    platform::Button* btnShine() const { return m_BtnShine; }
    platform::Label* labelFreq() const { return m_LabelFreq; }
    QSlider* sliderFreq() const { return m_Slider; }
    platform::Switch* switchShine() const { return m_Switch; }
    // The image names the two buttons show now.
    QString onOffImageName() const { return m_OnOffImage; }
    QString shineImageName() const { return m_ShineImage; }

private:
    void setOnOffImage(const QString& name);
    void setShineImage(const QString& name);

    platform::Button* m_BtnOnOff = nullptr;
    platform::Button* m_BtnShine = nullptr;
    platform::Label* m_LabelFreq = nullptr;
    platform::Label* m_LabelShine = nullptr;
    QSlider* m_Slider = nullptr;
    platform::Switch* m_Switch = nullptr;
    QPointer<QTimer> m_Timer;
    QString m_OnOffImage;
    QString m_ShineImage;
};
