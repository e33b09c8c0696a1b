#pragma once
#include "platform/ViewController.h"

#include <QPointer>

namespace platform {
class Label;
}

// A one-line notice in a 20-point strip at the top of the window, above
// every screen. The timed notice hides 3 s after the last notify; the
// persistent one stays until hideNotifyAlways.
class CNotifyController : public platform::ViewController {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;
    static constexpr int kShowMs = 3000;
    // How long the timed notice stays (3 s; tests shorten it).
    static int showMs();
    static void setShowMs(int ms);

    static CNotifyController* createNotifyController();
    static CNotifyController* getNotifyController();
    static CNotifyController* getNotifyAlwaysController();
    // Whether the persistent notice exists (made on first notifyAlways).
    static bool hasNotifyAlwaysController();
    static void notify(const QString& text);
    static void notifyAlways(const QString& text);
    static void hideNotifyAlways();
    static void changeRotationForNotifyController(CNotifyController* controller);
    static void changeRotationForNotifyController();

    explicit CNotifyController(const QString& nibName = QStringLiteral("CNotifyController"));
    ~CNotifyController() override;

    bool prefersStatusBarHidden() override;
    void loadView() override;
    void viewDidLoad() override;
    void endTimer();
    void showViewWindow();
    void startTimer();
    void changeLabelBackAndTextColor();

    platform::Label* m_NotifyLabel() const { return m_Label; }
    // The strip in the window (the notice's own window on the phone).
    QWidget* notifyWindow() const { return m_Window; }
    bool isShowing() const;

private:
    platform::Label* m_Label = nullptr;
    QPointer<QWidget> m_Window;
};
