#pragma once
#include "appearance/CSuspendedGestures.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace platform {
class ImageView;
}

// The crop view: the picture with a movable, resizable crop rectangle over
// it and shades around the rectangle. One finger drags a side or a corner
// (a handle) or, from inside the rectangle, moves it; two fingers scale it
// or span it. Mouse drags act as one finger, touch screens give two.
class BJImageCropper : public QWidget {
    Q_OBJECT
public:
    // Sized by the fitting rule to the picture within maxSize.
    BJImageCropper(const QImage& image, const QSizeF& andMaxSize, QWidget* parent = nullptr);

    QImage image() const;
    void setImage(const QImage& image);
    platform::ImageView* imageView() const { return m_ImageView; }
    QWidget* cropView() const { return m_CropView; }
    double imageScale() const { return m_ImageScale; }

    // The rectangle in picture coordinates (a negative x or y counts as 0),
    // and in display coordinates.
    QRectF crop() const;
    void setCrop(const QRectF& crop);
    QRectF unscaledCrop() const;

    // The largest rectangle of the ratio, centred.
    void setWidthHeightRate(double rate);
    double widthHeightRate() const { return m_WidthHeightRate; }
    void countAndChangeCrop();
    void constrainCropToImage();
    void updateBounds();

    // The picture under the crop.
    QImage getCroppedImage() const;

    // Touches in the cropper's coordinates: those that began, those now
    // down (after a move), and how many stay down when some lift.
    void touchesBegan(const QList<QPointF>& points);
    void touchesMoved(const QList<QPointF>& points);
    void touchesEnded(int remaining);

    // The handle being dragged (one of the shades), or null.
    QWidget* currentDragView() const { return m_CurrentDragView; }
    bool isPanning() const { return m_IsPanning; }
    // The shades in the order top, bottom, left, right, top-left,
    // top-right, bottom-left, bottom-right.
    QList<QWidget*> shades() const;
    QList<platform::GestureRecognizer*> m_SuperViewGestures() const { return m_SuperGestures.list(); }

signals:
    // The rectangle changed ("crop").
    void cropChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* newEdgeView();
    QWidget* newCornerView();
    void setup();
    void copyAndRemoveSuperViewGesture();
    void clearAndAddSuperViewGesture();
    void setCropRect(const QRectF& rect);
    QRectF cropRect() const { return m_Rect; }
    void dragHandleTo(const QPointF& finger);
    void spanWithTwo(const QPointF& a, const QPointF& b);

    platform::ImageView* m_ImageView = nullptr;
    QWidget* m_CropView = nullptr;
    QWidget* topView = nullptr;
    QWidget* bottomView = nullptr;
    QWidget* leftView = nullptr;
    QWidget* rightView = nullptr;
    QWidget* topLeftView = nullptr;
    QWidget* topRightView = nullptr;
    QWidget* bottomLeftView = nullptr;
    QWidget* bottomRightView = nullptr;
    QRectF m_Rect; // the crop rectangle in the image view
    double m_ImageScale = 1;
    bool m_IsPanning = false;
    qint64 currentTouches = 0;
    QPointF panTouch;
    double scaleDistance = 0;
    QWidget* m_CurrentDragView = nullptr;
    CSuspendedGestures m_SuperGestures;
    double m_WidthHeightRate = 0;
};
