// The quick preview on real files: which files it goes through, how each
// kind shows, and moving between them by dragging and by the arrow keys.
#include "appearance/CEffectManagerNew.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "files/screens/CQLPreviewController.h"
#include "files/screens/GIAccordionViewController.h"
#include "app/CAppScreens.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/core/ModuleLoader.h"
#include "platform/core/UserDefaults.h"
#include "tests/files/FileScreenHome.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"

#include <gtest/gtest.h>

namespace {

using PreviewKind = CQLPreviewController::Kind;

// A short silent PCM sound.
QByteArray wavBytes()
{
    // At 8000 samples a second this lasts 0.1 s. Two zero bytes per sample make 1600 bytes of
    // silence, as zero is the rest level of signed 16-bit sound.
    const quint32 samples = 800;
    QByteArray data(int(samples * 2), '\0');
    QByteArray out;
    // WAV numbers are little-endian on any machine, so the bytes are appended one by one, lowest
    // first: 8000 is 0x1F40 and becomes 40 1F 00 00.
    auto u32 = [&out](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&out](quint16 v) { out.append(char(v & 0xff)); out.append(char(v >> 8)); };
    out.append("RIFF");
    // The RIFF size counts what follows this field: 36 bytes of remaining header and the samples,
    // here 36 + 1600 = 1636.
    u32(36 + quint32(data.size()));
    out.append("WAVEfmt ");
    // A format part of 16 bytes: PCM, one channel, 8000 samples a second, 16000 bytes a second, 2
    // bytes per sample frame, 16 bits per sample. The values depend on each other (8000 x 2 =
    // 16000), so a change to one needs the others adjusted.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(data.size()));
    return out + data;
}

// Gives a test a fresh home and a folder to fill. The controller is reached through preview,
// either shown in a window by open() or set by the test itself.
class QuickPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::freshFileScreenHome();
        folder = CFunction::getSaveOtherFilesPath() + "/mixed";
        // The subfolder is there on purpose: a test that counts the items of this folder also
        // shows that a folder is not one of them.
        ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    }
    void TearDown() override
    {
        // The window and its screen go before the registered pages are cleared, so the screen does
        // not outlive what it may call.
        window.reset();
        CScreenRegistry::clearForTesting();
    }
    void writePdf(const QString& path, int pages)
    {
        QPdfWriter pdf(path);
        // Declared after the writer and so destroyed before it: the painting ends while the device
        // still exists.
        QPainter p(&pdf);
        for (int i = 0; i < pages; ++i) {
            // A new QPdfWriter already has its first page, so a page is added just between two.
            // Calling newPage() for i = 0 as well would give one page too many.
            if (i)
                pdf.newPage();
            // The fill covers the whole sheet, so a pixel from the middle tells a drawn page from
            // white paper.
            p.fillRect(QRect(0, 0, pdf.width(), pdf.height()), Qt::darkBlue);
            p.drawText(QPoint(200, 200), QStringLiteral("page %1").arg(i + 1));
        }
    }
    // Shows path in a new window, replacing a former one, and waits until there is a view for the
    // first item, because the tests use currentView() without waiting themselves.
    CQLPreviewController* open(const QString& path, platform::Device::Idiom idiom = platform::Device::Idiom::Pad)
    {
        preview = CQLPreviewController::createPreviewController(path);
        window = std::make_unique<testsupport::ScreenWindow>(idiom, preview);
        EXPECT_TRUE(testsupport::waitFor([this] { return preview->isOnScreen() && preview->currentView(); }));
        return preview;
    }
    // Uses just the count and the index access of the controller, so it also works for one that is
    // not shown in a window.
    QStringList itemNames() const
    {
        QStringList names;
        for (int i = 0; i < preview->getFilesNum(); ++i)
            names << preview->getTheUrlByIndex(i).fileName();
        return names;
    }
    // A drag across the shown item's view.
    void drag(qreal dx, qreal dy = 0)
    {
        QWidget* view = preview->currentView();
        const QPoint at(view->width() / 2, view->height() / 2);
        // childAt() finds the child under the point, so the press lands on the widget a real
        // finger would hit; it is null where no child lies, and then the view itself is used. The
        // point is converted to that widget's own coordinates.
        QWidget* under = view->childAt(at);
        QWidget* target = under ? under : view;
        testsupport::Finger finger(target, target->mapFrom(view, at));
        finger.moveBy(dx, dy);
        finger.lift();
        // Runs what the lift has queued, so that callers can read the new index at once.
        QCoreApplication::processEvents();
    }

    // Gives an empty string when the title view is missing or is not a Label, so a comparison
    // fails instead of crashing.
    QString shownTitle() const
    {
        auto* label = qobject_cast<platform::Label*>(preview->m_NavigationItem()->titleView());
        return label ? label->text() : QString();
    }

    QString folder;
    // Not owned by the fixture. After open() it is the controller in the window; the item test
    // lets it point at one held by a local unique_ptr.
    CQLPreviewController* preview = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

} // namespace

TEST_F(QuickPreviewTest, ItemsArePlainFilesOfTheFolderAskedForFirst)
{
    ASSERT_TRUE(testsupport::writeFile(folder + "/a.pdf", "x"));
    ASSERT_TRUE(testsupport::writeFile(folder + "/b.txt", "b"));
    const QString outside = QDir::tempPath() + "/tarnvel-preview-outside.txt";
    ASSERT_TRUE(testsupport::writeFile(outside, "secret"));
    // Both links lie in the folder, so their own paths do not tell them apart; it is the target
    // that decides. The link's target comes first in QFile::link(), the new name second.
    ASSERT_TRUE(QFile::link(outside, folder + "/out.txt"));
    ASSERT_TRUE(QFile::link(folder + "/b.txt", folder + "/in.txt"));

    // This controller goes into no window, so the test owns it. preview just borrows it for
    // itemNames().
    std::unique_ptr<CQLPreviewController> c(CQLPreviewController::createPreviewController(folder + "/b.txt"));
    preview = c.get();
    // The file asked for is item 0. The order of the others is not part of the check, so they are
    // sorted.
    QStringList rest = itemNames().mid(1);
    rest.sort();
    // No folder; no link out of the document area; one inside is an item.
    EXPECT_EQ(itemNames().value(0), "b.txt");
    EXPECT_EQ(rest, (QStringList{"a.pdf", "in.txt"}));
    // The shared delegate has to agree with the controller about count and first item.
    auto* source = CQLPreviewControllerDelegateInstance::getQLPreviewControllerDelegateInstance();
    EXPECT_EQ(source->numberOfPreviewItemsInPreviewController(preview), 3);
    EXPECT_EQ(source->previewControllerPreviewItemAtIndex(preview, 0), QUrl::fromLocalFile(folder + "/b.txt"));
    // Valid indexes run from 0 to 2 here; one past the end and a negative one give an empty URL.
    EXPECT_TRUE(preview->getTheUrlByIndex(3).isEmpty());
    EXPECT_TRUE(preview->getTheUrlByIndex(-1).isEmpty());

    // With the folder missing there is nothing to go through, so the requested path is not listed
    // on its own either.
    std::unique_ptr<CQLPreviewController> lost(
        CQLPreviewController::createPreviewController(folder + "/gone/x.txt"));
    EXPECT_EQ(lost->getFilesNum(), 0);
    QFile::remove(outside);
}

TEST_F(QuickPreviewTest, EachKindShowsAsItselfOrElseItsInformation)
{
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + "/picture.png"));
    ASSERT_TRUE(testsupport::writeFile(folder + "/code.py", "def f(x):\n    return 'hi'  # note\n"));
    writePdf(folder + "/doc.pdf", 2);
    ASSERT_TRUE(testsupport::writeFile(folder + "/sound.wav", wavBytes()));
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "1",
                                            "-pix_fmt", "yuv420p", folder + "/film.mp4"}),
              0);
    ASSERT_TRUE(testsupport::writeFile(folder + "/broken.mp4", "not really a film"));
    // The length has to be given: taken as a plain C string, the data would end at its first zero
    // byte and the file would be empty.
    ASSERT_TRUE(testsupport::writeFile(folder + "/data.bin", QByteArray("\x00\x01\x02", 3)));
    // These two have the suffix of a picture and a PDF but not the content, so going by the name
    // alone would give the wrong kind.
    ASSERT_TRUE(testsupport::writeFile(folder + "/broken.png", "no picture"));
    ASSERT_TRUE(testsupport::writeFile(folder + "/broken.pdf", "%PDF-1.4 cut"));

    open(folder + "/code.py");
    // broken.mp4 is not in this table: that it cannot be played is known only after the player has
    // tried, so it is checked further down with a wait. The kinds here must be right as soon as
    // showItem() returns.
    const QList<std::pair<const char*, PreviewKind>> cases = {
        {"code.py", PreviewKind::Text},     {"picture.png", PreviewKind::Image}, {"doc.pdf", PreviewKind::Pdf},
        {"sound.wav", PreviewKind::Audio},  {"film.mp4", PreviewKind::Video},    {"data.bin", PreviewKind::Info},
        {"broken.png", PreviewKind::Info},  {"broken.pdf", PreviewKind::Info},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        // Just the place of the opened file is certain, at 0, so the others are looked up by their
        // full path.
        const int index = int(preview->m_Files().indexOf(folder + "/" + name));
        ASSERT_GE(index, 0);
        preview->showItem(index);
        EXPECT_EQ(preview->currentIndex(), index);
        EXPECT_EQ(preview->currentKind(), kind);
        EXPECT_TRUE(preview->currentView()->isVisible());
    }
    // The PDF came through the PDF module, loaded by its first page.
    EXPECT_TRUE(platform::ModuleLoader::isLoaded("pdf"));

    preview->showItem(int(preview->m_Files().indexOf(folder + "/picture.png")));
    EXPECT_EQ(preview->shownPicture().size(), QSize(64, 32));

    preview->showItem(int(preview->m_Files().indexOf(folder + "/doc.pdf")));
    EXPECT_EQ(preview->pageCount(), 2);
    const QImage page = preview->shownPicture();
    ASSERT_FALSE(page.isNull());
    // The page is drawn: its dark fill, not a blank sheet.
    EXPECT_LT(qBlue(page.pixel(page.width() / 2, page.height() / 2)), 200);
    // Qt::darkBlue is red 0, green 0, blue 128, which lies below both limits; white paper has 255
    // in either channel and fails both checks.
    EXPECT_LT(qRed(page.pixel(page.width() / 2, page.height() / 2)), 60);

    // Sounds and films load in the player; one it cannot read shows its
    // information instead.
    for (const char* name : {"sound.wav", "film.mp4"}) {
        SCOPED_TRACE(name);
        preview->showItem(int(preview->m_Files().indexOf(folder + "/" + name)));
        // The player comes from the multimedia module: read through its
        // properties (QMediaPlayer's values: 7 invalid media, 1 playing).
        QObject* player = preview->mediaPlayer();
        // Fatal, as the lines below use the pointer.
        ASSERT_TRUE(player);
        EXPECT_EQ(player->property("source").toUrl(), QUrl::fromLocalFile(folder + "/" + name));
        // Read: its length known (a film then shows its first picture, paused).
        EXPECT_TRUE(testsupport::waitFor([player] { return player->property("duration").toLongLong() > 0; }));
        EXPECT_NE(player->property("mediaStatus").toInt(), 7);
        EXPECT_NE(player->property("playbackState").toInt(), 1);
    }
    // The loop ended on film.mp4, so this is the film's player. With the names in the other order
    // it would be that of the sound.
    EXPECT_TRUE(preview->mediaPlayer()->property("hasVideo").toBool());
    window->shot("preview-film-pad");
    // The player reports an unreadable film some time after showItem(), so the change to the
    // information view is waited for. The player must be gone by then.
    preview->showItem(int(preview->m_Files().indexOf(folder + "/broken.mp4")));
    EXPECT_TRUE(testsupport::waitFor([this] { return preview->currentKind() == PreviewKind::Info; }));
    EXPECT_FALSE(preview->mediaPlayer());

    // Code: read-only, and coloured.
    preview->showItem(0);
    // Item 0 is code.py, the file passed to open(). The cast also proves that code is shown in the
    // view with line numbers.
    auto* code = dynamic_cast<CLineNumTextView*>(preview->currentView());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(), "def f(x):\n    return 'hi'  # note\n");
    EXPECT_TRUE(code->getTextView()->isReadOnly());
    // The colours may arrive after the text. They are looked for in the layout of the first line,
    // where a highlighter puts its formats without changing the document's own text formats.
    ASSERT_TRUE(testsupport::waitFor(
        [code] { return !code->getTextView()->document()->firstBlock().layout()->formats().isEmpty(); }));
    EXPECT_FALSE(preview->mediaPlayer());
    window->shot("preview-code-pad");
    preview->showItem(int(preview->m_Files().indexOf(folder + "/doc.pdf")));
    window->shot("preview-pdf-pad");
    preview->showItem(int(preview->m_Files().indexOf(folder + "/data.bin")));
    window->shot("preview-info-pad");
}

// A file of one long line shows whole, cut into short paragraphs.
TEST_F(QuickPreviewTest, AFileOfOneLongLineShowsInShortParagraphs)
{
    // One line of 5 + 300000 + 2 = 300007 bytes, with the closing quote and the line end counted.
    const QByteArray line = "x = \"" + QByteArray(300000, 'a') + "\"\n";
    ASSERT_TRUE(testsupport::writeFile(folder + "/line.py", line));
    open(folder + "/line.py");
    auto* code = dynamic_cast<CLineNumTextView*>(preview->currentView());
    ASSERT_TRUE(code);
    // The cuts must not show in text(), which has to give back the file's content exactly.
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
    EXPECT_TRUE(code->text() == QString::fromLatin1(line));
    const QTextDocument* doc = code->getTextView()->document();
    EXPECT_GT(doc->blockCount(), 10);
    // The limit is twice the constant, which leaves room for a cut that does not fall exactly on
    // it. The assertion is fatal, so the first overlong paragraph ends the loop.
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        ASSERT_LE(b.length(), 2 * CYRTextStorage::kUnitsPerLongLineParagraph) << b.blockNumber();
}

// A film alone in its folder is titled by its name: there is nothing to
// count.
TEST_F(QuickPreviewTest, AFileAloneInItsFolderShowsNoCount)
{
    // A folder of its own, again with a subfolder, which must neither become an item nor make the
    // title show a count.
    const QString alone = CFunction::getSaveOtherFilesPath() + "/alone";
    ASSERT_TRUE(QDir().mkpath(alone + "/sub"));
    ASSERT_TRUE(testsupport::writeFile(alone + "/clip.mp4", "not really a film"));
    open(alone + "/clip.mp4");
    ASSERT_EQ(preview->getFilesNum(), 1);
    EXPECT_EQ(shownTitle(), "clip.mp4");
}

TEST_F(QuickPreviewTest, DragsAndArrowKeysMoveThroughTheFiles)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, name));
    // b.txt becomes item 0 although a.txt comes before it by name, as the opened file is put
    // first.
    open(folder + "/b.txt", platform::Device::Idiom::Phone);
    ASSERT_EQ(preview->getFilesNum(), 3);
    EXPECT_EQ(preview->currentIndex(), 0);

    // The title counts from 1, so index 0 shows as 1/3.
    EXPECT_EQ(shownTitle(), "b.txt (1/3)");
    // A drag to the left, with negative dx, brings the next file; one to the right goes back.
    drag(-150);
    EXPECT_EQ(preview->currentIndex(), 1);
    drag(-150);
    EXPECT_EQ(preview->currentIndex(), 2);
    EXPECT_EQ(shownTitle(), preview->getTheUrlByIndex(2).fileName() + " (3/3)");
    drag(-150); // the last file: nothing further
    EXPECT_EQ(preview->currentIndex(), 2);
    drag(150);
    EXPECT_EQ(preview->currentIndex(), 1);
    // Too short, or mostly up and down: no swipe.
    drag(-30);
    // Here 80 sideways is outweighed by 120 downwards. Both drags start from index 1, which has a
    // neighbour on either side, so an unchanged index cannot be put down to the end of the list.
    drag(-80, 120);
    EXPECT_EQ(preview->currentIndex(), 1);

    // The arrow keys, also while the text has the focus.
    ASSERT_TRUE(preview->becomeFirstResponder());
    // First the key goes to the page's own view, which turns back from index 1 to 0.
    QTest::keyClick(preview->view(), Qt::Key_Left);
    EXPECT_EQ(preview->currentIndex(), 0);
    auto* text = dynamic_cast<CLineNumTextView*>(preview->currentView());
    ASSERT_TRUE(text);
    text->getTextView()->setFocus();
    // This key goes to the inner text widget, which would normally use it to move its cursor; it
    // has to turn the page instead.
    QTest::keyClick(text->getTextView(), Qt::Key_Right);
    EXPECT_EQ(preview->currentIndex(), 1);
    // Each file was written with its own name as content, so this shows that the view has changed
    // along with the index.
    EXPECT_EQ(preview->getTheUrlByIndex(preview->currentIndex()).fileName(),
              dynamic_cast<CLineNumTextView*>(preview->currentView())->text());
}

TEST_F(QuickPreviewTest, OpenerAndFileManagerShowThePreview)
{
    ASSERT_TRUE(testsupport::writeFile(folder + "/data.bin", "x"));
    // Registers the app's screens, as the file manager opens other pages through the registry;
    // TearDown() clears it again.
    CAppScreens::registerAll();
    GIAccordionViewController* screen =
        GIAccordionViewController::createAccordionViewController(folder, true, false);
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad, screen);
    ASSERT_TRUE(testsupport::waitFor([screen] { return screen->isOnScreen(); }));
    // A file of no kind of its own opens in the preview.
    const int row = screen->m_Accordion()->getOneFileNameIndex("data.bin");
    // A negative row means the file is not in the list, and the tap below would have no target.
    ASSERT_GE(row, 0);
    screen->m_TableView()->tapRow({0, row});
    auto* shown = qobject_cast<CQLPreviewController*>(screen->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->m_FullPath(), folder + "/data.bin");
    ASSERT_TRUE(testsupport::waitFor([shown] { return shown->isOnScreen(); }));
    EXPECT_EQ(shown->currentKind(), PreviewKind::Info);
}

// A quick sideways drag through the window on a card or a picture turns to
// the next file; the page's own close gestures leave it alone.
TEST_F(QuickPreviewTest, AQuickSidewaysDragThroughTheWindowTurnsThePageAndKeepsThePreview)
{
    // Together with the two .bin files, which show as information cards, this lets the drags pass
    // over both kinds of view.
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + "/b-picture.png"));
    for (const char* name : {"a.bin", "c.bin"})
        ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, name));
    CAppScreens::registerAll();
    // The pages' close gestures as the app has them.
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    for (const platform::Device::Idiom idiom : {platform::Device::Idiom::Pad, platform::Device::Idiom::Phone}) {
        SCOPED_TRACE(idiom == platform::Device::Idiom::Pad ? "pad" : "phone");
        GIAccordionViewController* screen =
            GIAccordionViewController::createAccordionViewController(folder, true, false);
        window = std::make_unique<testsupport::ScreenWindow>(idiom, screen);
        ASSERT_TRUE(testsupport::waitFor([screen] { return screen->isOnScreen(); }));
        const int row = screen->m_Accordion()->getOneFileNameIndex("a.bin");
        ASSERT_GE(row, 0);
        platform::TableView* table = screen->m_TableView();
        testsupport::tapAt(table->viewport(), table->rectForRowAtIndexPath({0, row}).center());
        // A QPointer turns null when its object is destroyed, so a preview that was closed by
        // mistake is noticed and not read after its end.
        QPointer<CQLPreviewController> shown = qobject_cast<CQLPreviewController*>(screen->presentedViewController());
        ASSERT_TRUE(shown);
        ASSERT_TRUE(testsupport::waitFor([shown] { return shown->isOnScreen() && shown->currentView(); }));
        ASSERT_EQ(shown->getFilesNum(), 3);

        // Each drag ends in one turn of the event loop, as fast as a flick,
        // across most of the card: far enough to close a page.
        auto flick = [&](int direction) {
            QWidget* view = shown->currentView();
            const QPoint mid = view->rect().center();
            // Seven tenths of the width, centred on the view. At a width of 400, direction -1
            // gives dx = -280: the drag starts 140 right of the middle and ends 140 left of it.
            const int dx = direction * view->width() * 7 / 10;
            testsupport::dragAt(view, mid - QPoint(dx / 2, 0), mid + QPoint(dx / 2, 0), 3);
            QCoreApplication::processEvents();
        };
        QStringList seen = {shown->getTheUrlByIndex(shown->currentIndex()).fileName()};
        // Two drags forward and one back: the index goes from 0 to 1, to 2 and back to 1.
        for (const int direction : {-1, -1, 1}) {
            const int before = shown->currentIndex();
            flick(direction);
            // A closing page goes a moment after the drag ends.
            testsupport::waitFor([&] {
                // Ends on whichever comes first: the preview destroyed, no longer presented, or
                // turned to another file. The null test stands first because the last part uses
                // the pointer. The result is ignored here, as the assertions after it tell the
                // cases apart.
                return !shown || screen->presentedViewController() != shown || shown->currentIndex() != before;
            });
            ASSERT_TRUE(shown && screen->presentedViewController() == shown) << "the preview was closed";
            ASSERT_TRUE(testsupport::waitFor([&] { return shown->currentView() && shown->currentView()->isVisible(); }));
            seen << shown->getTheUrlByIndex(shown->currentIndex()).fileName();
        }
        EXPECT_EQ(seen.size(), 4);
        // Index 1 at the end shows that no drag turned more than one page: a double turn would
        // have led elsewhere.
        EXPECT_EQ(shown->currentIndex(), 1);
        EXPECT_EQ(seen.value(1), shown->getTheUrlByIndex(1).fileName());
        EXPECT_EQ(seen.value(2), shown->getTheUrlByIndex(2).fileName());
        // Closes this round's window and screen before the next round builds its own for the other
        // device.
        window.reset();
    }
    // Takes the close gestures away again, so that later tests run without them.
    CEffectManagerNew::clearEffectManagerNew();
}

// A drag along the player's position slider moves the position, not to
// another file.
TEST_F(QuickPreviewTest, DraggingThePlayersSliderStaysOnTheSound)
{
    ASSERT_TRUE(testsupport::writeFile(folder + "/a.wav", wavBytes()));
    // The second sound is needed: with one file a drag could not turn the page in any case, and
    // the test would prove nothing.
    ASSERT_TRUE(testsupport::writeFile(folder + "/b.wav", wavBytes()));
    open(folder + "/a.wav");
    ASSERT_EQ(preview->currentKind(), PreviewKind::Audio);
    auto* slider = preview->currentView()->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    // The drag runs at half the slider's height, from nine tenths of its width to one tenth; at a
    // width of 400 that is from 360 to 40, a long way to the left.
    const int y = slider->height() / 2;
    // Leftwards: the way that would bring the next file.
    testsupport::dragAt(slider, QPoint(slider->width() * 9 / 10, y), QPoint(slider->width() / 10, y));
    QCoreApplication::processEvents();
    // From index 0 a swipe to the left would have led to 1, so 0 shows that the slider kept the
    // drag to itself.
    EXPECT_EQ(preview->currentIndex(), 0);
    EXPECT_EQ(preview->currentKind(), PreviewKind::Audio);
}
