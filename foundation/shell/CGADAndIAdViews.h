#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class CAnimationViewController;
class QTimer;
class QWidget;
namespace platform {
class ImageView;
class Label;
}

// The app's own banner strip on a screen: the stored notice or one of the
// maker's other apps (from "appset.plist"), picked again every 5 seconds; a
// tap opens its address. With nothing to show the strip stays hidden.
class CGADAndIAdViews : public QObject {
    Q_OBJECT
public:
    // The notice of the settings (nothing stores one in the app itself).
    struct Notice {
        QString title;
        QString text;
        QString url;
        int linkType = 2; // 1: the pop-up web page, else outside the app
    };

    // The two ad-unit ids are not used: the app shows only its own banner.
    static CGADAndIAdViews* createGAdOrSelfView(CAnimationViewController* controller, const QString& iPadGId,
                                                const QString& iPhoneGId, const QPoint& point);
    static CGADAndIAdViews* createSelfAdView(CAnimationViewController* controller, const QPoint& point);
    explicit CGADAndIAdViews(CAnimationViewController* controller);
    ~CGADAndIAdViews() override;

    // 90 points on a pad, 50 on a phone.
    static int bannerHeight();
    static constexpr int kChangeIntervalMs = 5000;

    void planAds();
    void createSelfIdView();
    void startTimer();
    void closeTimer();
    void changeSelfIDDatas();
    void doViewTap();
    void changeSkinDoForSelfView();
    // Stops the timer and hides the strip; showAds shows it again (the
    // screen restarts the timer).
    void hideAds();
    void showAds();
    // Stops the timer and removes the strip.
    void destroyAds();
    static QString getGIdBannerUnitId() { return QString(); }

    CAnimationViewController* m_ViewController() const { return m_Controller; }
    bool m_IsIPad() const { return m_Pad; }
    double m_SysVersion() const { return m_Version; }
    QTimer* m_Timer() const { return m_TimerObject; }
    QPoint m_StartPoint() const { return m_Start; }
    void setM_StartPoint(const QPoint& point) { m_Start = point; }
    QWidget* m_SelfIdView() const { return m_View; }
    platform::ImageView* m_ImageView() const { return m_Image; }
    platform::Label* m_TitleLabel() const { return m_Title; }
    platform::Label* m_DetailLabel() const { return m_Detail; }
    QString m_CopyUrl() const { return m_Url; }

    // Tests: a notice in place of the settings' (none: the settings again),
    // and the random source (an empty function: the system's again).
    static void setNoticeForTesting(const std::optional<Notice>& notice);
    static void setRandomForTesting(std::function<quint32()> random);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static Notice storedNotice();
    void layoutSelfIdView();
    void updateVisibility();

    QPointer<CAnimationViewController> m_Controller;
    bool m_Pad = false;
    double m_Version = 0;
    QTimer* m_TimerObject = nullptr;
    QPoint m_Start;
    int m_BottomGap = 0;
    QPointer<QWidget> m_View;
    platform::ImageView* m_Image = nullptr;
    platform::Label* m_Title = nullptr;
    platform::Label* m_Detail = nullptr;
    QString m_Url;
    bool m_HasContent = false;
    bool m_Hidden = false;
};
