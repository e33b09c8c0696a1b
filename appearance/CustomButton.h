#pragma once
#include "platform/widgets/Button.h"

#include <functional>

namespace platform {
class Label;
}

// A key drawn by itself: a glossy rounded body in a colour given as hue,
// saturation and brightness, with a white bold label (or the backspace or
// tab picture). Its action runs when pressed, or for a key that acts on
// release (Tab) when let go.
class CustomButton : public platform::Button {
    Q_OBJECT
public:
    using Invocation = std::function<void(CustomButton*)>;

    // From a layout: hue 0.6, saturation 0.6, brightness 1.0.
    explicit CustomButton(QWidget* parent = nullptr);
    CustomButton(const QString& text, Invocation action, double hue, double saturation, double brightness,
                 QWidget* parent = nullptr);
    // Hue, saturation and brightness 0.
    CustomButton(const QString& text, Invocation action, QWidget* parent = nullptr);

    void setLabelWithText(const QString& text, qreal andSize, qreal andVerticalShift);
    platform::Label* label() const { return m_Label; }
    bool toggled() const { return m_Toggled; }
    void setToggled(bool on);
    bool selectednext() const { return m_SelectedNext; }
    void setSelectednext(bool on);
    bool actsOnRelease() const { return m_Pause; }
    int buttonStyle() const { return m_ButtonStyle; }
    void setButtonStyle(int style) { m_ButtonStyle = style; }
    // The body's colour at the top (darker while selectednext).
    QColor keyColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUpText(const QString& text);

    bool m_SelectedNext = false;
    bool m_Toggled = false;
    bool m_Pause = false;
    Invocation m_Invocation;
    platform::Label* m_Label = nullptr;
    int m_ButtonStyle = 0;
    double m_Hue = 0.6;
    double m_Saturation = 0.6;
    double m_Brightness = 1.0;
};
