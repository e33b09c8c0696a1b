#pragma once
#include <QAbstractButton>
#include <QColor>

#include "platform/widgets/Tint.h"

namespace platform {

// An on/off switch: a rounded track, filled with the on tint while on, and a
// white knob at the end of its state. A click flips it (toggled).
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    // Its own on tint, else the application's.
    QColor onTintColor() const { return m_OnTint.isValid() ? m_OnTint : Tint::switchOn(); }
    void setOnTintColor(const QColor& color);
    // Sets the state without the toggled signal.
    void setOn(bool on);
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_OnTint;
};

} // namespace platform
