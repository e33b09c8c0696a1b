#include "appearance/CTouchNoGesImageView.h"

#include "platform/GestureRecognizer.h"

#include <QMouseEvent>

CTouchNoGesImageView::CTouchNoGesImageView(QWidget* parent) : platform::ImageView(parent)
{
    setUserInteractionEnabled(true);
}

void CTouchNoGesImageView::copyAndRemoveSuperViewGesture()
{
    m_From = parentWidget();
    m_Gestures.clear();
    if (!m_From)
        return;
    for (platform::GestureRecognizer* g : platform::GestureRecognizer::recognizers(m_From)) {
        m_Gestures << QPointer<platform::GestureRecognizer>(g);
        g->removeFromView();
    }
}

void CTouchNoGesImageView::clearAndAddSuperViewGesture()
{
    for (auto& g : m_Gestures) {
        if (g && m_From)
            g->addToView(m_From);
    }
    m_Gestures.clear();
}

QList<platform::GestureRecognizer*> CTouchNoGesImageView::m_SuperViewGestures() const
{
    QList<platform::GestureRecognizer*> out;
    for (const auto& g : m_Gestures) {
        if (g)
            out << g.data();
    }
    return out;
}

void CTouchNoGesImageView::mousePressEvent(QMouseEvent* event)
{
    platform::ImageView::mousePressEvent(event);
    copyAndRemoveSuperViewGesture();
    event->accept();
}

void CTouchNoGesImageView::mouseReleaseEvent(QMouseEvent* event)
{
    platform::ImageView::mouseReleaseEvent(event);
    clearAndAddSuperViewGesture();
}
