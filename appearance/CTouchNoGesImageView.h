#pragma once
#include "appearance/CSuspendedGestures.h"
#include "platform/widgets/ImageView.h"

namespace platform {
class GestureRecognizer;
}

// An image view that switches off the gestures of the view below it while
// it is touched.
class CTouchNoGesImageView : public platform::ImageView {
    Q_OBJECT
public:
    explicit CTouchNoGesImageView(QWidget* parent = nullptr);
    void copyAndRemoveSuperViewGesture();
    void clearAndAddSuperViewGesture();
    QList<platform::GestureRecognizer*> m_SuperViewGestures() const { return m_Gestures.list(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CSuspendedGestures m_Gestures;
};
