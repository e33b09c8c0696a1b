/*
 * Breaks the old screen into squares that fly off, spin, shrink and fade over the new one. The
 * `prepare` callback fills m_Pieces with random flights and the paint callback only reads them, so
 * a piece keeps its course from frame to frame. The list is emptied first, so `prepare` has to run
 * before painting for pieces to show.
 */
#include "appearance/CEExplodeAnimationController.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

void CEExplodeAnimationController::animateTransition(platform::TransitionContext* context,
                                                     platform::ViewController* fromVC, platform::ViewController*,
                                                     QWidget* fromView, QWidget* toView)
{
    m_Pieces.clear();
    auto prepare = [this, context](const QImage& from) {
        // Cut the old screen into small squares, each with its own flight.
        const QRectF area = context->containerView() ? QRectF(context->containerView()->rect()) : QRectF();
        // A 280 by 560 area gives squares of 20, hence 14 columns and 28 rows. The minimum of 12
        // also keeps the step above zero, so the loops end.
        const qreal side = qMax<qreal>(12, qMin(area.width(), area.height()) / 14);
        auto* rng = QRandomGenerator::global();
        for (qreal y = 0; y < area.height(); y += side) {
            for (qreal x = 0; x < area.width(); x += side) {
                Piece piece;
                // Squares at the right and bottom edges are cut to what is left of the area.
                piece.source = QRectF(x, y, qMin(side, area.width() - x), qMin(side, area.height() - y));
                piece.velocity = QPointF((rng->generateDouble() - 0.5) * area.width() * 1.4,
                                         (rng->generateDouble() - 0.5) * area.height() * 1.4);
                piece.spin = (rng->generateDouble() - 0.5) * 540;
                m_Pieces << piece;
            }
        }
        Q_UNUSED(from);
    };
    const bool reverse = m_Reverse;
    runSnapshotEffect(
        context, fromVC, fromView, toView,
        [this, reverse](QPainter& p, const QRectF& r, qreal t, const QImage& from, const QImage& to) {
            p.drawImage(r, to);
            const qreal dpr = from.isNull() ? 1.0 : from.devicePixelRatio();
            // In reverse the pieces start slower: at t 0.5 they have covered a quarter of the way,
            // not half.
            const qreal k = reverse ? t * t : t;
            p.setOpacity(1 - t);
            for (const Piece& piece : m_Pieces) {
                const QPointF c = piece.source.center() + piece.velocity * k;
                QTransform tr;
                tr.translate(c.x(), c.y());
                tr.rotate(piece.spin * k);
                tr.scale(1 - 0.9 * k, 1 - 0.9 * k);
                p.save();
                p.setTransform(tr, true);
                const QRectF s = piece.source;
                // The transform put the origin at the piece's centre, so the target is centred on
                // zero. The source is in image pixels: with a ratio of 2, x 20 is read from 40.
                p.drawImage(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), from,
                            QRectF(s.x() * dpr, s.y() * dpr, s.width() * dpr, s.height() * dpr));
                p.restore();
            }
            p.setOpacity(1);
            Q_UNUSED(r);
        },
        prepare);
}
