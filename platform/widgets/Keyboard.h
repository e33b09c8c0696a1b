#pragma once
#include <QString>

namespace platform {

// The keyboard notifications. The desktop has no on-screen keyboard; the
// dock that shows an input accessory view in its place posts them, so that
// screens that make room for a keyboard make room for the docked view.
// userInfo: kFrameEndKey (QRect in main-window coordinates, the area the
// docked view covers; empty at the bottom edge when it covers nothing),
// kAnimationDurationKey (double, seconds), kAnimationCurveKey (int).
namespace Keyboard {
inline const QString kWillShowNotification = QStringLiteral("UIKeyboardWillShowNotification");
inline const QString kWillHideNotification = QStringLiteral("UIKeyboardWillHideNotification");
inline const QString kFrameEndKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
inline const QString kAnimationDurationKey = QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");
inline const QString kAnimationCurveKey = QStringLiteral("UIKeyboardAnimationCurveUserInfoKey");
} // namespace Keyboard

} // namespace platform
