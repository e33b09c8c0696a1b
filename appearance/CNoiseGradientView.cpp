/*
 * Paints a bar in layers: the gradient first, then the shared noise tile at low opacity, then the
 * two edge lines at full opacity so that the noise doesn't dull them. Setting the colours only
 * stores them and schedules a repaint.
 */
#include "appearance/CNoiseGradientView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

CNoiseGradientView::CNoiseGradientView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(frame);
}

void CNoiseGradientView::setColorComponents(const std::array<double, 8>& c)
{
    m_Top = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
    m_Bottom = QColor::fromRgbF(float(c[4]), float(c[5]), float(c[6]), float(c[7]));
    update();
}

QImage CNoiseGradientView::noiseTile()
{
    // Built on the first call and kept for later ones; the QImage handed out shares its pixels
    // until someone writes to it.
    static const QImage tile = [] {
        // Grey specks of random strength; a fixed seed keeps screenshots stable.
        QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
        QRandomGenerator rng(0x5eed);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int v = int(rng.bounded(256));
                const int a = int(rng.bounded(96));
                // The format holds premultiplied pixels, so a grey of 200 at alpha 51 is stored as
                // 40.
                line[x] = qPremultiply(qRgba(v, v, v, a));
            }
        }
        return img;
    }();
    return tile;
}

void CNoiseGradientView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = QRectF(rect());
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, m_Top);
    g.setColorAt(1, m_Bottom);
    p.fillRect(r, g);
    p.setOpacity(0.2);
    p.drawTiledPixmap(rect(), QPixmap::fromImage(noiseTile()));
    p.setOpacity(1);
    p.setPen(QColor(255, 255, 255));
    // Half a pixel in puts the line on the centre of the first row of pixels.
    p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
    p.setPen(QColor(0, 0, 0));
    p.drawLine(QPointF(0, r.height() - 0.5), QPointF(r.width(), r.height() - 0.5));
}
