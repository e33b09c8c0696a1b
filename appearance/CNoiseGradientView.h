#pragma once
#include <QColor>
#include <QWidget>
#include <array>

// A bar drawn as a vertical two-colour gradient with a light line along its
// top edge, a dark line along its bottom edge and a fine noise texture over
// it at opacity 0.2.
class CNoiseGradientView : public QWidget {
    Q_OBJECT
public:
    explicit CNoiseGradientView(const QRect& frame, QWidget* parent = nullptr);

    // Red, green, blue and alpha (0..1) of the top colour, then of the
    // bottom colour.
    void setColorComponents(const std::array<double, 8>& components);
    QColor topColor() const { return m_Top; }
    QColor bottomColor() const { return m_Bottom; }

    // The shared noise tile.
    static QImage noiseTile();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_Top = QColor(255, 255, 255);
    QColor m_Bottom = QColor(0, 0, 0);
};
