#pragma once
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

namespace platform {
class Button;
}

// Where the HUD takes its level from.
class POVoiceHUDDelegate {
public:
    virtual ~POVoiceHUDDelegate() = default;
    // Average power in decibels.
    virtual float averagePowerForChannel() { return 0; }
};

// The recording overlay: a dark rounded square with the level wave, the
// elapsed time, pause/resume, cancel and finish. It covers its parent.
class POVoiceHUD : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMeterCount = 40;
    static constexpr double kTick = 0.05;

    explicit POVoiceHUD(QWidget* parentView);

    void startTimer();
    void stopTimer();
    bool isTimerRunning() const { return timer.isActive(); }
    // Ends the recording once, through the manager.
    void stopRecorderDoBase();
    void cancelled();
    void stopOrStart();
    void finish();
    // One tick of the meter timer.
    void updateMeters();
    void shiftSoundMeterLeft();
    void addSoundMeterItem(int level);

    int soundMeters[kMeterCount] = {};
    QRectF hudRect;
    double recordTimer = 0;
    QTimer timer;
    platform::Button* cancelButton = nullptr;
    platform::Button* finishButton = nullptr;
    platform::Button* stopButton = nullptr;
    bool m_IsStop = false;
    POVoiceHUDDelegate* delegate = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutButtons(bool atCreation);
    void showStopImage(bool recording);
};
