#pragma once
// The peer of the box-blur benchmarks: NumPy doing the same separable box
// (edge padding, running sums) on random pixels, in /usr/bin/python3; the
// time is taken inside Python so the interpreter's start does not count.
#include <QHash>
#include <QList>
#include <QProcess>
#include <QStringList>

namespace benchsupport {

// The median and the worst milliseconds of `runs` blurs of a w x h picture
// for each box side.
struct PeerMs {
    double median = -1;
    double worst = -1;
};

inline QHash<int, PeerMs> numpyBoxBlurMs(int w, int h, const QList<int>& boxes, int runs)
{
    static const char* kPeer = R"PY(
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
for n in map(int, sys.argv[3].split(',')):
    runs = []
    for _ in range(int(sys.argv[4])):
        t = time.perf_counter(); box(img, n); runs.append(time.perf_counter() - t)
    runs.sort()
    print(n, runs[len(runs) // 2] * 1000, runs[-1] * 1000)
)PY";
    QStringList sides;
    for (int n : boxes)
        sides << QString::number(n);
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPeer), QString::number(w),
                                                    QString::number(h), sides.join(QLatin1Char(',')),
                                                    QString::number(runs)});
    peer.waitForFinished(600000);
    QHash<int, PeerMs> ms;
    for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 3)
            ms.insert(f[0].toInt(), {f[1].toDouble(), f[2].toDouble()});
    }
    return ms;
}

} // namespace benchsupport
