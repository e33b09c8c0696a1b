// Opening a large rich-text note: a 20 MB note holding 100 pictures on its
// page (pad), until its text is shown and until every picture has decoded,
// with the longest stall of the main thread; beside the single-file page
// opening a text file of the same text in the same run.
#include "appearance/CEffectManager.h"
#include "bench/BenchSupport.h"
#include "editor/text/CCodeDocument.h"
#include "editor/engine/CDataPacket.h"
#include "editor/screens/CEditFileController.h"
#include "editor/screens/CEditFileRtController.h"
#include "editor/engine/CRtTextManager.h"
#include "platform/widgets/Application.h"
#include "platform/core/Device.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using namespace benchsupport;

// The note holds one text part more than this, 101, so each picture has text on both sides.
constexpr int kPictures = 100;
// The size aimed at for text and pictures together; the text gets whatever the JPEGs leave.
constexpr qint64 kNoteBytes = 20 * 1024 * 1024;
constexpr int kRuns = 5;

// Gives each index its own colours and caption. The start hue moves by 37 degrees per index and
// wraps at 360: picture 10 runs from hue 370 % 360 = 10 to hue 490 % 360 = 130.
QByteArray benchPicture(int i)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1024, 768);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 180, 230));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 64));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("picture %1").arg(i));
    // Painting has to be finished before the image goes to the encoder.
    painter.end();
    return CRtTextManager::jpegOf(image);
}

// The note and a text file holding the same text.
qint64 writeFiles(const QString& notePath, const QString& textPath)
{
    // The pictures come first because their compressed sizes decide how much text fits.
    std::vector<QByteArray> pictures;
    qint64 pictureBytes = 0;
    for (int i = 0; i < kPictures; ++i) {
        pictures.push_back(benchPicture(i));
        // Five bytes are counted on top of each JPEG, 500 for the hundred, and the text budget
        // shrinks by as much.
        pictureBytes += pictures.back().size() + 5;
    }
    const qint64 textBytes = kNoteBytes - pictureBytes;
    const QByteArray line = QByteArray("for i in range(10):  # 笔记 notes on loops\n    print(i * i)\n");
    // Integer division: if the pictures took 5,000,000 bytes, 15,971,520 / 101 would give 158,133
    // bytes for each part.
    const qint64 perPart = textBytes / (kPictures + 1);
    QByteArray part;
    // Only whole copies are added, so a part ends up less than one copy short of its share and no
    // multi-byte character is split.
    while (part.size() + line.size() <= perPart)
        part += line;
    CDataPacket packet;
    QByteArray allText;
    // Runs up to and including kPictures; the check below leaves out the picture after the last
    // text part.
    for (int i = 0; i <= kPictures; ++i) {
        packet.packetAddI(CRtTextManager::kTextKind, 1);
        packet.packetAddS(part);
        allText += part;
        if (i < kPictures) {
            packet.packetAddI(CRtTextManager::kPictureKind, 1);
            packet.packetAddS(pictures[size_t(i)]);
        }
    }
    QFile note(notePath);
    QFile text(textPath);
    // A short write counts as a failure like a failed open. The files are flushed and closed when
    // the QFile objects go out of scope.
    if (!note.open(QIODevice::WriteOnly) || note.write(packet.packetValue()) != packet.packetValue().size()
        || !text.open(QIODevice::WriteOnly) || text.write(allText) != allText.size())
        return -1;
    return packet.packetValue().size();
}

// Sends the page back and waits up to 20 seconds until root presents nothing. The next page is
// presented from the same root, so main gives up when this returns false.
bool closePage(platform::ViewController* root, CEditFileController* page)
{
    page->gotoBack();
    return waitFor([root] { return root->presentedViewController() == nullptr; }, 20000);
}

} // namespace

int main(int argc, char** argv)
{
    platform::Application::mapLargeAllocations();
    QApplication app(argc, argv);
    const PadScreens screens;
    platform::Window window;
    window.resize(platform::Device::defaultScreenSize(platform::Device::Idiom::Pad));
    platform::Device::setMainWindow(&window);
    auto* root = new platform::ViewController;
    window.setRootViewController(root);
    window.show();

    QTemporaryDir dir;
    const QString notePath = dir.path() + QStringLiteral("/note.fwrt");
    const QString textPath = dir.path() + QStringLiteral("/note.py");
    const qint64 noteSize = writeFiles(notePath, textPath);
    if (noteSize < 0) {
        std::printf("could not write the files\n");
        return 1;
    }

    const QByteArray loadAtStart = loadAverage();
    std::vector<double> rtText, rtAll, rtGap, plainText, plainGap;
    int rtOk = 0;
    int plainOk = 0;
    for (int run = 0; run < kRuns; ++run) {
        CEditFileRtController* rt = nullptr;
        // Stays at -1 unless textShown arrives, which keeps such a round out of the figures below.
        double shownAt = -1;
        QElapsedTimer clock;
        const TimedRun r = runWatchingMainThread(
            [&] {
                // Started before the page is created, so that creation counts in the time to text.
                clock.start();
                rt = CEditFileRtController::createEditFileRtController(true, notePath);
                // Connected before the page is presented, so a signal sent during presentation is
                // not missed. With rt as the context object, the connection ends with the page.
                QObject::connect(rt, &CEditFileRtController::textShown, rt,
                                 [&] { shownAt = double(clock.nsecsElapsed()) / 1e6; });
                CEffectManager::presentViewControllerEffect(rt, root);
            },
            [&] { return rt && rt->isFullyLoaded(); }, 60000);
        // The three lists grow together, and only for a round that finished in time, undamaged and
        // with its text shown.
        if (r.ok && !rt->isDamaged() && shownAt > 0) {
            ++rtOk;
            rtText.push_back(shownAt);
            rtAll.push_back(r.ms);
            rtGap.push_back(r.worstGapMs);
        }
        // A page that failed its round is closed too, because root must be free for the next one.
        if (rt && !closePage(root, rt))
            return 1;
        settle(300);

        CEditFileController* plain = nullptr;
        // The time here ends when the document is loaded; it is this figure that the note's time
        // to text is set against.
        const TimedRun p = runWatchingMainThread(
            [&] {
                plain = CEditFileController::createEditFileController(true, textPath);
                CEffectManager::presentViewControllerEffect(plain, root);
            },
            [&] { return plain && plain->document() && plain->document()->isLoaded(); }, 60000);
        if (p.ok) {
            ++plainOk;
            plainText.push_back(p.ms);
            plainGap.push_back(p.worstGapMs);
        }
        if (plain && !closePage(root, plain))
            return 1;
        settle(300);
    }

    std::printf("Rich-text note benchmark (%d rounds, the single-file page taking its turn after the note; median /\n"
                "worst; load average %s at the start, %s at the end)\n\n",
                kRuns, loadAtStart.constData(), loadAverage().constData());
    std::printf("note: %.1f MB, %d pictures of 1024 x 768; pad page\n", double(noteSize) / (1024 * 1024), kPictures);
    std::printf("  opens that finished: rich text %d of %d, text %d of %d\n", rtOk, kRuns, plainOk, kRuns);
    std::printf("  rich-text page: text shown      %s ms\n", medianWorst(rtText).constData());
    std::printf("  rich-text page: all pictures    %s ms\n", medianWorst(rtAll).constData());
    std::printf("  rich-text page: longest stall   %s ms\n", medianWorst(rtGap).constData());
    std::printf("  single-file page, same text     %s ms\n", medianWorst(plainText).constData());
    std::printf("  ratio (text shown), round by round %s\n", medianWorst(ratios(rtText, plainText), 2).constData());
    std::printf("  single-file page: longest stall %s ms\n", medianWorst(plainGap).constData());
    std::printf("  goal: under 1000 ms to text and pictures, no stall over 100 ms\n");
    // The window outlives root, so it must let go of it before the delete.
    window.setRootViewController(nullptr);
    delete root;
    return 0;
}
