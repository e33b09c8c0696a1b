// The image page: opening files off the main thread, hostile files, stepping
// through the folder with the save question, saving the four ways, the
// gestures, and the editing pages behind their seams.
#include "appearance/CEffectManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "appearance/CSkinManager.h"
#include "files/screens/COpenFile.h"
#include "files/screens/GIAccordionViewController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/engine/CImageFile.h"
#include "media/screens/CImageSelectController.h"
#include "media/screens/CRotateImageController.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/media/MediaPicker.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ScrollIndicators.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

// A board of tiles 4 wide and 3 high. Pixel (0, 0) gives 0 and takes b, (4, 0) gives 1 and takes
// a, and (4, 3) gives 2 and takes b again. A picture of one pixel is therefore b alone.
QImage stripes(int w, int h, QRgb a, QRgb b)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, ((x / 4 + y / 3) % 2) ? a : b);
    return image;
}

// The buffer writes straight into the array, so the bytes are complete once the writer returns. A
// format that Qt can't write gives an empty array.
QByteArray encodedAs(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// A tiny PNG whose header claims a size (the CRC of the header is made good).
QByteArray pngClaimingSize(int width, int height)
{
    // The width stands at byte 16 and the height at byte 20, after the signature and the header's
    // length and type. Both are big-endian, whatever the machine uses.
    QByteArray png = encodedAs(stripes(1, 1, qRgb(1, 2, 3), qRgb(1, 2, 3)), "png");
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The checksum has to match the changed header, or a decoder may refuse the file for that and
    // never come to judge the size.
    quint32 crc = 0xffffffffu;
    // The sum covers the type and the 13 data bytes, 17 in all from byte 12, so it is stored at 12
    // + 17 = 29. Reading the bytes as unsigned keeps values above 127 from filling the upper bits
    // of crc.
    for (unsigned char byte : png.mid(12, 17)) {
        crc ^= byte;
        // 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    qToBigEndian<quint32>(crc ^ 0xffffffffu, png.data() + 29);
    return png;
}

// Gives an empty folder each time. What an earlier test or round left under the same name is
// removed first, so a file found there later was made since this call.
QString folderInHome(const QString& name)
{
    const QString folder = QDir(testsupport::home()).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The text of the notice shown last, or empty.
QString shownNotice(QWidget* window)
{
    const QList<CMBProgressHUD*> huds = window->findChildren<CMBProgressHUD*>();
    return huds.isEmpty() ? QString() : huds.last()->labelText();
}

// The rotate page opened from the tool row, once it is on screen.
CRotateImageController* openRotatePage(CImageSelectController* page)
{
    // The page pointer lives outside the lambda, so what the last poll found is still at hand
    // after the wait. If no rotate page appears, the caller gets null.
    page->openRotatePage();
    CRotateImageController* rotate = nullptr;
    const bool shown = testsupport::waitFor([&] {
        rotate = qobject_cast<CRotateImageController*>(page->presentedViewController());
        return rotate && rotate->isOnScreen();
    });
    return shown ? rotate : nullptr;
}

// findChildren returns a list of its own, so deleting while looping does not disturb it. The
// notices go at once, not on a later turn of the event loop, so shownNotice can't find an old one
// right after.
void clearNotices(QWidget* window)
{
    for (CMBProgressHUD* hud : window->findChildren<CMBProgressHUD*>())
        delete hud;
}

// Puts the image page behind the registry's editImage entry, and the tests open it through
// CUseOpForPubFuncs. The way from the shell to the page is thus exercised in each test, and a test
// can replace the entry to watch it.
class ImagePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobals::getGlobals()->setLanguageType(2, false);
        CScreenRegistry::pages().editImage = [](const QImage& image, platform::ViewController* over,
                                                const QString& fullPath) {
            CEffectManager::presentViewControllerEffect(
                CImageSelectController::createImageSelectController(image, fullPath), over);
        };
    }
    // Resets all the entries, not just editImage, because tests put in lambdas that refer to their
    // own local variables.
    void TearDown() override { CScreenRegistry::pages() = CScreenRegistry::Pages(); }

    // Opens the page over the screen and waits until its file is read.
    CImageSelectController* open(testsupport::ScreenWindow& screen, const QImage& image, const QString& path)
    {
        // The file is read off the main thread, so being on screen is not enough and the wait also
        // covers loading. A file that can't be read ends loading as well, so such a page is
        // returned too.
        CUseOpForPubFuncs::editImage(image, screen.root, path);
        CImageSelectController* page = nullptr;
        const bool shown = testsupport::waitFor([&] {
            page = qobject_cast<CImageSelectController*>(screen.root->presentedViewController());
            return page && page->isOnScreen() && !page->isLoading();
        });
        return shown ? page : nullptr;
    }

    // For a page without an unsaved edit; otherwise gotoBack would ask its question and the wait
    // would run out. Old notices are cleared so that the next page's are the only ones found.
    void close(testsupport::ScreenWindow& screen, CImageSelectController* page)
    {
        page->gotoBack();
        ASSERT_TRUE(testsupport::waitFor([&] { return !screen.root->presentedViewController(); }));
        clearNotices(screen.window.get());
    }
};

TEST_F(ImagePage, FileManagerHandsOverThePathAndThePageReadsTheFile)
{
    const QString folder = folderInHome("open");
    const QImage picture = stripes(40, 30, qRgb(200, 10, 10), qRgb(10, 10, 200));
    const QString path = folder + "/look.png";
    ASSERT_TRUE(picture.save(path));

    // Starts as a real image, so finding it null afterwards proves that the hook ran and was given
    // no decoded picture.
    QImage handedImage(1, 1, QImage::Format_RGB32);
    QString handedPath;
    CScreenRegistry::pages().editImage = [&](const QImage& image, platform::ViewController*, const QString& fullPath) {
        handedImage = image;
        handedPath = fullPath;
    };
    testsupport::ScreenWindow screen;
    COpenFile::openFile(path, screen.root, true, true);
    EXPECT_TRUE(handedImage.isNull()); // nothing decoded on the way
    EXPECT_EQ(handedPath, path);

    // Puts the real page opener back in place of the recording one before the file is opened for
    // good.
    SetUp();
    CImageSelectController* page = open(screen, QImage(), path);
    ASSERT_TRUE(page);
    // PNG loses nothing, so the pixels must come back exactly.
    EXPECT_EQ(page->m_ShowImage().convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(page->m_TitleButton()->title(), QStringLiteral("look.png"));
    EXPECT_FALSE(page->m_IsEditImage);
}

// Each file is opened through the normal route, and the page has to finish loading, explain itself
// and close again. A case with a null notice may end in either of two ways, which the branches
// below tell apart.
TEST_F(ImagePage, HostileFilesGiveANoticeAndNeverACrash)
{
    const QString folder = folderInHome("hostile");
    // A real decompression bomb: 100 megapixels of one colour in a few
    // kilobytes.
    QImage bomb(10000, 10000, QImage::Format_Mono);
    // At one bit for each pixel the source itself takes only about 12.5 megabytes, and a single
    // colour packs down to almost nothing.
    bomb.fill(0);
    const QByteArray bombPng = encodedAs(bomb, "png");
    // Makes sure the file really is small, so the refusal must come from the picture's dimensions
    // and not from the length of the file.
    ASSERT_LT(bombPng.size(), 200000);
    // Half of the file still holds the header with the size, so a decoder may show the upper part.
    // The first twenty bytes end before any size is given.
    const QByteArray jpeg = encodedAs(stripes(256, 256, qRgb(250, 250, 0), qRgb(0, 90, 0)), "jpeg");
    struct HostileImageCase {
        const char* name;
        QByteArray bytes;
        const char* notice; // null: a picture of the file's size may show instead
    };
    const HostileImageCase cases[] = {
        {"huge.png", pngClaimingSize(30000, 30000), "imageTooLarge"},
        {"bomb.png", bombPng, "imageTooLarge"},
        {"truncated.jpg", jpeg.left(jpeg.size() / 2), nullptr},
        {"header-only.jpg", jpeg.left(20), "imageCannotOpen"},
        {"script.png", QByteArray("print('no picture')\n"), "imageCannotOpen"},
    };
    testsupport::ScreenWindow screen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name;
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
        // Returning a page at all shows that loading came to an end for this file.
        CImageSelectController* page = open(screen, QImage(), path);
        ASSERT_TRUE(page);
        const QString notice = shownNotice(screen.window.get());
        if (c.notice) {
            EXPECT_EQ(notice, text(c.notice));
            EXPECT_TRUE(page->m_ShowImage().isNull());
        } else if (!page->m_ShowImage().isNull()) {
            // Whether a truncated file gives a partial picture depends on the decoder. If it does,
            // the picture must have the full size from the header, not the height of the part that
            // was read.
            EXPECT_EQ(page->m_ShowImage().size(), QSize(256, 256));
        } else {
            EXPECT_EQ(notice, text("imageCannotOpen"));
        }
        // The page says so where the picture would be and offers no tools;
        // they would do nothing without a picture anyway.
        if (page->m_ShowImage().isNull()) {
            ASSERT_TRUE(page->unreadableLabel());
            EXPECT_TRUE(page->unreadableLabel()->isVisible());
            EXPECT_TRUE(page->unreadableLabel()->text().contains(QString::fromLatin1(c.name)));
            EXPECT_FALSE(page->m_MenuBarView()->isEnabled());
        } else {
            // A readable picture may leave the label unmade or only hidden; both count.
            EXPECT_TRUE(!page->unreadableLabel() || page->unreadableLabel()->isHidden());
            EXPECT_TRUE(page->m_MenuBarView()->isEnabled());
        }
        if (page->m_ShowImage().isNull()) {
            page->openRotatePage();
            EXPECT_EQ(page->presentedViewController(), nullptr);
        }
        // Also clears the notices, without which the next case could read this one's.
        close(screen, page);
    }
}

// The steps build on each other, each beginning at the picture the last one ended on: b, a, c,
// then b after the dropped edit and c after the saved one.
TEST_F(ImagePage, PreviousNextAndTheSaveQuestion)
{
    const QString folder = folderInHome("steps");
    const QImage a = stripes(20, 20, qRgb(255, 0, 0), qRgb(0, 0, 0));
    const QImage b = stripes(24, 16, qRgb(0, 255, 0), qRgb(0, 0, 0));
    const QImage c = stripes(16, 24, qRgb(0, 0, 255), qRgb(0, 0, 0));
    ASSERT_TRUE(a.save(folder + "/a.png"));
    ASSERT_TRUE(b.save(folder + "/b.jpg", "JPEG", 100));
    ASSERT_TRUE(c.save(folder + "/c.png"));
    ASSERT_TRUE(testsupport::writeFile(folder + "/notes.txt", "not a picture"));

    testsupport::ScreenWindow screen;
    CImageSelectController* page = open(screen, QImage(), folder + "/b.jpg");
    ASSERT_TRUE(page);
    // The names are in order and notes.txt is left out, so b.jpg has one neighbour on each side.
    EXPECT_EQ(page->imageNames(), QStringList({"a.png", "b.jpg", "c.png"}));
    // Waits until no file is being read. Where no reading was started, as after cancel, it returns
    // at once.
    auto settle = [&] { return testsupport::waitFor([&] { return !page->isLoading(); }); };

    // Despite its name, this button, like gotoLatest, steps to the previous picture: from b.jpg to
    // a.png.
    page->m_LatestButton()->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(QFileInfo(page->m_FullPath()).fileName(), "a.png");
    EXPECT_EQ(page->m_ShowImage().convertToFormat(QImage::Format_RGB32), a);
    EXPECT_FALSE(page->m_LatestButton()->isEnabled());
    EXPECT_TRUE(page->m_NextButton()->isEnabled());
    // Two steps without waiting in between, from a.png past b.jpg to c.png. The result that counts
    // is the last one asked for, even if the first file is still being read.
    page->gotoNext();
    page->gotoNext();
    ASSERT_TRUE(settle());
    EXPECT_EQ(QFileInfo(page->m_FullPath()).fileName(), "c.png");
    EXPECT_FALSE(page->m_NextButton()->isEnabled());
    EXPECT_TRUE(page->m_LatestButton()->isEnabled());
    page->gotoNext(); // at the end: nothing is read
    EXPECT_FALSE(page->isLoading());

    // An edit, then previous: cancel stays with the edit; don't save moves
    // on and leaves the file.
    const QByteArray cBefore = testsupport::readFile(folder + "/c.png");
    // Unlike any picture in the folder, so it can't be mistaken for one that was read from a file.
    const QImage dropped = stripes(8, 8, qRgb(9, 9, 9), qRgb(99, 99, 99));
    page->changeTheImage(dropped);
    page->gotoLatest();
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("isSave"));
    alert->pressAction(alert->indexOfAction(text("cancel")));
    ASSERT_TRUE(settle());
    // After cancel, three things must still hold: the same file, the mark of an edit, and the
    // edited picture itself.
    EXPECT_EQ(QFileInfo(page->m_FullPath()).fileName(), "c.png");
    EXPECT_TRUE(page->m_IsEditImage);
    EXPECT_EQ(page->m_ShowImage(), dropped);
    page->gotoLatest();
    alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    alert->pressAction(alert->indexOfAction(text("dontSave")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(QFileInfo(page->m_FullPath()).fileName(), "b.jpg");
    // Compared byte by byte, so even rewriting the same picture would be noticed.
    EXPECT_EQ(testsupport::readFile(folder + "/c.png"), cBefore);
    EXPECT_FALSE(page->m_IsEditImage);

    // Confirming writes over the JPEG, as a JPEG, then moves on.
    const QImage edited = stripes(30, 10, qRgb(255, 255, 255), qRgb(0, 0, 0));
    page->changeTheImage(edited);
    page->gotoNext();
    alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    alert->pressAction(alert->indexOfAction(text("save")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(QFileInfo(page->m_FullPath()).fileName(), "c.png");
    // The edit came from a plain QImage, so the format has to be taken from the file being written
    // over.
    EXPECT_EQ(CImageFile::formatOf(folder + "/b.jpg"), QByteArray("jpeg"));
    // JPEG changes pixels a little, so only the size, 30 by 10, is compared.
    EXPECT_EQ(QImage(folder + "/b.jpg").size(), edited.size());
    EXPECT_FALSE(page->m_IsEditImage);
}

TEST_F(ImagePage, ClosingAfterAnEditAsksWhetherToSaveOverTheFile)
{
    const struct {
        const char* name;
        const char* answer; // null: no edit, no question
        bool written;
        bool closes;
    } cases[] = {
        {"unchanged closes at once", nullptr, false, true},
        {"save writes the file and closes", "save", true, true},
        {"don't save closes and leaves the file", "dontSave", false, true},
        {"cancel stays with the edit", "cancel", false, false},
    };
    const QImage picture = stripes(20, 12, qRgb(200, 10, 10), qRgb(0, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name in each round empties the folder, so no round sees what the one before
        // saved.
        const QString folder = folderInHome("closing");
        ASSERT_TRUE(picture.save(folder + "/p.png"));
        const QByteArray before = testsupport::readFile(folder + "/p.png");
        testsupport::ScreenWindow screen;
        CImageSelectController* page = open(screen, QImage(), folder + "/p.png");
        ASSERT_TRUE(page);
        // What the rotate page's confirmation hands back.
        const QImage turned = picture.transformed(QTransform().rotate(90));
        if (c.answer)
            page->imageRotateProcessDone(turned);
        page->gotoBack();
        if (c.answer) {
            platform::AlertController* alert = platform::AlertController::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), text("isSave"));
            // Checks the order of the answers as well as their number.
            EXPECT_EQ(alert->actionTitles(), QStringList({text("save"), text("dontSave"), text("cancel")}));
            alert->pressAction(alert->indexOfAction(text(c.answer)));
        }
        if (c.closes) {
            EXPECT_TRUE(testsupport::waitFor([&] { return !screen.root->presentedViewController(); }));
        } else {
            // Nothing is waited for here: after cancel the page must still be in place as soon as
            // the button has been pressed.
            EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
            EXPECT_EQ(screen.root->presentedViewController(), page);
            EXPECT_TRUE(page->m_IsEditImage);
            EXPECT_EQ(page->m_ShowImage(), turned);
        }
        // The PNG can be compared pixel by pixel after a save. Without one, the bytes themselves
        // must be unchanged.
        if (c.written)
            EXPECT_EQ(QImage(folder + "/p.png").convertToFormat(QImage::Format_RGB32), turned);
        else
            EXPECT_EQ(testsupport::readFile(folder + "/p.png"), before);
        clearNotices(screen.window.get());
    }
}

// Opened from the file list and saved over: the picture's row tells the new
// size and time when the list shows again, and after it reloads.
TEST_F(ImagePage, SavingOverAFileOpenedFromTheListUpdatesItsRow)
{
    const QString folder = CFunction::getSaveGroupPath(QStringLiteral("script"));
    const QString path = folder + "/p.png";
    ASSERT_TRUE(stripes(20, 12, qRgb(200, 10, 10), qRgb(0, 0, 0)).save(path));
    // A time far in the past, so the time of the save reads differently even in the short form the
    // row uses.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        // The time can only be set on an open file, and the block closes it before the list reads
        // the folder.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // The list serves as the root screen here, so the image page is looked for on the list and not
    // on screen.root.
    auto* list = GIAccordionViewController::createAccordionViewController(folder, true, true);
    testsupport::ScreenWindow screen(platform::Device::Idiom::Pad, list);
    ASSERT_TRUE(testsupport::waitFor([&] { return list->isViewLoaded() && list->shownMenuView(); }));
    // Finds the picture's row in section 0, or gives -1. It is asked again after the save, since
    // the row need not be in the same place.
    auto rowOf = [&]() -> int {
        for (int i = 0; i < list->currentRowCount(); ++i)
            if (list->makeCell({0, i}).title == "p.png")
                return i;
        return -1;
    };
    const int row = rowOf();
    ASSERT_GE(row, 0);
    const QString before = list->makeCell({0, row}).detail;
    EXPECT_TRUE(before.contains(CFunction::getDateTimeShort(old))) << before.toStdString();

    // A click on the row opens the picture.
    platform::TableView* table = list->m_TableView();
    // The row's rectangle is in the table viewport's coordinates and is mapped to the window,
    // because the click is sent to the window. It then finds its way to the row as a user's click
    // does.
    const QPoint at = table->viewport()->mapTo(screen.window.get(), table->rectForRowAtIndexPath({0, row}).center());
    QTest::mouseClick(screen.window->windowHandle(), Qt::LeftButton, {}, at);
    CImageSelectController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = qobject_cast<CImageSelectController*>(list->presentedViewController());
        return page && page->isOnScreen() && !page->isLoading();
    }));
    EXPECT_EQ(page->m_FullPath(), path);
    // A picture of 90 by 70 in place of 20 by 12, so the saved file gets a new length as well as a
    // new time.
    page->imageRotateProcessDone(stripes(90, 70, qRgb(1, 2, 3), qRgb(250, 250, 250)));
    page->gotoBack();
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    alert->pressAction(alert->indexOfAction(text("save")));
    ASSERT_TRUE(testsupport::waitFor([&] { return !list->presentedViewController(); }));
    clearNotices(screen.window.get());

    const QFileInfo saved(path);
    // Without a new time on the file, the row's check below would prove nothing.
    ASSERT_NE(saved.lastModified(), old);
    // Read before any reload, so the row must have been brought up to date by the save itself.
    const QString after = list->makeCell({0, rowOf()}).detail;
    EXPECT_TRUE(after.contains(COpenFile::getFileSize(quint64(saved.size())))) << after.toStdString();
    EXPECT_TRUE(after.contains(CFunction::getDateTimeShort(saved.lastModified()))) << after.toStdString();
    list->doRefleshTable(true);
    // Reloading from the folder must give the same text, so the update in place and the fresh
    // reading agree.
    EXPECT_EQ(list->makeCell({0, rowOf()}).detail, after);
}

// Goes through the saving entries of the page's panel one after another. Entries are chosen by
// number as the panel would do it, and the results are looked for on disk. The last entry closes
// the page, so it has to come last.
TEST_F(ImagePage, SavesToThePicturesFolderTheFileFolderAndAsBackground)
{
    // The user's Pictures folder, as the desktop names it.
    const QString config = folderInHome("xdg-config");
    const QString pictures = folderInHome("My Pictures");
    ASSERT_TRUE(testsupport::writeFile(config + "/user-dirs.dirs",
                                       QStringLiteral("XDG_PICTURES_DIR=\"%1\"\n").arg(pictures).toUtf8()));
    // The variable holds for the whole process, so its old value is kept and put back as soon as
    // the one save that needs it is done.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());

    const QString folder = folderInHome("saving");
    const QImage picture = stripes(50, 40, qRgb(250, 120, 0), qRgb(0, 40, 80));
    ASSERT_TRUE(picture.save(folder + "/p.png"));
    testsupport::ScreenWindow screen;
    CImageSelectController* page = open(screen, QImage(), folder + "/p.png");
    ASSERT_TRUE(page);
    // Twelve entries with a file behind the picture; without one there are ten, as the next test
    // checks.
    EXPECT_EQ(page->panelKeys().size(), 12);

    page->buttonClickIndex(1, nullptr); // the picture to the photo album
    // The rest of the name is made at the time of saving, so the file is found by its pattern. The
    // folder was emptied above, so a single match is the new one.
    const QStringList saved = QDir(pictures).entryList({"save_*.png"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(QImage(pictures + "/" + saved.first()).convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(shownNotice(screen.window.get()).contains(saved.first()));
    qputenv("XDG_CONFIG_HOME", oldConfig);

    page->buttonClickIndex(11, nullptr); // the picture as a new file beside it
    // p.png does not match the pattern, so only the new file is counted.
    const QStringList beside = QDir(folder).entryList({"save_*.png"}, QDir::Files);
    ASSERT_EQ(beside.size(), 1);
    EXPECT_EQ(QImage(folder + "/" + beside.first()).convertToFormat(QImage::Format_RGB32), picture);

    // As background: only a picture of the screen's shape.
    const struct {
        // By width over height, 760 / 1334 is 0.5697 against the screen's 375 / 667 = 0.5622. They
        // are 0.0075 apart, which passes, while 800 / 1334 = 0.5997 is 0.0375 away and is refused.
        // An empty picture has no shape and is refused too.
        QSize picture;
        QSizeF screen;
        bool accepted;
    } shapes[] = {
        {{750, 1334}, {375, 667}, true},
        {{1000, 1000}, {375, 667}, false},
        {{1334, 750}, {667, 375}, true},
        {{760, 1334}, {375, 667}, true}, // within a hundredth
        {{800, 1334}, {375, 667}, false},
        {{0, 0}, {375, 667}, false},
    };
    for (const auto& s : shapes)
        EXPECT_EQ(CImageSelectController::hasScreenShape(s.picture, s.screen), s.accepted) << s.picture.width();
    const QString backFile = CFunction::getSaveImagePath(CFunction::changeBackImage());
    // Removed first, so that finding the file later means this test's page wrote it.
    QFile::remove(backFile);
    // The picture is 50 by 40, which is 1.25 and far from a phone's or a pad's upright shape. A
    // refusal has to leave no file behind, as checked below.
    EXPECT_FALSE(page->setBackgroundImage(picture, true));
    EXPECT_EQ(shownNotice(screen.window.get()), text("imageSizeNote"));
    EXPECT_TRUE(page->theCutButton()->isHighlighted());
    EXPECT_FALSE(QFile::exists(backFile));

    const QImage snapshot = page->pageSnapshot();
    EXPECT_EQ(snapshot.size(), page->m_ContentViewForAllInterface()->size());
    // Empty beforehand, so the single entry found after the click belongs to that click.
    EXPECT_TRUE(QDir(CFunction::getSaveUsedBackImagePath()).isEmpty());
    page->buttonClickIndex(8, nullptr); // the page snapshot as background
    EXPECT_TRUE(QFile::exists(backFile));
    // Kept among the used backgrounds, to be chosen again.
    const QStringList used = QDir(CFunction::getSaveUsedBackImagePath()).entryList(QDir::Files);
    ASSERT_EQ(used.size(), 1);
    // The kept copy is the same file byte for byte, not a second encoding.
    EXPECT_EQ(testsupport::readFile(CFunction::getSaveUsedBackImagePath(used.first())),
              testsupport::readFile(backFile));
    EXPECT_FALSE(CSkinManager::getSkinManager()->backFullImage().isNull());
    // Setting the background also closes the page, without a call to gotoBack.
    EXPECT_TRUE(testsupport::waitFor([&] { return !screen.root->presentedViewController(); }));
    // The skin manager is shared by all tests, so its background is switched off again and the
    // file removed, leaving the next test without one.
    CSkinManager::getSkinManager()->setBackGroundUseImage(false, true);
    QFile::remove(backFile);
}

// An empty path is what tells the page that there is no file. It can still be edited and can still
// ask to save, but it has no folder to step through or write to.
TEST_F(ImagePage, PictureWithoutAFileHasNoTitleNoFolderEntriesAndNeverWrites)
{
    testsupport::ScreenWindow screen;
    CImageSelectController* page = open(screen, stripes(30, 30, qRgb(1, 1, 1), qRgb(200, 200, 200)), QString());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->m_TitleView()->isVisible());
    EXPECT_EQ(page->panelKeys().size(), 10);
    EXPECT_TRUE(page->imageNames().isEmpty());
    EXPECT_TRUE(page->saveImageToFolder(page->m_ShowImage()).isEmpty());
    page->changeTheImage(QImage()); // an editing page that gave nothing back
    EXPECT_FALSE(page->m_IsEditImage);
    page->changeTheImage(stripes(5, 5, qRgb(1, 1, 1), qRgb(2, 2, 2)));
    EXPECT_TRUE(page->m_IsEditImage);
    page->gotoNext(); // asks, but writes nowhere
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    alert->pressAction(alert->indexOfAction(text("save")));
    // Answering save clears the mark of an edit even with no file to write, so the page does not
    // ask about the same edit again.
    EXPECT_FALSE(page->m_IsEditImage);
}

TEST_F(ImagePage, PickedPhotosReplaceThePictureOrLayOverThePage)
{
    auto picker = std::make_unique<platform::RecordingMediaPicker>();
    // The plain pointer is taken before ownership moves to install(), and it is good only until
    // another picker is installed at the end of the test.
    platform::RecordingMediaPicker* fake = picker.get();
    platform::MediaPicker::install(std::move(picker));
    const QImage wide(300, 100, QImage::Format_RGB32);
    // The copy shares its pixels with wide until fill() gives it its own, so only the size is
    // taken over.
    QImage red = wide;
    red.fill(qRgb(255, 0, 0));
    QImage blue(100, 300, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    const QString folder = folderInHome("picked");
    ASSERT_TRUE(blue.save(folder + "/tall.png"));
    // Claims 30000 by 30000 pixels in its header while the file itself stays tiny.
    ASSERT_TRUE(testsupport::writeFile(folder + "/huge.png", pngClaimingSize(30000, 30000)));

    testsupport::ScreenWindow screen;
    CImageSelectController* page = open(screen, red, QString());
    ASSERT_TRUE(page);
    // No camera: a notice, nothing changes.
    page->buttonClickIndex(4, nullptr);
    EXPECT_EQ(shownNotice(screen.window.get()), text("cannotPhoto"));
    EXPECT_EQ(page->m_ShowImage(), red);

    // From the library over the page: the picture is replaced and the page
    // as it was stays behind it.
    fake->answers[platform::MediaPicker::Kind::Images] = {folder + "/tall.png"};
    page->buttonClickIndex(7, nullptr);
    // The picker answers with a path, and the file behind it is read off the main thread like any
    // other.
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->m_ShowImage().convertToFormat(QImage::Format_RGB32), blue);
    EXPECT_EQ(page->m_ImagePickerType, 1);
    ASSERT_TRUE(page->m_SaveTheBackImage());
    // The wide red picture lies behind the tall blue one. Fitted to a view of 360 by 600, red
    // would be 360 by 120 across the middle and blue 200 by 600, leaving 80 points on each side.
    // Half way down, the middle is therefore blue and x = 5 is red.
    const QImage collage = page->pageSnapshot();
    const QPoint middle = collage.rect().center();
    EXPECT_EQ(QColor(collage.pixel(middle)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(collage.pixel(5, middle.y())), QColor(255, 0, 0));

    // A hostile file from the library: a notice, the picture stays.
    clearNotices(screen.window.get());
    fake->answers[platform::MediaPicker::Kind::Images] = {folder + "/huge.png"};
    // Entry 5 picks from the library without keeping the page behind the picture, which entry 7
    // does.
    page->buttonClickIndex(5, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->isLoading(); }));
    EXPECT_EQ(shownNotice(screen.window.get()), text("imageTooLarge"));
    EXPECT_EQ(page->m_ShowImage().convertToFormat(QImage::Format_RGB32), blue);

    // The camera's photo replaces the picture.
    fake->camera = true;
    // The camera gives an image, not a path, so nothing has to be read and the checks follow
    // without a wait.
    fake->photo = red;
    page->buttonClickIndex(4, nullptr);
    EXPECT_EQ(page->m_ShowImage(), red);
    EXPECT_EQ(page->m_ImagePickerType, 2);
    // The picker is global, so it is taken out again. From here on the plain pointer above must
    // not be used.
    platform::MediaPicker::install(nullptr);
}

// Offset, scale and rotation build up over the gestures and are put back together by the double
// click, so the order of the steps is part of the test.
TEST_F(ImagePage, DragMovesWheelZoomsButtonsTurnAndDoubleClickPutsBack)
{
    testsupport::ScreenWindow screen;
    CImageSelectController* page = open(screen, stripes(60, 40, qRgb(0, 0, 0), qRgb(255, 255, 255)), QString());
    ASSERT_TRUE(page);
    CImageSelectPictureView* view = page->m_SeeImageView();
    const QPoint from = view->rect().center();

    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // A short move comes first, so the check below also covers the distance travelled before the
    // press counts as a drag.
    QTest::mouseMove(view, from + QPoint(10, 0));
    QTest::mouseMove(view, from + QPoint(40, 25));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(40, 25));
    EXPECT_EQ(view->offset(), QPointF(40, 25)); // the whole way from the press
    EXPECT_TRUE(page->barsHidden());
    EXPECT_FALSE(page->m_NavigationBar()->isVisible());
    EXPECT_FALSE(page->m_MenuBarView()->isVisible());

    // Mouse wheels report 120 for each notch, so 240 is two notches, each enlarging by 1.15: 1.15
    // x 1.15 = 1.3225.
    QWheelEvent wheel(QPointF(from), view->mapToGlobal(QPointF(from)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_NEAR(view->scale(), 1.15 * 1.15, 1e-9);

    QTest::mouseClick(view, Qt::LeftButton, {}, from); // a click shows the bars
    EXPECT_FALSE(page->barsHidden());
    EXPECT_TRUE(page->m_MenuBarView()->isVisible());
    // The buttons are found by their object names, which the page has to keep for this to work.
    page->m_MenuBarView()->widget()->findChild<platform::Button*>("turnRightButton")->click();
    EXPECT_EQ(view->rotation(), 90);
    page->m_MenuBarView()->widget()->findChild<platform::Button*>("turnLeftButton")->click();
    page->m_MenuBarView()->widget()->findChild<platform::Button*>("turnLeftButton")->click();
    // One turn right and two left make 90 - 180 = -90. The angle is kept with its sign and not
    // brought round to 270.
    EXPECT_EQ(view->rotation(), -90);

    QTest::mouseDClick(view, Qt::LeftButton, {}, from);
    EXPECT_EQ(view->offset(), QPointF());
    EXPECT_EQ(view->scale(), 1);
    EXPECT_EQ(view->rotation(), 0);

    // The fade button shows the slider; the slider whitens the picture.
    page->m_MenuBarView()->widget()->findChild<platform::Button*>("fadeButton")->click();
    EXPECT_TRUE(page->m_AlertSlider()->isVisible());
    page->m_AlertSlider()->setValue(0);
    const QImage faded = screen.shot("image-page-faded");
    // The shot is of the whole window, so the point in the view is mapped to it.
    const QPoint centre = page->m_SeeImageView()->mapTo(screen.window.get(), from);
    // The pattern is black and white, so whichever tile lies under the point, it must have become
    // pure white.
    EXPECT_EQ(QColor(faded.pixel(centre)).lightness(), 255);
}

// A seam is an entry in the registry through which the page reaches an editing page it does not
// know. For each one the test checks the empty entry first and then a filled one that answers at
// once.
TEST_F(ImagePage, EditingPagesGoThroughTheirSeams)
{
    testsupport::ScreenWindow screen;
    const QImage picture = stripes(40, 20, qRgb(255, 0, 0), qRgb(0, 0, 255));
    CImageSelectController* page = open(screen, picture, QString());
    ASSERT_TRUE(page);

    using Opener = void (CImageSelectController::*)();
    const struct {
        // A pointer to the page's method and one to the registry's entry, so the same steps can
        // run for each pair.
        Opener open;
        CScreenRegistry::Pages::ImageEditPage CScreenRegistry::Pages::*slot;
        const char* titleKey;
    } seams[] = {
        {&CImageSelectController::openCropPage, &CScreenRegistry::Pages::cropImage, "pageImageCrop"},
        {&CImageSelectController::openFilterPage, &CScreenRegistry::Pages::filterImage, "pageImageFilter"},
        {&CImageSelectController::openDrawPage, &CScreenRegistry::Pages::drawImage, "pageImageDraw"},
        {&CImageSelectController::openBubblePage, &CScreenRegistry::Pages::bubbleImage, "pageImageBubble"},
        {&CImageSelectController::openBlurPage, &CScreenRegistry::Pages::blurImage, "pageImageBlur"},
    };
    // Makes each round's edit different: 10 by 10 in the first, 11 by 10 in the second, up to 14
    // by 10. A picture left over from the round before can't pass for the new one.
    int n = 0;
    for (const auto& s : seams) {
        SCOPED_TRACE(s.titleKey);
        // Nothing registered: the picture stays.
        CScreenRegistry::pages().*s.slot = nullptr;
        const QImage before = page->m_ShowImage();
        (page->*s.open)();
        EXPECT_EQ(page->m_ShowImage(), before);
        // Filled: the page gets the current picture and takes the edit back.
        QImage given;
        platform::ViewController* givenOver = nullptr;
        const QImage edited = stripes(10 + n, 10, qRgb(n, 0, 0), qRgb(0, n, 0));
        // Calls done before it returns, so the edit is already in place when the opening method
        // comes back. It refers to this round's variables, and TearDown empties the entries
        // afterwards.
        CScreenRegistry::pages().*s.slot = [&](const QImage& image, platform::ViewController* over,
                                               const std::function<void(const QImage&)>& done) {
            given = image;
            givenOver = over;
            done(edited);
        };
        // Cleared beforehand, so finding it set shows that this edit set it and not an earlier
        // one.
        page->m_IsEditImage = false;
        (page->*s.open)();
        EXPECT_EQ(given, before);
        EXPECT_EQ(givenOver, page);
        EXPECT_EQ(page->m_ShowImage(), edited);
        EXPECT_TRUE(page->m_IsEditImage);
        ++n;
    }

    // The rotate page is the page's own: a right turn comes back turned.
    page->m_IsEditImage = false;
    // Still the last edit of the loop, 14 by 10, so a turned picture must be 10 by 14 and can't
    // equal an unturned one.
    const QImage current = page->m_ShowImage();
    CRotateImageController* rotate = openRotatePage(page);
    ASSERT_TRUE(rotate);
    rotate->Rotate90DegreesRight();
    rotate->cutDone();
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->presentedViewController(); }));
    EXPECT_EQ(page->m_ShowImage(), current.transformed(QTransform().rotate(90)));
    EXPECT_TRUE(page->m_IsEditImage);
}

TEST_F(ImagePage, ToolRowScrollsOnAPhoneFitsAPadAndThePagesLookRight)
{
    const QString folder = folderInHome("looks");
    // The colours run smoothly and stay within a byte at the far edges: red reaches 60 + 149 =
    // 209, green 120 + 74 = 194, and blue goes down to 220 - 112 = 108.
    QImage picture(900, 600, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(60 + x / 6, 120 + y / 8, 220 - x / 8));
    ASSERT_TRUE(picture.save(folder + "/landscape.png"));
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {2, 1}) {
            // Set before the window and the page are made, since the length of the texts affects
            // how wide the row becomes.
            CGlobals::getGlobals()->setLanguageType(language, false);
            const QString name = QStringLiteral("%1-%2")
                                     .arg(idiom == platform::Device::Idiom::Phone ? "phone" : "pad")
                                     .arg(language == 2 ? "en" : "cn");
            testsupport::ScreenWindow screen(idiom);
            CImageSelectController* page = open(screen, QImage(), folder + "/landscape.png");
            ASSERT_TRUE(page);
            CRemoveSuperGestureScrollView* row = page->m_MenuBarView();
            // The row's content fills at least the visible width, so a short row leaves no gap at
            // its end.
            EXPECT_GE(row->widget()->width(), row->viewport()->width());
            if (idiom == platform::Device::Idiom::Pad) {
                // A pad shows every tool whole.
                for (platform::Button* b : row->widget()->findChildren<platform::Button*>())
                    EXPECT_LE(b->geometry().right(), row->viewport()->width()) << name.toStdString() << " "
                                                                               << b->objectName().toStdString();
                EXPECT_EQ(row->horizontalScrollBar()->maximum(), 0) << name.toStdString();
            }
            // The row can be scrolled just when its content is wider than what is visible, in
            // either direction of the argument.
            EXPECT_EQ(row->widget()->width() > row->viewport()->width(), row->horizontalScrollBar()->maximum() > 0);
            EXPECT_EQ(platform::scrollIndicatorFlashes(row), row->horizontalScrollBar()->maximum() > 0 ? 1 : 0)
                << "a scrolling row says so when the page comes on screen";
            // A sign stands at each side the row goes on past, and only there.
            auto* towardsEnd = row->findChild<QWidget*>(QStringLiteral("scrollEdgeHintRight"));
            auto* towardsStart = row->findChild<QWidget*>(QStringLiteral("scrollEdgeHintLeft"));
            ASSERT_TRUE(towardsEnd && towardsStart);
            QScrollBar* across = row->horizontalScrollBar();
            EXPECT_FALSE(towardsStart->isVisible()) << name.toStdString();
            EXPECT_EQ(towardsEnd->isVisible(), across->maximum() > 0) << name.toStdString();
            if (towardsEnd->isVisible()) {
                EXPECT_EQ(towardsEnd->geometry().right(), row->viewport()->geometry().right());
                // Clicking the sign brings on the rest of the row.
                QTest::mouseClick(towardsEnd, Qt::LeftButton);
                // The click need not reach the end, so the bar is then set to its maximum to check
                // that the right sign goes away there.
                EXPECT_GT(across->value(), 0);
                EXPECT_TRUE(towardsStart->isVisible());
                across->setValue(across->maximum());
                EXPECT_FALSE(towardsEnd->isVisible());
                EXPECT_TRUE(towardsStart->isVisible());
                // Back to the start, as both the wheel check and the screenshot begin from there.
                across->setValue(0);
            }
            if (idiom == platform::Device::Idiom::Phone) {
                // The mouse wheel scrolls the row sideways.
                EXPECT_GT(row->horizontalScrollBar()->maximum(), 0);
                // One notch down, given as vertical movement only, so the row itself has to turn
                // it into sideways scrolling.
                QWheelEvent wheel(QPointF(10, 10), row->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                                  QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(row->viewport(), &wheel);
                EXPECT_GT(row->horizontalScrollBar()->value(), 0);
                row->horizontalScrollBar()->setValue(0);
            }
            screen.shot("image-page-" + name);
            page->showActionPanel();
            screen.shot("image-page-panel-" + name);
            // The panel is closed again before the rotate page is opened over the page, so the
            // last shot shows only that page.
            page->closePopupPanelView();
            CRotateImageController* rotate = openRotatePage(page);
            ASSERT_TRUE(rotate);
            rotate->Rotate90DegreesLeft();
            // The rotate page's row must fit without scrolling on both devices and in both
            // languages.
            EXPECT_EQ(rotate->m_MenuBarView()->horizontalScrollBar()->maximum(), 0);
            screen.shot("rotate-page-" + name);
        }
    }
    // The loop ends on language 1 and the setting is shared, so the tests' usual language is put
    // back.
    CGlobals::getGlobals()->setLanguageType(2, false);
}

} // namespace
