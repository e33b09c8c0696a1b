#pragma once
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QVariantAnimation;

// The scanners' sweep line: 3 points high, a colour fading out to both
// ends (alpha 0.1, 0.8, 0.1), moving from an area's top to its bottom and
// back every 3 s while it sweeps.
class CScanSweepLine : public QWidget {
public:
    CScanSweepLine(const QColor& color, QWidget* parent);

    // Starts (again) over `area`, in the parent's coordinates.
    void sweep(const QRect& area);
    // Follows a moved or resized area without restarting.
    void setArea(const QRect& area);
    void stop();
    bool isSweeping() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_Color;
    QRect m_Area;
    QPointer<QVariantAnimation> m_Animation;
};
