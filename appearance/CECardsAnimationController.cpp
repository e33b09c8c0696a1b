/*
 * Paints the transition from two snapshots as a function of the progress t. One card recedes into
 * the stack and darkens, and the other is drawn after it so that it lies on top. Going forward the
 * old screen recedes under the new one; in reverse the motion runs backwards and the old screen
 * slides down off the new one.
 */
#include "appearance/CECardsAnimationController.h"

#include <QPainter>
#include <QTransform>

void CECardsAnimationController::animateTransition(platform::TransitionContext* context,
                                                   platform::ViewController* fromVC, platform::ViewController*,
                                                   QWidget* fromView, QWidget* toView)
{
    const bool reverse = m_Reverse;
    runSnapshotEffect(context, fromVC, fromView, toView,
                      [reverse](QPainter& p, const QRectF& r, qreal t, const QImage& from, const QImage& to) {
                          const QPointF c = r.center();
                          auto recede = [&](const QImage& img, qreal k) {
                              // Tilts back and shrinks into the stack.
                              QTransform tr;
                              // Points go through these calls from last to first: shift down,
                              // shrink, tilt, then back to the pivot at the top centre. The tilt
                              // follows a sine, so it is 12 degrees at k 0.5 and gone at k 1,
                              // where the card lies flat at 90 percent size.
                              tr.translate(c.x(), r.top());
                              tr.rotate(12 * std::sin(k * M_PI), Qt::XAxis);
                              tr.scale(1 - 0.1 * k, 1 - 0.1 * k);
                              tr.translate(-c.x(), -r.top() + 0.04 * r.height() * k);
                              p.save();
                              p.setTransform(tr, true);
                              p.drawImage(r, img);
                              p.fillRect(r, QColor(0, 0, 0, int(120 * k)));
                              p.restore();
                          };
                          auto slide = [&](const QImage& img, qreal k) {
                              // Slides up over the stack from below.
                              const qreal y = r.height() * (1 - k);
                              p.save();
                              // A strip 6 high just above the card's top edge, as its shadow.
                              p.fillRect(r.translated(0, y - 6).adjusted(0, 0, 0, -r.height() + 6), QColor(0, 0, 0, 40));
                              p.drawImage(r.translated(0, y), img);
                              p.restore();
                          };
                          // Eases both ends: t 0.25 gives 0.156, t 0.5 gives 0.5.
                          const qreal e = t * t * (3 - 2 * t);
                          if (!reverse) {
                              recede(from, e);
                              slide(to, e);
                          } else {
                              recede(to, 1 - e);
                              slide(from, 1 - e);
                          }
                      });
}
