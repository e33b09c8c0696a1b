#pragma once
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// A rounded box centred over a view with a spinner, a progress ring or just a
// text, dimming what is behind it. Its class methods are the common way to
// tell the user a short result and to show that work is going on.
class CMBProgressHUD : public QWidget {
    Q_OBJECT
public:
    enum Mode { Indeterminate = 0, Determinate = 1, CustomView = 2 };

    explicit CMBProgressHUD(QWidget* view);
    ~CMBProgressHUD() override;

    static CMBProgressHUD* showHUDAddedTo(QWidget* view, bool animated);
    static CMBProgressHUD* showHUDAddedTo(QWidget* view, bool animated, const QString& andText);
    static CMBProgressHUD* showProcessHUDAddedTo(QWidget* view, bool animated, const QString& andText);
    static bool hideHUDForView(QWidget* view, bool animated);
    static CMBProgressHUD* showHUDAddedTo(QWidget* view, bool animated, double andDelayColseSec,
                                          const QString& andText);
    // A text-only notice over the top screen that hides after the seconds
    // or at a tap; nothing when there is no screen.
    static CMBProgressHUD* showHudAutoHideWithText(const QString& text, double time);
    static CMBProgressHUD* showHudAutoHideWithText(const QString& text);
    static CMBProgressHUD* showHudAutoHideWithText2s(const QString& text);
    static CMBProgressHUD* showHudAutoHideWithText3s(const QString& text);
    static CMBProgressHUD* showHudAutoHideWithText10s(const QString& text);
    // Where a notice goes so that the keyboard does not hide it (none here).
    static QWidget* keyboradView();

    int mode() const { return m_Mode; }
    void setMode(int mode);
    QString labelText() const { return m_LabelText; }
    void setLabelText(const QString& text);
    float progress() const { return m_Progress; }
    void setProgress(float p);
    QWidget* customView() const { return m_CustomView; }
    void setCustomView(QWidget* view);
    bool m_DimBackground = false;
    bool m_RemoveFromSuperViewOnHide = true;

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    // How long a notice of the text stays at least: long enough to read its
    // words (2 s, and more for a longer text, at most 8 s).
    static double readingSeconds(const QString& text);
    // The delay of the last hide(animated, afterDelay).
    double hideDelay() const { return m_HideDelay; }
    void addTheTapGesture();
    void tapPiece();
    bool isHiding() const { return m_Hiding; }
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void finishHide();
    // Repaints the box alone.
    void updateBox();

    int m_Mode = Indeterminate;
    QString m_LabelText;
    float m_Progress = 0;
    QPointer<QWidget> m_CustomView;
    qreal m_Opacity = 1;
    qreal m_Spin = 0;
    bool m_Tappable = false;
    bool m_Hiding = false;
    QVariantAnimation* m_Spinner = nullptr;
    double m_HideDelay = 0;
};
