#pragma once
#include "platform/widgets/ViewController.h"

#include <QList>
#include <QPointer>
#include <QRect>

namespace platform {
class Label;
}

// A one-line notice in a small box above every screen, placed where it
// covers no control (buttons, fields, lists, bars) and moved when the screens
// under it change. The timed notice hides 3 s after the last notify; the
// persistent one stays until hideNotifyAlways.
class CNotifyController : public platform::ViewController {
    Q_OBJECT
public:
    // The least height of the box.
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

    // Where a box of the size goes in an area: centred across, as low as it
    // can be without touching an obstacle (with a small gap); where every
    // place touches one, the place that covers least. Where it cannot keep
    // clear of `lists` too (a page of one long list), it may lie over them:
    // a place that touches no obstacle wins over every place that does.
    static QRect placeNotice(const QSize& area, const QSize& notice, const QList<QRect>& obstacles,
                             const QList<QRect>& lists = {});
    // What a notice keeps clear of in a window, in its coordinates: the
    // controls other than lists with the visible texts (titles, labels), and
    // the lists. `skip` and what it holds are left out.
    static void obstaclesIn(const QWidget* window, const QList<const QWidget*>& skip, QList<QRect>& obstacles,
                            QList<QRect>& lists);
    // The visible controls of a window, in its coordinates.
    static QList<QRect> controlRects(const QWidget* window);

    explicit CNotifyController(const QString& nibName = QStringLiteral("CNotifyController"));
    ~CNotifyController() override;

    bool prefersStatusBarHidden() override;
    void loadView() override;
    void viewDidLoad() override;
    void endTimer();
    void showViewWindow();
    void startTimer();
    void changeLabelBackAndTextColor();
    // Sizes the box to its text and moves it clear of the controls.
    void placeInWindow();

    platform::Label* m_NotifyLabel() const { return m_Label; }
    // The strip in the window (the notice's own window on the phone).
    QWidget* notifyWindow() const { return m_Window; }
    bool isShowing() const;

private:
    // While the notice shows, the screens under it moving or changing move it.
    void followLayout(bool on);
    void layoutChanged(QWidget* changed);

    platform::Label* m_Label = nullptr;
    QPointer<QWidget> m_Window;
    QObject* m_Follower = nullptr;
    bool m_PlacePending = false;
};
