/*
 * Builds the clock from four stacked child widgets and turns a time of day into three hand angles.
 * Resizing gives every child the clock's full rectangle, so the hands share one centre. Both doIt
 * overloads end in setAngle, which repaints the hand.
 */
#include "tools/DDClockView.h"

#include "tools/DDDialView.h"
#include "tools/DDNeedleView.h"

#include <QDateTime>
#include <QTimer>

DDClockView::DDClockView(QWidget* parent) : QWidget(parent)
{
    initData();
}

void DDClockView::initData()
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Sibling widgets stack in creation order, so the dial must come first and the second hand
    // last.
    m_Dial = new DDDialView(this);
    m_Dial->setObjectName(QStringLiteral("viewOfDial"));
    m_Hour = new DDNeedleHourView(this);
    m_Hour->setObjectName(QStringLiteral("viewOfHourNeedle"));
    m_Minute = new DDNeedleMinuteView(this);
    m_Minute->setObjectName(QStringLiteral("viewOfMinuteNeedle"));
    m_Second = new DDNeedleSecondView(this);
    m_Second->setObjectName(QStringLiteral("viewOfSecondNeedle"));
    for (QWidget* part : {static_cast<QWidget*>(m_Dial), static_cast<QWidget*>(m_Hour),
                          static_cast<QWidget*>(m_Minute), static_cast<QWidget*>(m_Second)})
        part->setGeometry(rect());
}

void DDClockView::resizeEvent(QResizeEvent*)
{
    for (QWidget* part : {static_cast<QWidget*>(m_Dial), static_cast<QWidget*>(m_Hour),
                          static_cast<QWidget*>(m_Minute), static_cast<QWidget*>(m_Second)})
        part->setGeometry(rect());
}

void DDClockView::doIt()
{
    // The hour, minute and second of now on the Gregorian calendar.
    const QDateTime now = QDateTime::currentDateTime();
    doIt(now.time());
}

void DDClockView::doIt(const QTime& time)
{
    // At 15:30:30, s is 30, m is 30.5 and h is 3, giving 180, 183 and 105.25 degrees; the minute
    // and hour hands creep between marks.
    const float s = float(time.second());
    const float m = float(time.minute()) + s / 60.0f;
    const float h = float(time.hour() % 12);
    m_Second->setAngle(s * 6.0f);
    m_Minute->setAngle(m * 6.0f);
    m_Hour->setAngle(h * 30.0f + m / 60.0f * 30.0f);
}

void DDClockView::startTimer()
{
    // A repeated call restarts the same timer without connecting it twice.
    if (!m_Timer) {
        m_Timer = new QTimer(this);
        connect(m_Timer, &QTimer::timeout, this, [this] { doIt(); });
    }
    m_Timer->start(1000);
}
