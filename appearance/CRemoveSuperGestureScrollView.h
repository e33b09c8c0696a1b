#pragma once
#include "appearance/CSuspendedGestures.h"

#include <QScrollArea>

namespace platform {
class GestureRecognizer;
}

// A scroll view (the image tools' scrolling tool rows) that takes the
// gestures off the view below while it is touched.
class CRemoveSuperGestureScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit CRemoveSuperGestureScrollView(QWidget* parent = nullptr);
    void copyAndRemoveSuperViewGesture();
    void clearAndAddSuperViewGesture();
    QList<platform::GestureRecognizer*> m_SuperViewGestures() const { return m_Gestures.list(); }

protected:
    // Touches anywhere in the row, also on its buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSuspendedGestures m_Gestures;
};
