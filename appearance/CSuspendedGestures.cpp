/*
 * Detaches gesture recognizers and stores each with the view it came from, so that restore() can
 * attach them again. Both are held by QPointer, so either may be deleted in between.
 */
#include "appearance/CSuspendedGestures.h"

#include "platform/widgets/GestureRecognizer.h"

void CSuspendedGestures::suspend(QWidget* view, bool withAncestors)
{
    // An earlier set goes back first, so the list holds only what this call takes.
    restore();
    for (QWidget* v = view; v; v = withAncestors ? v->parentWidget() : nullptr) {
        for (platform::GestureRecognizer* g : platform::GestureRecognizer::recognizers(v)) {
            m_Gestures.append({QPointer<platform::GestureRecognizer>(g), QPointer<QWidget>(v)});
            g->removeFromView();
        }
    }
}

void CSuspendedGestures::restore()
{
    for (auto& [g, from] : m_Gestures) {
        if (g && from)
            g->addToView(from);
    }
    m_Gestures.clear();
}

bool CSuspendedGestures::isEmpty() const
{
    // Goes through list(), so entries whose recognizer has been deleted do not count.
    return list().isEmpty();
}

QList<platform::GestureRecognizer*> CSuspendedGestures::list() const
{
    QList<platform::GestureRecognizer*> out;
    for (const auto& entry : m_Gestures) {
        if (entry.first)
            out << entry.first.data();
    }
    return out;
}
