#pragma once
#include <QList>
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
    // Takes every recognizer off the view (restoring any taken before).
    void suspend(QWidget* view);
    // Puts them back on the view they came from and forgets them.
    void restore();
    bool isEmpty() const;
    QList<platform::GestureRecognizer*> list() const;

private:
    QList<QPointer<platform::GestureRecognizer>> m_Gestures;
    QPointer<QWidget> m_From;
};
