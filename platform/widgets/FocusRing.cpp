/*
 * Remembers whether the keyboard or the mouse was last used to move about, and paints a focus ring
 * on request. An application-wide event filter keeps this in one flag, which navigation keys set
 * and mouse presses or mouse focus clear. Until install has run with an application object the
 * flag stays false, so shows is false for every widget.
 */
#include "platform/widgets/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace platform {

namespace {

std::function<QColor()>& provider()
{
    static std::function<QColor()> p;
    return p;
}

bool g_keyboard = false;

void repaintFocused()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return;
    w->update();
    // A scroll area's content is painted on its viewport, a widget of its own, so that is updated
    // too.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->update();
}

class FocusWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Qt also gives the Tab reason when it moves the focus off a
            // widget that goes away: only the keys themselves count.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                g_keyboard = false;
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Up and Down count although they may move only a row and no focus. The filter sees
            // the key before the widget does, so the repaint goes to the widget focused at that
            // moment.
            if (!g_keyboard
                && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down)) {
                g_keyboard = true;
                repaintFocused();
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (g_keyboard) {
                g_keyboard = false;
                repaintFocused();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FocusRing::setColorProvider(std::function<QColor()> p)
{
    provider() = std::move(p);
}

QColor FocusRing::color()
{
    // A provider that returns an invalid colour gets the same blue as no provider.
    const QColor c = provider() ? provider()() : QColor();
    return c.isValid() ? c : QColor(0, 95, 204);
}

bool FocusRing::byKeyboard()
{
    return g_keyboard;
}

bool FocusRing::shows(const QWidget* widget)
{
    return g_keyboard && widget && widget->hasFocus();
}

void FocusRing::paint(QPainter& painter, const QRectF& area, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(), kWidth));
    // A stroke lies half on each side of its path, so insetting by 1 keeps the 2 wide ring inside
    // the area.
    const qreal half = kWidth / 2;
    painter.drawRoundedRect(area.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

void FocusRing::install()
{
    static FocusWatch* watch = nullptr;
    // Without an application nothing is remembered, so a later call can still install the filter.
    if (watch || !qApp)
        return;
    watch = new FocusWatch(qApp);
    qApp->installEventFilter(watch);
}

} // namespace platform
