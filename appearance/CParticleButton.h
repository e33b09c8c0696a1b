#pragma once
#include "platform/widgets/Button.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QPointer>

class QTimer;
#include <QVariantAnimation>

// A button that draws nothing itself: a small fire of particles runs
// around its outline (3 seconds a round).
class CParticleButton : public platform::Button {
    Q_OBJECT
public:
    struct Particle {
        QPointF position;
        QPointF velocity;
        qreal age = 0;
        qreal scale = 1;
        qreal spin = 0;
    };
    static constexpr qreal kBirthRate = 5;
    static constexpr qreal kLifetime = 1;
    static constexpr qreal kVelocity = 30;

    explicit CParticleButton(QWidget* parent = nullptr);
    void doInit();
    // The point at fraction t (0..1) of the way round the outline of a
    // rectangle of the given size, clockwise from the top-left corner.
    static QPointF pointOnOutline(const QSizeF& size, qreal t);
    // The moving emitter ("emitterAnimation") and where it is.
    QVariantAnimation* emitterAnimation() const { return m_Emitter; }
    QPointF emitterPosition() const { return m_EmitterAt; }
    // Ages the particles by seconds and makes the new ones.
    void advance(qreal seconds);
    const QList<Particle>& particles() const { return m_Particles; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QVariantAnimation> m_Emitter;
    QTimer* m_Frame = nullptr;
    QElapsedTimer m_Clock;
    QPointF m_EmitterAt;
    qreal m_Births = 0;
    QList<Particle> m_Particles;
};
