#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

#include "platform/widgets/Tint.h"

namespace platform {

// A view that shows one picture: stretched to the view, fitted inside it
// keeping its aspect, or filling it (overflow cut). A template picture is
// drawn in the view's tint colour. It takes no touches unless told to.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QImage& image, QWidget* parent = nullptr);

    QImage image() const { return m_Image; }
    void setImage(const QImage& image);
    // Its own tint, else the application's.
    QColor tintColor() const { return m_Tint.isValid() ? m_Tint : Tint::tint(); }
    void setTintColor(const QColor& color);
    ContentMode contentMode() const { return m_Mode; }
    void setContentMode(ContentMode mode);
    QColor backgroundColor() const { return m_Background; }
    void setBackgroundColor(const QColor& color);
    void setUserInteractionEnabled(bool on);
    // Rounded corners clip the picture and the background; the border is
    // drawn inside the bounds over the picture.
    qreal cornerRadius() const { return m_CornerRadius; }
    void setCornerRadius(qreal radius);
    void setBorder(qreal width, const QColor& color);
    qreal borderWidth() const { return m_BorderWidth; }
    QColor borderColor() const { return m_BorderColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_Image;
    QColor m_Tint;
    QColor m_Background;
    ContentMode m_Mode = ContentMode::ScaleToFill;
    qreal m_CornerRadius = 0;
    qreal m_BorderWidth = 0;
    QColor m_BorderColor;
};

} // namespace platform
