/*
 * Turns one half of the screen over the centre line like a page. The two halves that lie still are
 * drawn first, then the turning half with its shade, then the shadow on the page beneath. Until it
 * stands upright the turning page shows the old screen, and after that the new one on the opposite
 * side.
 */
#include "appearance/CEFlipAnimationController.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

void CEFlipAnimationController::animateTransition(platform::TransitionContext* context,
                                                  platform::ViewController* fromVC, platform::ViewController*,
                                                  QWidget* fromView, QWidget* toView)
{
    const bool reverse = m_Reverse;
    runSnapshotEffect(context, fromVC, fromView, toView,
                      [reverse](QPainter& p, const QRectF& r, qreal t, const QImage& from, const QImage& to) {
                          const qreal half = r.width() / 2;
                          const qreal dpr = from.isNull() ? 1.0 : from.devicePixelRatio();
                          const QRectF left(r.left(), r.top(), half, r.height());
                          const QRectF right(r.left() + half, r.top(), half, r.height());
                          // Converts a screen rectangle to image pixels. The ratio comes from the
                          // old picture and serves both.
                          auto src = [dpr](const QRectF& part) {
                              return QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr, part.height() * dpr);
                          };
                          // Forward: the right half of the old page turns over to the left;
                          // backward: the left half turns over to the right.
                          const QRectF staysOld = reverse ? right : left;
                          const QRectF staysNew = reverse ? left : right;
                          p.drawImage(staysOld, from, src(staysOld));
                          p.drawImage(staysNew, to, src(staysNew));
                          const qreal angle = 180 * t;
                          const bool front = angle < 90;
                          const QRectF part = front ? staysNew : staysOld;
                          const QImage& img = front ? from : to;
                          const qreal sign = reverse ? 1 : -1;
                          // Past 90 degrees the angle is counted back from 180, so the new half
                          // settles towards flat and is not mirrored. Going forward, t 0.25 turns
                          // the old right half by -45 degrees and t 0.75 turns the new left half
                          // by 45.
                          const qreal shown = front ? angle : angle - 180;
                          QTransform tr;
                          tr.translate(r.left() + half, r.center().y());
                          tr.rotate(sign * shown, Qt::YAxis);
                          tr.translate(-(r.left() + half), -r.center().y());
                          p.save();
                          p.setTransform(tr, true);
                          p.drawImage(part, img, src(part));
                          // Shadow on the turning page, darkest when it stands upright.
                          const int shade = int(150 * std::sin(angle * M_PI / 180));
                          // At 45 degrees the alpha is 106, at 90 it is 150.
                          p.fillRect(part, QColor(0, 0, 0, qBound(0, shade, 255)));
                          p.restore();
                          // Shadow cast on the page below.
                          const QRectF below = front ? staysOld : staysNew;
                          // Rises to alpha 70 at the halfway point and falls again; it lies on the
                          // old half first, then on the new one.
                          p.fillRect(below, QColor(0, 0, 0, int(70 * (front ? t * 2 : (1 - t) * 2))));
                      });
}
