#pragma once
#include <QColor>
#include <QPainter>
#include <QWidget>

namespace platform {

// The dimmed full-screen backdrop under an alert or a sheet.
class DimmingView : public QWidget {
public:
    explicit DimmingView(int alpha = 90, QWidget* parent = nullptr) : QWidget(parent), m_Alpha(alpha) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, m_Alpha));
    }

private:
    int m_Alpha;
};

} // namespace platform
