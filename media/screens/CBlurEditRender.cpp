#include "media/screens/CBlurEditRender.h"

#include "appearance/ImageOps.h"
#include "foundation/ui/CThreadForDoThings.h"
#include "platform/core/WorkQueue.h"

#include <QMutex>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

QVariant CBlurEditRender::parametersFor(const QImage& image, const QColor& tint, int strength)
{
    const float amount = float(qBound(0, strength, kMaxStrength)) / float(kMaxStrength);
    return QVariantList{image, tint, amount};
}

namespace {

// Below this many pixels one thread blurs the whole picture.
constexpr qint64 kBlurBandPixels = qint64(1) << 18;

// Output pictures of earlier renders that nobody holds any more: written
// over again, because fresh memory for a large picture costs more than the
// blur itself.
struct BlurOutputPool {
    QMutex lock;
    QList<QImage> images;
};
BlurOutputPool& blurOutputPool()
{
    static BlurOutputPool* pool = new BlurOutputPool;
    return *pool;
}

QImage blurOutput(const QSize& size)
{
    BlurOutputPool& pool = blurOutputPool();
    QMutexLocker locked(&pool.lock);
    for (qsizetype i = 0; i < pool.images.size(); ++i) {
        // Held by the pool alone: no other thread can reach it.
        if (!pool.images[i].isDetached())
            continue;
        if (pool.images[i].size() == size)
            return pool.images[i];
        pool.images.removeAt(i--);
    }
    QImage fresh(size, QImage::Format_RGB32);
    if (!fresh.isNull() && pool.images.size() < 3)
        pool.images << fresh;
    return fresh;
}

// The blur in horizontal bands on several threads, each writing its rows of
// the whole picture's blur into its part of the output.
QImage blurInBands(const QImage& image, double amount, const QColor& cover)
{
    const QImage src = image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    const int bands = qBound(1, QThread::idealThreadCount(), 4);
    QImage out = blurOutput(src.size());
    if (out.isNull())
        return ImageOps::drn_boxblurImageWithBlur(image, amount, cover);
    // Written in place: the pool's own reference does not count as a
    // holder, so no copy is made.
    uchar* bits = const_cast<uchar*>(out.constBits());
    const qsizetype stride = out.bytesPerLine();
    std::atomic<bool> failed{false};
    auto blurBand = [&](int band) {
        const int y0 = int(qint64(h) * band / bands);
        const int y1 = int(qint64(h) * (band + 1) / bands);
        QImage rows(bits + stride * y0, w, y1 - y0, stride, QImage::Format_RGB32);
        if (!ImageOps::drn_boxblurRows(src, amount, cover, y0, y1, rows))
            failed = true;
    };
    // Helpers on the shared queue and this thread take bands until none is
    // left; this thread then waits only for bands under way, never for a
    // helper still queued (one that starts late finds nothing to do).
    struct Bands {
        std::atomic<int> next{0};
        int done = 0; // under lock
        std::mutex lock;
        std::condition_variable allDone;
        std::function<void(int)> work;
    };
    auto state = std::make_shared<Bands>();
    state->work = blurBand;
    auto take = [state, bands] {
        for (int band = state->next.fetch_add(1); band < bands; band = state->next.fetch_add(1)) {
            state->work(band);
            std::lock_guard<std::mutex> hold(state->lock);
            if (++state->done == bands)
                state->allDone.notify_all();
        }
    };
    for (int helper = 1; helper < bands; ++helper)
        platform::WorkQueue::shared().start(take);
    take();
    {
        std::unique_lock<std::mutex> hold(state->lock);
        state->allDone.wait(hold, [&] { return state->done == bands; });
    }
    if (failed)
        return ImageOps::drn_boxblurImageWithBlur(image, amount, cover);
    if (out.devicePixelRatio() != image.devicePixelRatio())
        out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

} // namespace

void CBlurEditRender::releaseBuffers()
{
    BlurOutputPool& pool = blurOutputPool();
    QMutexLocker locked(&pool.lock);
    pool.images.clear();
}

QImage CBlurEditRender::rendered(const QImage& image, const QColor& tint, double amount)
{
    if (image.isNull())
        return {};
    // The clear colour (the page's start) means no tint, not black.
    QColor cover;
    if (tint.isValid() && tint.alpha() != 0) {
        cover = tint;
        cover.setAlphaF(float(qBound(0.0, amount, 1.0)));
    }
    if (qint64(image.width()) * image.height() < kBlurBandPixels)
        return ImageOps::drn_boxblurImageWithBlur(image, amount, cover);
    return blurInBands(image, amount, cover);
}

QImage CBlurEditRender::rendered(const QVariant& parameters)
{
    const QVariantList list = parameters.toList();
    if (list.size() < 3)
        return {};
    return rendered(list.at(0).value<QImage>(), list.at(1).value<QColor>(), list.at(2).toFloat());
}

QVariant CBlurEditRender::blurImage(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    const QImage out = rendered(parameters);
    return out.isNull() ? QVariant() : QVariant(out);
}
