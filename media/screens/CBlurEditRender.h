#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>

class CThreadForDoThings;

// The blur page's render job: a box blur 2s + 1 pixels wide for the
// strength s (0 to 20), covered by the tint colour at opacity s / 20 (a
// clear tint covers nothing).
class CBlurEditRender {
public:
    static constexpr int kMaxStrength = 20;

    // The job's parameters: picture, tint, strength / 20 in single precision.
    static QVariant parametersFor(const QImage& image, const QColor& tint, int strength);

    // The worker function of the "blurImage" job (any thread).
    static QVariant blurImage(CThreadForDoThings& job, const QVariant& parameters, const QString& key);

    // The same without a job: from the job's parameters (no picture for a
    // list that is not one), or from its parts.
    static QImage rendered(const QVariant& parameters);
    static QImage rendered(const QImage& image, const QColor& tint, double amount);

    // A large picture's render is written into an earlier output that
    // nobody holds any more; this lets the kept outputs go.
    static void releaseBuffers();
};
