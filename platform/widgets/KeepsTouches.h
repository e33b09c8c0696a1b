#pragma once
#include <QAbstractSlider>
#include <QWidget>

namespace platform {

// A view whose drags are its own (a slider, a colour wheel, a canvas): the gesture
// recognizers of the views around it never see a touch that starts in it.
inline constexpr char kKeepsTouchesProperty[] = "platformKeepsTouches";

inline void setKeepsTouches(QWidget* view, bool on = true)
{
    view->setProperty(kKeepsTouchesProperty, on);
}

// Sliders keep theirs unless told otherwise.
inline bool keepsTouches(const QWidget* view)
{
    if (!view)
        return false;
    const QVariant kept = view->property(kKeepsTouchesProperty);
    return kept.isValid() ? kept.toBool() : qobject_cast<const QAbstractSlider*>(view) != nullptr;
}

} // namespace platform
