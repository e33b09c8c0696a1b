#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

#include <QWidget>

// The input accessory view of a single-line input on the desktop: shown
// docked at the bottom edge of the input's window (where the top edge of a
// phone's keyboard would be), on top of a tab bar that stands there, while
// the input has the keyboard, hidden otherwise. Showing and hiding post the keyboard notifications
// (platform/widgets/Keyboard.h) with the area the view covers.
class CInputAccessoryDock : public QObject {
    Q_OBJECT
public:
    // Makes the view the input's accessory view (the input owns it; an
    // earlier one is deleted). Null removes it.
    static void setInputAccessoryView(QWidget* input, QWidget* view);
    static QWidget* inputAccessoryView(const QWidget* input);
    // Posts the keyboard notification: shown with the covered rectangle in
    // main-window coordinates, or hidden.
    static void postKeyboardChange(bool shown, const QRect& covered);
    // How much of the bottom of the view the keyboard notification's
    // covered area hides (0 when it hides nothing of it).
    static int coveredHeight(const QVariantMap& userInfo, const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CInputAccessoryDock(QWidget* input);
    ~CInputAccessoryDock() override;
    void dock();
    void undock();
    void place();

    QWidget* const m_Input;
    QPointer<QWidget> m_View;
    QPointer<QWidget> m_Window;
    bool m_Shown = false;
};
