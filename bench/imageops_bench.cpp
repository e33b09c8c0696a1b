// The box blur of the image operations on a 2048 x 1536 picture at three box
// sizes, against NumPy doing the same separable box (edge padding, running
// sums, /usr/bin/python3, same run; NumPy's time is taken inside Python so
// the interpreter's start does not count). Prints a Markdown report.
#include "BoxBlurPeer.h"
#include "bench/BenchSupport.h"

#include "appearance/ImageOps.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kW = 2048;
constexpr int kH = 1536;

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
    std::printf("# Box blur, %d x %d\n\n", kW, kH);
    std::printf("Load average %s. Ours and NumPy take turns, 5 rounds of one blur each; median / worst.\n\n",
                benchsupport::loadAverage().constData());
    std::printf("| level | box | ours (ms) | NumPy (ms) | ours / NumPy, medians |\n|---|---|---|---|---|\n");
    for (double level : {0.0, 0.5, 1.0}) {
        const int n = ImageOps::boxSizeForBlur(level);
        std::vector<double> ours, peers;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            const QImage out = ImageOps::drn_boxblurImageWithBlur(img, level);
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            if (out.isNull())
                return 1;
            peers.push_back(benchsupport::numpyBoxBlurMs(kW, kH, {n}, 1).value(n).median);
        }
        const double o = benchsupport::median(ours), p = benchsupport::median(peers);
        std::printf("| %.1f | %d | %.1f / %.1f | %.1f / %.1f | %.2f |\n", level, n, o,
                    *std::max_element(ours.begin(), ours.end()), p, *std::max_element(peers.begin(), peers.end()),
                    p > 0 ? o / p : 0.0);
    }
    return 0;
}
