#include "appearance/CSuspendedGestures.h"

#include "platform/GestureRecognizer.h"

void CSuspendedGestures::suspend(QWidget* view)
{
    restore();
    m_From = view;
    if (!view)
        return;
    for (platform::GestureRecognizer* g : platform::GestureRecognizer::recognizers(view)) {
        m_Gestures << QPointer<platform::GestureRecognizer>(g);
        g->removeFromView();
    }
}

void CSuspendedGestures::restore()
{
    for (auto& g : m_Gestures) {
        if (g && m_From)
            g->addToView(m_From);
    }
    m_Gestures.clear();
}

bool CSuspendedGestures::isEmpty() const
{
    return list().isEmpty();
}

QList<platform::GestureRecognizer*> CSuspendedGestures::list() const
{
    QList<platform::GestureRecognizer*> out;
    for (const auto& g : m_Gestures) {
        if (g)
            out << g.data();
    }
    return out;
}
