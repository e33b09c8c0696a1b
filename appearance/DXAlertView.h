#pragma once
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace platform {
class Button;
class Label;
}

// The app's own alert card: a white card with a title, a wrapped message,
// one or two buttons and a close control over a dimmed screen. It drops in
// from above with a slight tilt and falls out below when dismissed. The right
// button can count down whole seconds and dismiss the card at zero.
//
// Ownership: until show() the creator owns the card; once shown it lives in
// the topmost screen's view and deletes itself after it has been removed.
class DXAlertView : public QWidget {
    Q_OBJECT
public:
    using Block = std::function<void()>;

    // What drives the countdown: a repeating tick every `ms`. Tests install
    // their own through setTickerFactoryForTesting.
    class Ticker {
    public:
        virtual ~Ticker() = default;
        virtual void start(int ms, std::function<void()> tick) = 0;
        virtual void stop() = 0;
    };
    using TickerFactory = std::function<std::unique_ptr<Ticker>()>;
    static void setTickerFactoryForTesting(TickerFactory factory);

    static constexpr int kWidth = 280;

    explicit DXAlertView(QWidget* parent = nullptr); // a plain view without content
    DXAlertView(const QString& title, const QString& contentText, const QString& leftButtonTitle,
                const QString& rightButtonTitle);
    DXAlertView(const QString& title, const QString& contentText, const QString& leftButtonTitle,
                const QString& rightButtonTitle, bool isAnimation, int waitTime);
    ~DXAlertView() override;

    void doInitWithTitle(const QString& title, const QString& contentText, const QString& leftButtonTitle,
                         const QString& rightButtonTitle);

    void startTimer();
    void closeTimer();
    void onTimer();

    void show();
    void dismissAlert();
    void tapGestureClick();
    void leftBtnClicked();
    void rightBtnClicked();
    // The exit: the dimming view goes, the card falls out (or goes at once).
    void removeFromSuperview();
    // The screen the card is shown over: the key window's topmost presented one.
    static QWidget* appRootView();

    Block leftBlock;
    Block rightBlock;
    Block dismissBlock;

    platform::Label* alertTitleLabel() const { return m_AlertTitleLabel; }
    platform::Label* alertContentLabel() const { return m_AlertContentLabel; }
    platform::Button* leftBtn() const { return m_LeftBtn; }
    platform::Button* rightBtn() const { return m_RightBtn; }
    platform::Button* closeBtn() const { return m_CloseBtn; }
    QWidget* backImageView() const { return m_BackImageView; }
    QString rightButtonTitle() const { return m_RightButtonTitle; }
    int waitTime() const { return m_WaitTime; }
    int maxHeight() const { return m_MaxHeight; }
    bool isAnimation() const { return m_IsAnimation; }
    bool timerRunning() const { return bool(m_Timer); }
    // The card's tilt in radians (0 at rest; set while it drops in or falls out).
    double rotation() const { return m_Rotation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Stage;
    void entrance(QWidget* host);
    void leaveByButton(bool left, Block block);
    void animateTilted(const QRect& from, const QRect& to, double fromAngle, double toAngle, bool easeIn,
                       std::function<void()> done);

    bool m_LeftLeave = false;
    bool m_IsAnimation = true;
    bool m_Dismissed = false;
    std::unique_ptr<Ticker> m_Timer;
    int m_WaitTime = 0;
    int m_MaxHeight = 0;
    double m_Rotation = 0;
    QRect m_MovingFrame; // where the card's picture is while it moves
    platform::Label* m_AlertTitleLabel = nullptr;
    platform::Label* m_AlertContentLabel = nullptr;
    platform::Button* m_LeftBtn = nullptr;
    platform::Button* m_RightBtn = nullptr;
    platform::Button* m_CloseBtn = nullptr;
    QPointer<QWidget> m_BackImageView;
    QPointer<QWidget> m_Stage;
    QString m_RightButtonTitle;
};
