#pragma once
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

namespace platform {
class GestureRecognizer;
}

// The gesture recognizers taken off a view while a touch on a widget above
// it runs, so that the touch does not also close the screen or switch tabs;
// put back when the touch is over.
class CSuspendedGestures {
public:
    // Takes every recognizer off the view, and with withAncestors off the
    // views it sits in too (restoring any taken before).
    void suspend(QWidget* view, bool withAncestors = false);
    // Puts them back on the views they came from and forgets them.
    void restore();
    bool isEmpty() const;
    QList<platform::GestureRecognizer*> list() const;

private:
    QList<QPair<QPointer<platform::GestureRecognizer>, QPointer<QWidget>>> m_Gestures;
};
