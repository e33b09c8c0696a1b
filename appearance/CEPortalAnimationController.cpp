/*
 * Opens one screen like a pair of doors onto the other. `behind` draws the far screen scaled and
 * dimmed, and `doors` draws the halves of the near one over it, so `behind` has to come first.
 * Going forward the old screen forms the doors; in reverse the new screen's doors close over the
 * old one, as the opening runs from 1 back to 0.
 */
#include "appearance/CEPortalAnimationController.h"

#include <QPainter>
#include <QTransform>

void CEPortalAnimationController::animateTransition(platform::TransitionContext* context,
                                                    platform::ViewController* fromVC, platform::ViewController*,
                                                    QWidget* fromView, QWidget* toView)
{
    const bool reverse = m_Reverse;
    runSnapshotEffect(context, fromVC, fromView, toView,
                      [reverse](QPainter& p, const QRectF& r, qreal t, const QImage& from, const QImage& to) {
                          // Slow at both ends: t 0.25 gives 0.156 and t 0.75 gives 0.844.
                          const qreal e = t * t * (3 - 2 * t);
                          // The screen behind the doors, smaller and darker while far away.
                          auto behind = [&](const QImage& img, qreal open) {
                              // Half open means 90 percent size and a shade of alpha 70; fully
                              // open, the picture is full size and undimmed.
                              const qreal s = 0.8 + 0.2 * open;
                              const QPointF c = r.center();
                              QTransform tr;
                              tr.translate(c.x(), c.y());
                              tr.scale(s, s);
                              tr.translate(-c.x(), -c.y());
                              p.save();
                              p.setTransform(tr, true);
                              p.drawImage(r, img);
                              p.fillRect(r, QColor(0, 0, 0, int(140 * (1 - open))));
                              p.restore();
                          };
                          // Two doors made of the halves of a screen, swinging open.
                          auto doors = [&](const QImage& img, qreal open) {
                              const qreal half = r.width() / 2;
                              const qreal dpr = img.isNull() ? 1.0 : img.devicePixelRatio();
                              for (int side = 0; side < 2; ++side) {
                                  const QRectF part(r.left() + side * half, r.top(), half, r.height());
                                  const qreal hinge = side == 0 ? r.left() : r.right();
                                  QTransform tr;
                                  // The outer edge is the hinge and moves outwards as the door
                                  // turns, in opposite directions for the two sides. On a screen
                                  // 400 wide, half open puts the left hinge at -100 and turns that
                                  // door by 35 degrees.
                                  tr.translate(hinge - (side == 0 ? 1 : -1) * half * open, r.center().y());
                                  tr.rotate((side == 0 ? 1 : -1) * 70 * open, Qt::YAxis);
                                  // Applied to points first: it brings the hinge to the origin, so
                                  // that the rotation turns the door about it.
                                  tr.translate(-hinge, -r.center().y());
                                  p.save();
                                  p.setTransform(tr, true);
                                  p.drawImage(part, img,
                                              QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr,
                                                     part.height() * dpr));
                                  p.fillRect(part, QColor(0, 0, 0, int(90 * open)));
                                  p.restore();
                              }
                          };
                          if (!reverse) {
                              behind(to, e);
                              doors(from, e);
                          } else {
                              behind(from, 1 - e);
                              doors(to, 1 - e);
                          }
                      });
}
