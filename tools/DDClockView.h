#pragma once
#include <QTime>
#include <QWidget>

class DDDialView;
class DDNeedleView;
class QTimer;

// The analogue clock: the dial and the hour, minute and second hands
// (second on top), each as large as the clock.
class DDClockView : public QWidget {
    Q_OBJECT
public:
    explicit DDClockView(QWidget* parent = nullptr);

    // Sets the hands to the time now, or to the given time.
    void doIt();
    void doIt(const QTime& time);
    // A one-second timer calling doIt (the clock page ticks it itself).
    void startTimer();
    void endTimer() {}

    DDDialView* viewOfDial() const { return m_Dial; }
    DDNeedleView* viewOfHourNeedle() const { return m_Hour; }
    DDNeedleView* viewOfMinuteNeedle() const { return m_Minute; }
    DDNeedleView* viewOfSecondNeedle() const { return m_Second; }
    QTimer* timer() const { return m_Timer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initData();

    DDDialView* m_Dial = nullptr;
    DDNeedleView* m_Hour = nullptr;
    DDNeedleView* m_Minute = nullptr;
    DDNeedleView* m_Second = nullptr;
    QTimer* m_Timer = nullptr;
};
