/*
 * Paints a thin gradient bar and lets a looping animation move it down an area and up again.
 * sweep() starts afresh, setArea() gives new limits to a running animation, and stop() ends it and
 * hides the bar. The animation deletes itself when stopped, which sets the QPointer m_Animation
 * back to null.
 */
#include "media/screens/CScanSweepLine.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

CScanSweepLine::CScanSweepLine(const QColor& color, QWidget* parent) : QWidget(parent), m_Color(color)
{
    hide();
}

void CScanSweepLine::sweep(const QRect& area)
{
    stop();
    if (area.isEmpty())
        return;
    setArea(area);
    show();
    raise();
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(3000);
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& y) { move(m_Area.x(), y.toInt()); });
    m_Animation = animation;
    // The first call only placed the bar; the limits can be set now that m_Animation is known. An
    // area at y 50 with height 200 gives 50, 250, 50.
    setArea(area);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CScanSweepLine::setArea(const QRect& area)
{
    m_Area = area;
    // A visible bar keeps its own y, so a new layout does not throw it back to the top.
    setGeometry(area.x(), isVisible() ? y() : area.y(), area.width(), 3);
    if (m_Animation) {
        m_Animation->setKeyValueAt(0, area.y());
        m_Animation->setKeyValueAt(0.5, area.y() + area.height());
        m_Animation->setKeyValueAt(1, area.y());
    }
}

void CScanSweepLine::stop()
{
    if (m_Animation)
        m_Animation->stop();
    hide();
}

bool CScanSweepLine::isSweeping() const
{
    return m_Animation && m_Animation->state() == QAbstractAnimation::Running;
}

void CScanSweepLine::paintEvent(QPaintEvent*)
{
    QColor c = m_Color;
    QLinearGradient gradient(0, 0, width(), 0);
    c.setAlphaF(0.1);
    gradient.setColorAt(0, c);
    c.setAlphaF(0.8);
    gradient.setColorAt(0.5, c);
    c.setAlphaF(0.1);
    gradient.setColorAt(1, c);
    QPainter(this).fillRect(rect(), gradient);
}
