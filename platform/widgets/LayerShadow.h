#pragma once
#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace platform {

// A soft shadow behind a widget, as a view layer's shadow: it sits just
// below the widget in the same parent, follows its geometry, stacking and
// visibility, and goes with it.
class LayerShadow : public QWidget {
    Q_OBJECT
public:
    // Radius in points, opacity 0..1, offset in points.
    static LayerShadow* attach(QWidget* target, const QColor& color, qreal opacity, qreal radius,
                               const QPointF& offset);
    static LayerShadow* of(const QWidget* target);

    QColor color() const { return m_Color; }
    qreal opacity() const { return m_Opacity; }
    qreal radius() const { return m_Radius; }
    QPointF offset() const { return m_Offset; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LayerShadow(QWidget* target, const QColor& color, qreal opacity, qreal radius, const QPointF& offset);
    void follow();

    QPointer<QWidget> m_Target;
    QColor m_Color;
    qreal m_Opacity;
    qreal m_Radius;
    QPointF m_Offset;
};

} // namespace platform
