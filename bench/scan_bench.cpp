// Reading a QR code from a 12-megapixel photo (4000 x 3000 JPEG: a code of a
// web address printed at about a fifth of the frame, turned a little, over
// a noisy scene), from the file to the text, against zbarimg (zbar-tools)
// reading the same file in the same run. Ours: the picture page's loader and
// the scanner's photo reader, in process; zbarimg: its whole run, process
// start included (measured as that start alone too); the two take turns,
// round by round. Prints a Markdown report.
#include "bench/BenchSupport.h"
#include "media/engine/CImageFile.h"
#include "media/engine/Decoder.h"
#include "media/engine/QRCodeGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kScanW = 4000;
constexpr int kScanH = 3000;
constexpr int kScanRuns = 7;
const char kScanText[] = "https://example.org/tarnvel/scan?id=20261215&from=bench";

QImage photoWithCode()
{
    QImage photo(kScanW, kScanH, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < kScanH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < kScanW; ++x) {
            const int base = 110 + (x * 60) / kScanW + (y * 30) / kScanH;
            const int n = int(rng.bounded(41)) - 20;
            line[x] = qRgb(std::clamp(base + n, 0, 255), std::clamp(base + n - 10, 0, 255),
                           std::clamp(base + n - 25, 0, 255));
        }
    }
    // The code on white paper, turned 8 degrees.
    const QImage code = QRCodeGenerator::qrImageForString(QString::fromLatin1(kScanText), 700);
    QPainter p(&photo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(2300, 1400);
    p.rotate(8);
    p.fillRect(QRect(-420, -420, 840, 840), QColor(240, 238, 232));
    p.drawImage(QPoint(-350, -350), code);
    return photo;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    if (!photoWithCode().save(file, "JPEG", 90))
        return 1;

    using benchsupport::medianWorst;
    const QByteArray loadAtStart = benchsupport::loadAverage();
    // Rounds take turns: ours, then zbarimg, then zbarimg's start alone.
    std::vector<double> ours, zbar, start, zbarLessStart;
    QString oursText;
    QString zbarText;
    for (int run = 0; run < kScanRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const CImageFile::Loaded loaded = CImageFile::load(file);
        const std::optional<QString> text = Decoder::decodeImage(loaded.image, Decoder::Readers::QRCode);
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        oursText = text.value_or(QString());

        QProcess p;
        t.restart();
        p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file});
        p.waitForFinished(-1);
        zbar.push_back(double(t.nsecsElapsed()) / 1e6);
        zbarText = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        QProcess v;
        t.restart();
        v.start(QStringLiteral("zbarimg"), {QStringLiteral("--version")});
        v.waitForFinished(-1);
        start.push_back(double(t.nsecsElapsed()) / 1e6);
        zbarLessStart.push_back(std::max(1.0, zbar.back() - start.back()));
    }
    const std::vector<double> whole = benchsupport::ratios(ours, zbar);
    const std::vector<double> less = benchsupport::ratios(ours, zbarLessStart);
    std::printf("# Reading a QR code from a 12-megapixel photo\n\n");
    std::printf("%d x %d JPEG, %d rounds taking turns, median / worst; both read \"%s\": ours %s, zbarimg %s. "
                "Load average %s at the start, %s at the end.\n\n",
                kScanW, kScanH, kScanRuns, kScanText, oursText == QLatin1String(kScanText) ? "yes" : "NO",
                zbarText == QLatin1String(kScanText) ? "yes" : "NO", loadAtStart.constData(),
                benchsupport::loadAverage().constData());
    std::printf("| reader | ms, median / worst | ours / it, round by round, median / worst |\n|---|---|---|\n");
    std::printf("| ours (load + read, in process) | %s | |\n", medianWorst(ours).constData());
    std::printf("| zbarimg (whole run) | %s | %s |\n", medianWorst(zbar).constData(),
                medianWorst(whole, 2).constData());
    std::printf("| zbarimg less its start (%s ms) | %s | %s |\n", medianWorst(start).constData(),
                medianWorst(zbarLessStart).constData(), medianWorst(less, 2).constData());
    return oursText == QLatin1String(kScanText) ? 0 : 1;
}
