// The box blur of the image operations on a 2048 x 1536 picture at three box
// sizes, against NumPy doing the same separable box (edge padding, running
// sums, /usr/bin/python3, same run; NumPy's time is taken inside Python so
// the interpreter's start does not count). Prints a Markdown report.
#include "appearance/ImageOps.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>

namespace {

constexpr int kW = 2048;
constexpr int kH = 1536;

const char* kPeer = R"PY(
import sys, time
import numpy as np
w, h = int(sys.argv[1]), int(sys.argv[2])
img = np.random.default_rng(1).integers(0, 256, size=(h, w, 3), dtype=np.uint8)
def box(a, n):
    r = n // 2
    p = np.pad(a.astype(np.uint32), ((r, r), (r, r), (0, 0)), mode='edge')
    c = np.cumsum(p, axis=1, dtype=np.uint32)
    c = np.concatenate([np.zeros((c.shape[0], 1, 3), np.uint32), c], axis=1)
    rows = c[:, n:, :] - c[:, :-n, :]
    c = np.cumsum(rows, axis=0, dtype=np.uint32)
    c = np.concatenate([np.zeros((1, c.shape[1], 3), np.uint32), c], axis=0)
    s = c[n:, :, :] - c[:-n, :, :]
    return ((s + n * n // 2) // (n * n)).astype(np.uint8)
for n in (1, 21, 41):
    best = 1e9
    for _ in range(5):
        t = time.perf_counter(); box(img, n); best = min(best, time.perf_counter() - t)
    print(n, best * 1000)
)PY";

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(1);
    for (int y = 0; y < kH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kW; ++x)
            line[x] = qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256));
    }
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromUtf8(kPeer), QString::number(kW), QString::number(kH)});
    peer.waitForFinished(300000);
    QHash<int, double> peerMs;
    for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2)
            peerMs.insert(f[0].toInt(), f[1].toDouble());
    }
    std::printf("# Box blur, %d x %d\n\n", kW, kH);
    std::printf("| level | box | ours (ms, best of 5) | NumPy (ms, best of 5) | ours / NumPy |\n|---|---|---|---|---|\n");
    for (double level : {0.0, 0.5, 1.0}) {
        const int n = ImageOps::boxSizeForBlur(level);
        double best = 1e18;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            const QImage out = ImageOps::drn_boxblurImageWithBlur(img, level);
            best = std::min(best, double(t.nsecsElapsed()) / 1e6);
            if (out.isNull())
                return 1;
        }
        const double p = peerMs.value(n, -1);
        std::printf("| %.1f | %d | %.1f | %.1f | %.2f |\n", level, n, best, p, p > 0 ? best / p : 0.0);
    }
    return 0;
}
