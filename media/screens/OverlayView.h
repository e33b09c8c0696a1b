#pragma once
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class CScanSweepLine;
namespace platform {
class Button;
}

// What the overlay's buttons ask of the scanner widget screen.
class CancelDelegate {
public:
    virtual ~CancelDelegate() = default;
    virtual void cancelled() = 0;
    virtual void changeLightState() = 0;
    virtual void scanImageOpen() = 0;
};

// The scanner widget's overlay: the skin's background with the scan
// rectangle cut out and outlined, a sweeping line, the found points, and
// the photo, cancel and torch buttons below the rectangle.
class OverlayView : public QWidget {
    Q_OBJECT
public:
    OverlayView(const QRect& frame, bool cancelEnabled, bool oneDMode, QWidget* parent = nullptr);

    void setDelegate(CancelDelegate* delegate) { m_Delegate = delegate; }
    QRect cropRect() const { return m_CropRect; }
    bool isOneDMode() const { return m_OneDMode; }
    QString displayedMessage() const { return m_DisplayedMessage; }
    QList<QPointF> points() const { return m_Points; }
    // The found points (at most four kept) tint the overlay.
    void setPoints(const QList<QPointF>& points);
    void setPoint(const QPointF& point);
    void moveLine();
    void stopMoveLine();
    bool isMovingLine() const;
    void changeLightButtonIcon(bool isOn);

    platform::Button* cancelButton() const { return m_CancelButton; }
    platform::Button* flushButton() const { return m_FlushButton; }
    platform::Button* photoButton() const { return m_PhotoButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    QImage paintBackImage() const;

    CancelDelegate* m_Delegate = nullptr;
    bool m_OneDMode = false;
    QRect m_CropRect;
    QString m_DisplayedMessage;
    QColor m_DrawColor;
    QImage m_BackImage;
    QList<QPointF> m_Points;
    CScanSweepLine* m_Line = nullptr;
    platform::Button* m_CancelButton = nullptr;
    platform::Button* m_FlushButton = nullptr;
    platform::Button* m_PhotoButton = nullptr;
};
