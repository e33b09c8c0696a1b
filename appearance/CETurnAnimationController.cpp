/*
 * Supplies the drawing of one frame of the turn and leaves the snapshots, the timing and the
 * ending to runSnapshotEffect(). Each frame draws a single picture, and the swap comes at half
 * progress, when the picture stands edge-on.
 */
#include "appearance/CETurnAnimationController.h"

#include <QPainter>
#include <QTransform>

void CETurnAnimationController::animateTransition(platform::TransitionContext* context,
                                                  platform::ViewController* fromVC, platform::ViewController*,
                                                  QWidget* fromView, QWidget* toView)
{
    const qreal dir = m_Reverse ? -1 : 1;
    const Qt::Axis axis = m_FlipDirection == 1 ? Qt::YAxis : Qt::XAxis;
    // Direction and axis are captured by value, so changing the flags mid-run cannot bend a
    // running turn. The closing 0.5 must match the swap point below, since the new screen's
    // snapshot may be missing before it.
    runSnapshotEffect(context, fromVC, fromView, toView,
                      [dir, axis](QPainter& p, const QRectF& r, qreal t, const QImage& from, const QImage& to) {
                          // The old screen turns away to its edge, then the new one turns in.
                          const bool first = t < 0.5;
                          // k is 0 for a flat screen and 1 for an edge-on one. With dir 1, t =
                          // 0.25 gives k = 0.5 and 45 degrees; t = 0.75 gives -45, so the rotation
                          // keeps its sense.
                          const qreal k = first ? t / 0.5 : (1 - t) / 0.5;
                          const qreal angle = (first ? dir : -dir) * 90 * k;
                          const QImage& img = first ? from : to;
                          const QPointF c = r.center();
                          // QTransform applies the last call first: the centre goes to the origin,
                          // is scaled and turned there, then moves back.
                          QTransform tr;
                          tr.translate(c.x(), c.y());
                          tr.rotate(angle, axis);
                          tr.scale(1 - 0.08 * k, 1 - 0.08 * k);
                          tr.translate(-c.x(), -c.y());
                          p.save();
                          p.setTransform(tr, true);
                          p.drawImage(r, img);
                          p.fillRect(r, QColor(0, 0, 0, int(110 * k)));
                          p.restore();
                      },
                      {}, 0.5);
}
