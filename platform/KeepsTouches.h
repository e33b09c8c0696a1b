#pragma once
#include <QWidget>

namespace platform {

// A view whose drags are its own (a slider, a colour wheel): the gesture
// recognizers of the views around it never see a touch that starts in it.
inline constexpr char kKeepsTouchesProperty[] = "platformKeepsTouches";

inline void setKeepsTouches(QWidget* view, bool on = true)
{
    view->setProperty(kKeepsTouchesProperty, on);
}

inline bool keepsTouches(const QWidget* view)
{
    return view && view->property(kKeepsTouchesProperty).toBool();
}

} // namespace platform
