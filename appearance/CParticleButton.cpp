/*
 * Runs on two clocks started in the constructor: an animation moves the emitter round the outline,
 * and a 33 ms timer ages the particles, adds new ones at the emitter's place and asks for a
 * repaint. Painting only reads the particle list, so what shows is decided in advance().
 */
#include "appearance/CParticleButton.h"

#include "appearance/CSkinManager.h"

#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>

namespace {
constexpr qreal kEmissionRange = 2; // radians
constexpr qreal kScaleSpeed = 0.3;
constexpr qreal kSpin = 3;
constexpr qreal kSide = 8; // a particle's size at scale 1
} // namespace

CParticleButton::CParticleButton(QWidget* parent) : platform::Button(parent)
{
    doInit();
}

void CParticleButton::doInit()
{
    // A second call finds the animation and leaves, so there is one timer and one set of
    // connections.
    if (m_Emitter)
        return;
    m_Emitter = new QVariantAnimation(this);
    m_Emitter->setObjectName(QStringLiteral("emitterAnimation"));
    m_Emitter->setStartValue(0.0);
    m_Emitter->setEndValue(1.0);
    m_Emitter->setDuration(3000);
    m_Emitter->setEasingCurve(QEasingCurve::InOutQuad);
    m_Emitter->setLoopCount(-1);
    connect(m_Emitter, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_EmitterAt = pointOnOutline(QSizeF(size()), v.toReal()); });
    m_Emitter->start();
    m_Frame = new QTimer(this);
    m_Frame->setInterval(33);
    connect(m_Frame, &QTimer::timeout, this, [this] {
        // restart gives the time since the last tick, so the motion keeps to real time when ticks
        // come late.
        advance(m_Clock.restart() / 1000.0);
        update();
    });
    m_Clock.start();
    m_Frame->start();
}

QPointF CParticleButton::pointOnOutline(const QSizeF& size, qreal t)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal perimeter = 2 * (w + h);
    if (perimeter <= 0)
        return {};
    // The tiny surplus over 1 keeps t = 1 as a full round, where a remainder by 1 would make it 0.
    // For 30 by 10 and t = 0.75 the distance is 60; less 30 and 10 it leaves 20 along the bottom,
    // so the point is (10, 10).
    qreal d = std::fmod(qMax<qreal>(0, t), 1.0 + 1e-9) * perimeter;
    if (d <= w)
        return QPointF(d, 0);
    d -= w;
    if (d <= h)
        return QPointF(w, d);
    d -= h;
    if (d <= w)
        return QPointF(w - d, h);
    d -= w;
    return QPointF(0, h - qMin(d, h));
}

void CParticleButton::advance(qreal seconds)
{
    for (Particle& p : m_Particles) {
        p.age += seconds;
        p.position += p.velocity * seconds;
        p.scale += kScaleSpeed * seconds;
        p.spin += kSpin * seconds;
    }
    m_Particles.removeIf([](const Particle& p) { return p.age >= kLifetime; });
    // The fraction carries over between calls: at 5 births a second a tick of 0.033 s adds 0.165,
    // so the seventh tick makes a particle.
    m_Births += kBirthRate * seconds;
    QRandomGenerator* rng = QRandomGenerator::global();
    while (m_Births >= 1) {
        m_Births -= 1;
        // Minus half pi points up, as y grows downwards; the spread is one radian to each side.
        const qreal angle = -M_PI / 2 + (rng->generateDouble() - 0.5) * kEmissionRange;
        const qreal speed = kVelocity + (rng->generateDouble() - 0.5) * 2;
        m_Particles.append({m_EmitterAt, QPointF(std::cos(angle), std::sin(angle)) * speed, 0, 1, 0});
    }
}

void CParticleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const QColor colour = CSkinManager::getSkinManager()->clickDownTextColor();
    for (const Particle& particle : m_Particles) {
        const qreal r = kSide * particle.scale / 2;
        QRadialGradient g(particle.position, r);
        QColor c = colour;
        c.setAlphaF(1 - particle.age / kLifetime);
        g.setColorAt(0, c);
        c.setAlphaF(0);
        g.setColorAt(1, c);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(particle.position, r, r);
    }
}
