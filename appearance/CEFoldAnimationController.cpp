#include "appearance/CEFoldAnimationController.h"

#include <QPainter>
#include <QTransform>

namespace {

// Draws the picture as 2*folds strips folded like a paper fan: at openness 1
// it lies flat over `r`, at 0 it is folded away to width 0 at `anchorX`.
void drawFolded(QPainter& p, const QRectF& r, const QImage& img, int folds, qreal openness, bool anchorLeft)
{
    const int strips = folds * 2;
    const qreal stripW = r.width() / strips;
    const qreal angle = 90 * (1 - openness);
    const qreal projected = stripW * std::cos(angle * M_PI / 180);
    const qreal dpr = img.isNull() ? 1.0 : img.devicePixelRatio();
    const qreal total = projected * strips;
    qreal x = anchorLeft ? r.left() : r.right() - total;
    for (int i = 0; i < strips; ++i) {
        const QRectF source(i * stripW * dpr, 0, stripW * dpr, r.height() * dpr);
        const bool odd = i % 2;
        // Each strip turns about its left or right edge alternately.
        const qreal edge = odd ? x + projected : x;
        QTransform tr;
        tr.translate(edge, r.center().y());
        tr.rotate(odd ? -angle : angle, Qt::YAxis);
        tr.translate(-edge, -r.center().y());
        p.save();
        p.setTransform(tr, true);
        const QRectF target(odd ? edge - stripW : edge, r.top(), stripW, r.height());
        p.drawImage(target, img, source);
        p.fillRect(target, QColor(0, 0, 0, int((odd ? 120 : 60) * (1 - openness))));
        p.restore();
        x += projected;
    }
}

} // namespace

void CEFoldAnimationController::animateTransition(platform::TransitionContext* context,
                                                  platform::ViewController* fromVC, platform::ViewController*,
                                                  QWidget* fromView, QWidget* toView)
{
    const bool reverse = m_Reverse;
    const int folds = m_Folds;
    runSnapshotEffect(context, fromVC, fromView, toView,
                      [reverse, folds](QPainter& p, const QRectF& r, qreal t, const QImage& from, const QImage& to) {
                          // The old screen folds up toward one side while the new one unfolds from the other.
                          drawFolded(p, r, from, folds, 1 - t, !reverse);
                          drawFolded(p, r, to, folds, t, reverse);
                      });
}
