#pragma once
#include "platform/widgets/Button.h"

#include <QPointer>

#include <QVariantAnimation>

// A button with a border in the skin's colour that slowly fades out, over
// and over (3 seconds a round).
class CRotationImageButton : public platform::Button {
    Q_OBJECT
public:
    explicit CRotationImageButton(QWidget* parent = nullptr);
    explicit CRotationImageButton(const QRect& frame, QWidget* parent = nullptr);
    void doInit();
    // The running fade ("alphaAnimation"), and the border's opacity now.
    QVariantAnimation* alphaAnimation() const { return m_Fade; }
    qreal borderOpacity() const { return m_Opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QVariantAnimation> m_Fade;
    qreal m_Opacity = 1;
};
