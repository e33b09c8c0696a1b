#pragma once
#include <QApplication>

class QWidget;

namespace platform {

// The Qt application the app and its tests run under. It knows whether the
// main thread is answering the user right now (a key, a click or a touch
// being delivered, with everything it calls at once), so that what the app
// raises by itself can be told from what the user asked for.
class GuiApplication : public QApplication {
    Q_OBJECT
public:
    GuiApplication(int& argc, char** argv);
    ~GuiApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Whether a user's input is being delivered on this thread now. A timer,
    // a queued call or a socket that fires meanwhile (in an event loop the
    // input opened) is not the user's. False under another application
    // object: then everything counts as raised by the app.
    static bool isAnsweringInput();
    // Whether the widget takes typed text (an editable field or text view).
    static bool takesTyping(const QWidget* widget);

private:
    int m_InputDepth = 0;
};

} // namespace platform
