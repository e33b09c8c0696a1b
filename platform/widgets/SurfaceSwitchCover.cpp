#include "platform/widgets/SurfaceSwitchCover.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

namespace platform {

void SurfaceSwitchCover::coverDuringSwitch(QWidget* window)
{
    // Only X11 unmaps the window while it is made anew.
    static bool done = false;
    if (done || !window || !window->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    done = true;
    new SurfaceSwitchCover(window, window->grab());
}

SurfaceSwitchCover::SurfaceSwitchCover(QWidget* window, const QPixmap& picture)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_Window(window), m_Picture(picture)
{
    setObjectName(QStringLiteral("surfaceSwitchCover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    window->installEventFilter(this);
    show();
    // Drawn now: the switch comes within this turn of the loop.
    repaint();
    QTimer::singleShot(kGiveUpMs, this, &SurfaceSwitchCover::finish);
}

void SurfaceSwitchCover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_Picture);
}

bool SurfaceSwitchCover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Window) {
        if (event->type() == QEvent::WinIdChange) {
            m_Remade = true;
            m_DrawnSince = 0;
        } else if (m_Remade && event->type() == QEvent::UpdateRequest) {
            // The new window's first pictures take a few turns to reach the
            // screen: the cover goes after the second one.
            if (++m_DrawnSince >= 2)
                QTimer::singleShot(0, this, &SurfaceSwitchCover::finish);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SurfaceSwitchCover::finish()
{
    if (m_Window)
        m_Window->removeEventFilter(this);
    close();
}

} // namespace platform
