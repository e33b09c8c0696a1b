/*
 * Keeps one screen-sized widget, made on first use, that accepts mouse events so that Qt does not
 * pass them on to a parent. The guarded pointer turns null on deletion, so the next getTopView
 * builds a new one.
 */
#include "appearance/CTopView.h"

#include "platform/core/Device.h"

#include <QMouseEvent>
#include <QPointer>

namespace {
QPointer<CTopView>& instance()
{
    static QPointer<CTopView> view;
    return view;
}
} // namespace

CTopView::CTopView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CTopView"));
    setAttribute(Qt::WA_NoSystemBackground);
    resize(platform::Device::screenSize());
}

CTopView* CTopView::getTopView()
{
    if (!instance())
        instance() = new CTopView;
    return instance();
}

void CTopView::cleartopView()
{
    // Deleting null does nothing, so a second call is harmless.
    delete instance().data();
}

void CTopView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CTopView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CTopView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
