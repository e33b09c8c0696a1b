#pragma once
#include <QPixmap>
#include <QPointer>
#include <QWidget>

// The first web view turns the main window's drawing over to OpenGL, and the
// window is made anew for it: on X11 it is unmapped and shows black until it
// is drawn again (over half a second). Made GL-backed from the start instead,
// every launch would pay for the GL driver and context. This cover keeps the
// window's last picture on screen, in a window of its own above it, from
// just before the switch until the new window has drawn itself.
namespace platform {

class SurfaceSwitchCover : public QWidget {
    Q_OBJECT
public:
    // Covers the window until it has been made anew and drawn (or until
    // kGiveUpMs, when no switch comes). Once per process: only the first
    // web view makes the window anew.
    static void coverDuringSwitch(QWidget* window);
    static constexpr int kGiveUpMs = 4000;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SurfaceSwitchCover(QWidget* window, const QPixmap& picture);
    void finish();

    QPointer<QWidget> m_Window;
    QPixmap m_Picture;
    bool m_Remade = false;
    int m_DrawnSince = 0;
};

} // namespace platform
