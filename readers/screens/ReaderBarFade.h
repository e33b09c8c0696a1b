#pragma once
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

// Fades the reader's bars: out to transparent and then hidden, or shown and
// in to opaque, linearly in kSeconds, touches still taken meanwhile. A fade
// the other way starts from where the running one got to.
class ReaderBarFade {
public:
    static constexpr double kSeconds = 0.25;

    // The views fade together; the first one owns the animation.
    explicit ReaderBarFade(QList<QWidget*> views);

    // The state asked for last (a bar fading out is no longer shown).
    bool isShown() const { return m_Shown; }
    void fadeOut();
    void fadeIn();
    // The running fade, null when none.
    QVariantAnimation* animation() const { return m_Running; }

private:
    void fadeTo(bool shown);
    QList<QPointer<QWidget>> m_Views;
    QPointer<QVariantAnimation> m_Running;
    bool m_Shown = true;
    quint64 m_Generation = 0;
};
