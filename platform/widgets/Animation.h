#pragma once
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <functional>

class QVariantAnimation;
class QWidget;

namespace platform {

// Timed animations of the screen layer. Every animation of the app goes
// through here so that one switch turns them all off: with animations off a
// step runs once at progress 1 and the completion runs at once, in the call.
class Animation {
public:
    static bool enabled();
    static void setEnabled(bool on);

    using Step = std::function<void(qreal progress)>;
    using Completion = std::function<void(bool finished)>;

    // Runs step(t) for t from 0 to 1 over `seconds`, then completion(true).
    // The animation belongs to the context: destroying it stops the
    // animation without a completion. Returns the running animation (null
    // when it ran at once).
    static QVariantAnimation* animate(QObject* context, double seconds, Step step, Completion completion = {},
                                      QEasingCurve curve = QEasingCurve::InOutQuad);
};

// An animation that can be driven by a finger: played normally, or paused
// and moved to a fraction, then finished forward or cancelled backward.
class DrivenAnimation : public QObject {
    Q_OBJECT
public:
    DrivenAnimation(double seconds, Animation::Step step, Animation::Completion completion, QObject* parent = nullptr);
    ~DrivenAnimation() override;

    double duration() const { return m_Seconds; }
    qreal progress() const { return m_Progress; }
    bool isRunning() const;

    void start();                 // plays 0 -> 1
    void pauseAt(qreal fraction); // sets the progress without playing
    // Plays from the current progress to 1 (finish) or back to 0 (cancel);
    // speed > 0 scales the remaining time.
    void finish(double speed = 1.0);
    void cancel(double speed = 1.0);

private:
    void playTo(qreal target, double speed);
    void apply(qreal p);

    double m_Seconds;
    Animation::Step m_Step;
    Animation::Completion m_Completion;
    QPointer<QVariantAnimation> m_Running;
    qreal m_Progress = 0;
    bool m_Done = false;
};

} // namespace platform

namespace platform {
// A view's opacity (1 removes the effect). Child widgets have no window
// opacity, so this goes through a graphics effect.
void setViewAlpha(QWidget* view, qreal alpha);
qreal viewAlpha(const QWidget* view);
} // namespace platform
