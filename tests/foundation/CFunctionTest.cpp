/*
 * Checks the general helpers: texts for sizes, dates and versions, colours, line edits in the code
 * editor, file listing and removal, image scaling and cutting, view snapshots and audio formats.
 * Most checks are tables of input and expected output, and the image checks paint flat colours and
 * probe single pixels to see which part of a picture ended up where. Tests that change
 * process-wide state, such as the device idiom, the URL handler or the home folder, put it back or
 * reset it before they end.
 */
#include "foundation/ui/CFunction.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/Device.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One flat colour over the whole image, so a probed pixel tells which picture it came from.
QImage filled(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

// An image of four coloured quadrants: red top-left, green top-right, blue
// bottom-left, yellow bottom-right.
QImage quadrants(int w, int h)
{
    // A new QImage holds undefined pixels; the four rectangles cover it completely. The right and
    // lower parts take the remainder, so odd sizes leave no gap.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return img;
}

QColor at(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y);
}

} // namespace

TEST(CFunction, DiskSpaceTexts)
{
    // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB and rounds up to "1,024 KB". At most two decimals are kept, so
    // 1234567 / 1048576 = 1.177 gives "1.18 MB", and trailing zeros are dropped.
    const std::pair<float, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1,023 B"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {1048575, "1,024 KB"},
        {1048576 * 2.5f, "2.5 MB"},
        {1234567, "1.18 MB"},
        {1073741824.0f, "1 GB"},
        {1073741824.0f * 1500, "1,500 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CFunction::getDiskSpaceStr(bytes), QLatin1String(text)) << bytes;
    // A negative count has no sensible text, so just the unit at the end is checked.
    EXPECT_TRUE(CFunction::getDiskSpaceStr(-1).endsWith(QLatin1String(" GB")));
    EXPECT_GT(CFunction::getTotalDiskSpaceInBytes(), 0.0f);
}

TEST(CFunction, ColourConversions)
{
    // Every 0..255 value survives text form and back.
    for (int v = 0; v <= 255; ++v) {
        // The three parts differ for most values, so swapped channels would show: 200 gives
        // "200,55,100".
        const QString text = QStringLiteral("%1,%2,%3").arg(v).arg(255 - v).arg(v / 2);
        const QColor c = CFunction::getUIColorFromRGBStr(text);
        ASSERT_EQ(CFunction::getRGBStrFromUIColor(c), text);
        ASSERT_EQ(c.alpha(), 255);
    }
    // An invalid colour is written as black, while a text or list with fewer than three parts is
    // read as white.
    EXPECT_EQ(CFunction::getRGBStrFromUIColor(QColor()), QStringLiteral("0,0,0"));
    EXPECT_EQ(CFunction::getRGBStrFromUIColor(QColor::fromHsv(0, 255, 255)), QStringLiteral("255,0,0"));
    EXPECT_EQ(CFunction::getUIColorFromRGBStr(QStringLiteral("1,2")), QColor(Qt::white));
    EXPECT_EQ(CFunction::getUIColorFromRGBStr(QString()), QColor(Qt::white));

    // The alpha of 0.3 is given so that its loss can be seen: three numbers come out, and the
    // colour built back from them is opaque.
    const QVariantList rgb = CFunction::getRGBFromUIColor(QColor::fromRgbF(0.25, 0.5, 1.0, 0.3));
    ASSERT_EQ(rgb.size(), 3);
    EXPECT_NEAR(rgb[0].toDouble(), 0.25, 1e-4);
    EXPECT_NEAR(rgb[1].toDouble(), 0.5, 1e-4);
    EXPECT_NEAR(rgb[2].toDouble(), 1.0, 1e-4);
    // An invalid colour gives integer zeros and a valid one gives doubles. Comparing the lists
    // does not show the difference, so the types are checked as well.
    EXPECT_EQ(rgb[0].typeId(), QMetaType::Double);
    EXPECT_EQ(CFunction::getRGBFromUIColor(QColor()), (QVariantList{0, 0, 0}));
    EXPECT_EQ(CFunction::getRGBFromUIColor(QColor()).at(0).typeId(), QMetaType::Int);

    const QColor back = CFunction::getUIColorFromRGB(rgb);
    EXPECT_EQ(back.alpha(), 255);
    // Channels are cut down, not rounded: 0.25 * 255 = 63.75 gives 63 and 0.5 * 255 = 127.5 gives
    // 127.
    EXPECT_EQ(CFunction::getRGBStrFromUIColor(back), QStringLiteral("63,127,255"));
    EXPECT_EQ(CFunction::getUIColorFromRGB({0.1, 0.2}), QColor(Qt::white));

    // Ten is taken from each channel and the result stops at zero: 5 and 10 both become 0, and 11
    // becomes 1.
    const QColor bar = CFunction::getBarColorFrom(5, 10, 11);
    EXPECT_DOUBLE_EQ(bar.redF(), 0.0);
    EXPECT_DOUBLE_EQ(bar.greenF(), 0.0);
    EXPECT_NEAR(bar.blueF(), 1.0 / 255, 1e-4);
    EXPECT_EQ(CFunction::getBarColorFrom(255, 100, 11), QColor(245, 90, 1));
}

TEST(CFunction, DateTexts)
{
    // One-digit parts and 45 milliseconds are chosen to show the zero padding: "03", "05" and
    // "045". The gap between date and time is the wide U+3000 space.
    const QDateTime dt(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(CFunction::getDateTime(dt), QStringLiteral("2024.03.05\u300007:08:09:045"));
    EXPECT_EQ(CFunction::getDateTime2(dt), QStringLiteral("2024-03-05\u300007:08:09:045"));
    EXPECT_EQ(CFunction::getDateTimeShort(dt), QStringLiteral("2024.03.05\u300007:08:09"));
    // Quoted text is literal and a doubled quote inside it stands for one quote, so the part after
    // M gives 'd with its quote, not the day. The am text is taken from the locale because it
    // differs between systems.
    EXPECT_EQ(CFunction::getDateModle(dt, QStringLiteral("yy'年'M'''d' h a")),
              QStringLiteral("24年3'd 7 ") + QLocale().amText());
    // hh is the twelve-hour clock, so 23 becomes 11, and SS gives two digits of the fraction of a
    // second.
    EXPECT_EQ(CFunction::getDateModle(QDateTime(QDate(2024, 3, 5), QTime(23, 0)), QStringLiteral("hh:mm SS")),
              QStringLiteral("11:00 00"));
}

TEST(CFunction, VersionsAndDeviceNames)
{
    EXPECT_FALSE(CFunction::getVersion().isEmpty());
    EXPECT_FALSE(CFunction::getSubVersion().isEmpty());
    // The version times ten, as a whole number. The tiny addition keeps a product that lands just
    // below a whole number from being cut to the one before.
    EXPECT_EQ(CFunction::getSaveReviewVersion(), int(CFunction::getVersion().toDouble() * 10 + 1e-9));
    // The running system's own version passes, so the comparison includes equality; one higher
    // must fail.
    EXPECT_TRUE(CFunction::checkVersion(QSysInfo::productVersion().toFloat()));
    EXPECT_FALSE(CFunction::checkVersion(QSysInfo::productVersion().toFloat() + 1));

    // The idiom is shared by the process, so it is saved here and set back once both kinds have
    // been tried.
    const auto idiom = platform::Device::idiom();
    platform::Device::setIdiom(platform::Device::Idiom::Pad);
    EXPECT_EQ(CFunction::changeNibName(QStringLiteral("CSetController")), QStringLiteral("CSetController-iPad"));
    EXPECT_EQ(CFunction::changeBackImage(), QStringLiteral("back-iPad.png"));
    platform::Device::setIdiom(platform::Device::Idiom::Phone);
    EXPECT_EQ(CFunction::changeNibName(QStringLiteral("CSetController")), QStringLiteral("CSetController"));
    EXPECT_FALSE(CFunction::isIphone5());
    EXPECT_EQ(CFunction::changeBackImage(), QStringLiteral("back.png"));
    platform::Device::setIdiom(idiom);
    EXPECT_EQ(CFunction::supportedInterfaceOrientations(), 30);
}

// Adds or removes a prefix and suffix on the lines a selection touches, and moves the selection so
// that it still covers the same characters.
TEST(CFunction, LineEdits)
{
    struct Case {
        const char* name;
        QString text;
        // Type 1 adds and type 0 removes; another value, such as the 7 below, gives text and
        // selection back unchanged.
        int start, length, type;
        QString prefix, suffix;
        QString outText;
        int outStart, outLength;
    };
    const QString four = QStringLiteral("    ");
    // In "indent", the selection 0 to 6 ends at the start of line d, which counts as touched. Four
    // lines gain four characters each, so the start goes from 0 to 4, the end from 6 to 22, and
    // the length is 18. In "unindent caret inside indent" the caret at 6 sits within the removed
    // spaces and falls back to the line start at 4. "unwrap short line" has one character matching
    // both prefix and suffix, and it is removed once.
    const Case cases[] = {
        // Three whole lines with the break after the third: the fourth is touched too.
        {"indent", "a\nb\nc\nd\ne", 0, 6, 1, four, {}, "    a\n    b\n    c\n    d\ne", 4, 18},
        {"indent caret", "ab\ncd", 4, 0, 1, four, {}, "ab\n    cd", 8, 0},
        {"comment last line", "x\ny", 2, 1, 1, "#", {}, "x\n#y", 3, 1},
        {"uncomment without #", "x = 1\ny", 2, 0, 0, "#", {}, "x = 1\ny", 2, 0},
        {"uncomment some", "#a\nb\n#c", 1, 6, 0, "#", {}, "a\nb\nc", 0, 5},
        {"uncomment from text start", "#a\n#b", 0, 5, 0, "#", {}, "a\nb", 0, 3},
        {"unindent caret inside indent", "  x\n    y", 6, 0, 0, four, {}, "  x\ny", 4, 0},
        {"partial unindent", "    a\n  b", 4, 5, 0, four, {}, "a\n  b", 0, 5},
        {"wrap", "a\nb", 0, 3, 1, "(", ")", "(a)\n(b)", 1, 5},
        {"unwrap", "(a)\n(b)", 0, 7, 0, "(", ")", "a\nb", 0, 3},
        {"unwrap short line", "(", 0, 1, 0, "(", "(", "", 0, 0},
        {"other type", "a\nb", 1, 1, 7, "#", {}, "a\nb", 1, 1},
        {"empty text", "", 0, 0, 1, "#", {}, "#", 1, 0},
    };
    for (const Case& c : cases) {
        const auto r = CFunction::changeTextToSelectLineInText(c.text, c.start, c.length, c.type, c.prefix, c.suffix);
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->text, c.outText) << c.name;
        EXPECT_EQ(r->start, c.outStart) << c.name;
        EXPECT_EQ(r->length, c.outLength) << c.name;
        // These two bounds hold for every case: a selection outside the new text could not be
        // applied by an editor.
        EXPECT_GE(r->start, 0) << c.name;
        EXPECT_LE(r->start + r->length, r->text.size()) << c.name;
    }
    // Without a prefix there is nothing to add or remove, which is reported as no value, not as
    // unchanged text.
    EXPECT_FALSE(CFunction::changeTextToSelectLineInText("a", 0, 0, 1, QString()).has_value());

    // Comment then uncomment gives back text and selection.
    const QString code = QStringLiteral("def f():\n    return 1\n\nprint(f())");
    // The selection starts inside "def f():" and ends at 23, the start of the print line, so it
    // also crosses the empty line.
    const auto commented = CFunction::changeTextToSelectLineInText(code, 3, 20, 1, "#");
    ASSERT_TRUE(commented);
    // The moved selection is passed on, not the first one, so errors in either step would add up
    // and show in the final 3 and 20.
    const auto back = CFunction::changeTextToSelectLineInText(commented->text, commented->start, commented->length, 0, "#");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, code);
    EXPECT_EQ(back->start, 3);
    EXPECT_EQ(back->length, 20);
}

// A word must match as a whole and character by character. Plain words are wrapped in \b; words
// made of signs need other limits, since \b after "c++" would demand a letter or digit there.
TEST(CFunction, WordPatternsMatchWordsLiterally)
{
    EXPECT_TRUE(CFunction::changeStringArrayToRegString({}).isNull());
    EXPECT_EQ(CFunction::changeStringArrayToRegString({"print", "def"}), QStringLiteral("(\\bprint\\b|\\bdef\\b)"));

    // These words are full of signs that mean something in a pattern. Unescaped, "a.b" would also
    // match "axb" and "$" would match the end of a line.
    const QRegularExpression re(CFunction::changeStringArrayToRegString({"print", "c++", "a.b", "(x)", "$"}));
    ASSERT_TRUE(re.isValid()) << re.errorString().toStdString();
    // Note "cc++" and "a$b": the listed word is in there, but it touches another word character
    // and so does not count.
    const std::pair<const char*, bool> cases[] = {
        {"print(1)", true}, {"printf(1)", false}, {"reprint", false},
        {"x = c++;", true}, {"c++", true}, {"cc++", false}, {"c", false},
        {"a.b", true}, {"axb", false},
        {"(x) + 1", true}, {"(xy)", false},
        {"cost $ 5", true}, {"a$b", false},
    };
    for (const auto& [text, match] : cases)
        EXPECT_EQ(re.match(QLatin1String(text)).hasMatch(), match) << text;
}

TEST(CFunction, SmallTextRules)
{
    // The part after the last dot takes two to four letters: "B.CD" passes, while "b.c" and
    // "b.abcde" do not. The whole text must match, so a space before or after it is refused.
    for (const char* ok : {"a.b@example.com", "x_y+z%1@mail.co.uk", "A@B.CD"})
        EXPECT_TRUE(CFunction::validateEmail(QLatin1String(ok))) << ok;
    for (const char* bad : {"a@b", "a@b.c", " a@b.com", "a@b.com ", "a@b.abcde", "@b.com", "a b@c.com", ""})
        EXPECT_FALSE(CFunction::validateEmail(QLatin1String(bad))) << bad;

    // A missing scheme is filled in with http, and an address that already has one is left as it
    // is.
    EXPECT_EQ(CFunction::changeUrlStr(QStringLiteral("https://x.org/a")), QStringLiteral("https://x.org/a"));
    EXPECT_EQ(CFunction::changeUrlStr(QStringLiteral("http://x.org")), QStringLiteral("http://x.org"));
    EXPECT_EQ(CFunction::changeUrlStr(QStringLiteral("x.org")), QStringLiteral("http://x.org"));

    EXPECT_EQ(CFunction::changePathToAppendPaht(QStringLiteral("/home/u/script")),
              QStringLiteral("sys.path.append('/home/u/script')"));
    // The real interpreter reads back the exact path, quotes and all.
    const QString path = QStringLiteral("/tmp/it's \\ odd'); import os #/中文");
    // Running the line in Python tests the quoting itself instead of one expected spelling. The
    // output is written as bytes so that the console's text encoding cannot change the Chinese
    // characters.
    const auto r = testsupport::python(
        QStringLiteral("import sys\n%1\nsys.stdout.buffer.write(sys.path[-1].encode())").arg(CFunction::changePathToAppendPaht(path)));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), path);
}

TEST(CFunction, ListingAndRemoving)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The hidden file and, below, a folder with the same ending are there on purpose: the listing
    // goes by the name alone and includes both.
    for (const char* name : {"a.py", "b.txt", "c.py", ".d.py"})
        ASSERT_TRUE(testsupport::writeFile(dir.filePath(QLatin1String(name)), "x"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sub.py")));
    auto names = CFunction::getOnePathFiles(dir.path(), QStringLiteral(".py"));
    ASSERT_TRUE(names.has_value());
    // Sorted first because the helper's own order is not part of what is checked.
    names->sort();
    EXPECT_EQ(*names, (QStringList{".d.py", "a.py", "c.py", "sub.py"}));
    // A folder that cannot be listed gives no value, which differs from an empty list.
    EXPECT_FALSE(CFunction::getOnePathFiles(dir.filePath("missing"), QStringLiteral(".py")).has_value());

    // A link to a folder goes, its target stays.
    const QString target = dir.filePath("target");
    ASSERT_TRUE(testsupport::writeFile(target + QStringLiteral("/keep.txt"), "k"));
    // Following the link while removing would delete keep.txt, so the file behind it is checked
    // afterwards.
    ASSERT_TRUE(QFile::link(target, dir.filePath("link")));
    CFunction::removeFileOrDirectory(dir.filePath("link"));
    // exists() would look at the target; isSymLink asks about the link itself.
    EXPECT_FALSE(QFileInfo(dir.filePath("link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/keep.txt")));

    // A nested file, because removing a folder has to take its content along.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("tree/x/y.txt"), "y"));
    CFunction::removeFileOrDirectory(dir.filePath("tree"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree")));
    CFunction::removeFileOrDirectory(dir.filePath("a.py"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.py")));
    CFunction::removeFileOrDirectory(dir.filePath("never-there")); // no effect, no failure
}

// The write test has to try a write to know the answer, so it must pick a name that is not taken
// and leave nothing behind.
TEST(CFunction, WriteProbeNeverTouchesExistingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Files named the way a time-stamped probe would be named.
    const QString now = QString::asprintf("%f", QDateTime::currentMSecsSinceEpoch() / 1000.0);
    const QStringList names{now + QStringLiteral(".py"), QStringLiteral("user.py")};
    for (const QString& n : names)
        ASSERT_TRUE(testsupport::writeFile(dir.filePath(n), "precious " + n.toUtf8()));
    // Hidden files are listed too, otherwise a leftover probe with a leading dot would go unseen.
    // Sorting makes the two lists comparable.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);

    // Repeated to give a clash of names or a leftover file more chances to show.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(CFunction::checkOneFullPathWriteAble(dir.path()));

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    for (const QString& n : names)
        EXPECT_EQ(testsupport::readFile(dir.filePath(n)), "precious " + n.toUtf8());

    EXPECT_FALSE(CFunction::checkOneFullPathWriteAble(dir.filePath("missing")));
    // A file is not a folder to write into, even if the file itself is writable.
    EXPECT_FALSE(CFunction::checkOneFullPathWriteAble(dir.filePath("user.py")));
    // Root may write regardless of the permission bits, so this part makes sense just for other
    // users.
    if (::geteuid() != 0) {
        const QString ro = dir.filePath("ro");
        ASSERT_TRUE(QDir().mkpath(ro));
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(CFunction::checkOneFullPathWriteAble(ro));
        // Write permission is given back before the temporary folder is removed.
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

namespace {
// Receives URLs in place of a browser. QDesktopServices calls the slot by its name, so the class
// needs Q_OBJECT, and because it is declared in a source file its .moc is included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};
} // namespace

TEST(CFunction, OpensUrlsOutsideTheApp)
{
    UrlCatcher catcher;
    // While this handler is set, https addresses go to the catcher and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    EXPECT_TRUE(CFunction::appOpenTheUrl(QUrl(QStringLiteral("https://example.org/a?b=1"))));
    // The handler must go before the catcher does, or Qt would be left with a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a?b=1"))});
}

TEST(CFunction, ImageSizing)
{
    // Fill keeps the bottom-left part: a wide image keeps its left side.
    QImage wide(200, 100, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&wide);
        p.fillRect(0, 0, 100, 100, Qt::red);
        p.fillRect(100, 0, 100, 100, Qt::blue);
    }
    // The larger of the two ratios is used: max(50/200, 50/100) = 0.5 gives 100x50, and the left
    // 50 columns are kept. Column 45 comes from source column 90, which is still red.
    QImage out = CFunction::changeImageToSizeImage(wide, QSizeF(50, 50));
    ASSERT_EQ(out.size(), QSize(50, 50));
    EXPECT_EQ(at(out, 5, 25), QColor(Qt::red));
    EXPECT_EQ(at(out, 45, 25), QColor(Qt::red));
    // A tall image keeps its bottom.
    QImage tall(100, 200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tall);
        p.fillRect(0, 0, 100, 100, Qt::red);
        p.fillRect(0, 100, 100, 100, Qt::blue);
    }
    // Scaled to 50x100; the lower 50 rows come from the blue half.
    out = CFunction::changeImageToSizeImage(tall, QSizeF(50, 50));
    EXPECT_EQ(at(out, 25, 5), QColor(Qt::blue));
    EXPECT_EQ(at(out, 25, 45), QColor(Qt::blue));

    // Here the smaller ratio counts, so the whole picture fits: 50/200 = 0.25 gives 50x25. For the
    // tall one, 30/100 = 0.3 gives 30x60. changeImage below ignores the proportions and stretches.
    EXPECT_EQ(CFunction::changeImageToRateSizeImage(wide, QSizeF(50, 50)).size(), QSize(50, 25));
    EXPECT_EQ(CFunction::changeImageToRateSizeImage(tall, QSizeF(30, 300)).size(), QSize(30, 60));
    EXPECT_EQ(CFunction::changeImage(wide, QSizeF(10, 70)).size(), QSize(10, 70));

    const QImage half = CFunction::changeImageToSizeImageDirect(filled(10, 10, Qt::white), QSizeF(20, 20), 0.5);
    EXPECT_EQ(half.size(), QSize(20, 20));
    // 0.5 * 255 is 127.5, so a difference of one is allowed for rounding.
    EXPECT_NEAR(at(half, 10, 10).alpha(), 128, 1);

    // The red picture fits the square at 100x50 and is halved to 50x25, so it covers columns 25 to
    // 75. The probes at 20 and 30 lie on either side of its left edge, and the one at row 30 lies
    // above it.
    const QImage framed = CFunction::changeImage(filled(100, 50, Qt::red), filled(10, 10, Qt::blue), QSizeF(100, 100), 0.5);
    EXPECT_EQ(at(framed, 50, 50), QColor(Qt::red)); // 50x25, centred
    EXPECT_EQ(at(framed, 50, 30), QColor(Qt::blue));
    EXPECT_EQ(at(framed, 20, 50), QColor(Qt::blue));
    EXPECT_EQ(at(framed, 30, 50), QColor(Qt::red));

    EXPECT_TRUE(CFunction::changeImage(QImage(), QSizeF(10, 10)).isNull());
    EXPECT_TRUE(CFunction::changeImageToSizeImageDirect(wide, QSizeF(0, 10)).isNull());

    const QSize screen = platform::Device::screenSize();
    // Twice as wide as the screen and just as high, so the width decides and both sides are
    // halved.
    const QImage big = filled(screen.width() * 2, screen.height(), Qt::red);
    EXPECT_EQ(CFunction::changeImageToScreenSize(big).size(), QSize(screen.width(), screen.height() / 2));
    const QImage small = filled(10, 10, Qt::red);
    // A picture that already fits is handed back as it is. Equal cache keys mean shared pixel
    // data, so nothing was drawn again.
    EXPECT_EQ(CFunction::changeImageToScreenSize(small).cacheKey(), small.cacheKey());
}

TEST(CFunction, FrameCuts)
{
    const QImage img = quadrants(100, 100);
    // A cut of the whole image at full opacity needs no drawing and gives the same image back.
    EXPECT_EQ(CFunction::getTheFrameImageDirect(img, QRectF(0, 0, 100, 100), 1.0).cacheKey(), img.cacheKey());
    const struct {
        QRectF rect;
        QColor colour;
    } cases[] = {
        {{50, 0, 50, 50}, Qt::green},
        {{0, 50, 50, 50}, Qt::blue},
        {{50, 50, 50, 50}, Qt::yellow},
        {{0, 0, 50, 50}, Qt::red},
    };
    for (const auto& c : cases) {
        const QImage cut = CFunction::getTheFrameImageDirect(img, c.rect, 1.0);
        ASSERT_EQ(cut.size(), QSize(50, 50));
        // Probing close to two opposite corners catches a cut that is off by a few pixels, since a
        // strip of the neighbouring quadrant would appear there.
        EXPECT_EQ(at(cut, 1, 1), c.colour);
        EXPECT_EQ(at(cut, 48, 48), c.colour);
    }
    // With half opacity the shortcut must not apply, although the rectangle is the whole image.
    EXPECT_NEAR(at(CFunction::getTheFrameImageDirect(img, QRectF(0, 0, 100, 100), 0.5), 10, 10).alpha(), 128, 1);

    // A rectangle reaching below the image keeps the image's lower edge at
    // the cut's lower edge; an image smaller than the rectangle is stretched.
    const struct {
        QImage image;
        QRectF rect;
        QSize size;
        QColor topLeft, bottomRight;
    } edges[] = {
        {img, {0, 80, 50, 50}, {50, 50}, Qt::blue, Qt::blue},
        {img, {50, 70, 50, 40}, {50, 40}, Qt::yellow, Qt::yellow},
        {quadrants(20, 100), {0, 0, 50, 50}, {50, 50}, Qt::red, Qt::green},
        {quadrants(100, 20), {0, 0, 50, 50}, {50, 50}, Qt::red, Qt::blue},
        {quadrants(20, 20), {0, 0, 60, 40}, {60, 40}, Qt::red, Qt::yellow},
    };
    for (const auto& e : edges) {
        const QImage cut = CFunction::getTheFrameImageDirect(e.image, e.rect, 1.0);
        ASSERT_EQ(cut.size(), e.size) << e.rect.y();
        EXPECT_EQ(at(cut, 0, 0), e.topLeft) << e.image.width() << "x" << e.image.height() << " y " << e.rect.y();
        EXPECT_EQ(at(cut, e.size.width() - 1, e.size.height() - 1), e.bottomRight)
            << e.image.width() << "x" << e.image.height() << " y " << e.rect.y();
    }
    // A cut at an offset that is not the whole image is a new image.
    EXPECT_NE(CFunction::getTheFrameImageDirect(img, QRectF(1, 0, 100, 100), 1.0).cacheKey(), img.cacheKey());

    // Scale 2: a 200x200-pixel image is 100x100 points; cuts are pixel-exact.
    QImage retina = quadrants(200, 200);
    // The ratio alone turns the 200 pixels into 100 points; the pixels stay the same.
    retina.setDevicePixelRatio(2.0);
    // The rectangle is in points: 50 to 100 means pixels 100 to 200, which is the yellow quadrant
    // without any blending at its edges.
    const QImage cut = CFunction::getTheFrameImageDirectWithScale(retina, QRectF(50, 50, 50, 50), 1.0);
    ASSERT_EQ(cut.size(), QSize(100, 100));
    EXPECT_EQ(at(cut, 0, 0), QColor(Qt::yellow));
    EXPECT_EQ(at(cut, 99, 99), QColor(Qt::yellow));
}

TEST(CFunction, NinePatch)
{
    // The pieces run from left to right and top to bottom, with index 0 holding piece 1.
    std::array<QImage, 9> pieces;
    const QColor colours[9] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow, Qt::black, Qt::gray, Qt::darkRed};
    for (int i = 0; i < 9; ++i)
        pieces[i] = filled(10, 10, colours[i]);
    const QImage out = CFunction::createPubImageWithNinePic(pieces, QSizeF(60, 40), 1.0);
    ASSERT_EQ(out.size(), QSize(60, 40));
    // One probe per piece. Corners are 10x10 and stay in place; the pieces between them have to
    // fill the rest of the 60x40 picture, so their probes lie in the stretched parts.
    const struct {
        int x, y, piece;
    } probes[] = {
        {0, 0, 1}, {30, 2, 2}, {59, 0, 3}, {2, 20, 4}, {30, 20, 5}, {57, 20, 6}, {0, 39, 7}, {30, 37, 8}, {59, 39, 9},
    };
    for (const auto& p : probes)
        EXPECT_EQ(at(out, p.x, p.y), colours[p.piece - 1]) << p.piece;
    // One missing piece makes the whole result null instead of leaving a hole.
    pieces[4] = QImage();
    EXPECT_TRUE(CFunction::createPubImageWithNinePic(pieces, QSizeF(60, 40), 1.0).isNull());
}

TEST(CFunction, SharedPicturesNinePartsAndCaps)
{
    // Uses files on disk, so it starts from a clean home. The folder chosen is the saved images
    // folder, which picture lookups try first.
    testsupport::resetHome();
    const QString folder = testsupport::home() + QStringLiteral("/Documents/PathResources/images/ninetest");
    const QColor colours[9] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow, Qt::black, Qt::gray, Qt::darkRed};
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 9; ++i) {
        // Piece 5 only exists at scale 2: 20x20 pixels are 10x10 points.
        const bool dense = i == 4;
        const QString name = QStringLiteral("%1/%2%3.png").arg(folder).arg(i + 1).arg(dense ? "@2x" : "");
        ASSERT_TRUE(filled(dense ? 20 : 10, dense ? 20 : 10, colours[i]).save(name));
    }
    const QImage centre = CFunction::getPubImage(QStringLiteral("ninetest/5.png"));
    ASSERT_FALSE(centre.isNull());
    // The ratio of 2 is what makes the 20x20 pixels count as 10x10 points, the size of the other
    // pieces.
    EXPECT_EQ(centre.devicePixelRatio(), 2.0);

    const QImage out = CFunction::createPubImageWithNinePic(QStringLiteral("ninetest"), QSizeF(60, 40), 1.0);
    ASSERT_EQ(out.size(), QSize(60, 40));
    EXPECT_EQ(at(out, 0, 0), colours[0]);
    EXPECT_EQ(at(out, 30, 20), colours[4]);
    EXPECT_EQ(at(out, 59, 39), colours[8]);
    // A piece that is missing on disk has the same effect as a null image in the test above.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/7.png")));
    EXPECT_TRUE(CFunction::createPubImageWithNinePic(QStringLiteral("ninetest"), QSizeF(60, 40), 1.0).isNull());

    // Caps in points: a 120x80-point picture (240x160 pixels at scale 2).
    ASSERT_TRUE(filled(240, 160, Qt::red).save(folder + QStringLiteral("/bar@2x.png")));
    const auto normal = CFunction::resizableImageWithPathNormal(QStringLiteral("ninetest/bar.png"));
    // The image size is in pixels but the caps are in points. QMargins takes left, top, right and
    // bottom, so the first form has caps of 40 and 30 at the sides and none above or below.
    EXPECT_EQ(normal.image.size(), QSize(240, 160));
    EXPECT_EQ(normal.capInsets, QMargins(40, 0, 30, 0));
    const auto normal2 = CFunction::resizableImageWithPathNormal2(QStringLiteral("ninetest/bar.png"));
    EXPECT_EQ(normal2.capInsets, QMargins(30, 20, 30, 20));
    EXPECT_TRUE(CFunction::resizableImageWithPathNormal(QStringLiteral("ninetest/none.png")).image.isNull());
    // Removes the test pictures from the home, so that later tests do not find them.
    testsupport::resetHome();
}

TEST(CFunction, KeyboardOverlapFromTheEndFrame)
{
    const int screenHeight = platform::Device::screenSize().height();
    // The overlap is the screen height less the top of the end frame. A top 300 above the lower
    // edge gives 300, and a top at or below the edge gives 0.
    const struct {
        QVariant endFrame;
        int overlap;
    } cases[] = {
        {QRect(0, screenHeight - 300, 500, 300), 300},
        {QRect(0, screenHeight, 500, 300), 0},       // hidden below the screen
        {QRect(0, screenHeight + 40, 500, 300), 0},  // never negative
        {QRectF(0, screenHeight - 50, 500, 50), 50},
        {QVariant(), 0},                             // no frame in the notice
    };
    const QString key = platform::Keyboard::kFrameEndKey;
    for (const auto& c : cases) {
        QVariantMap info;
        // For the last case the key is left out altogether, as in a notice without a frame,
        // instead of being stored with an invalid value.
        if (c.endFrame.isValid())
            info.insert(key, c.endFrame);
        EXPECT_EQ(CFunction::countKeyBoardHeight(info), c.overlap) << c.endFrame.toRect().y();
    }
}

// Takes pictures of widgets that were never shown. The blue child covers the right half, so its
// colour proves that children are drawn along with the view.
TEST(CFunction, ViewSnapshots)
{
    QWidget view;
    view.resize(40, 30);
    view.setAutoFillBackground(true);
    QPalette pal = view.palette();
    pal.setColor(QPalette::Window, Qt::red);
    view.setPalette(pal);
    QWidget child(&view);
    child.setGeometry(20, 0, 20, 30);
    child.setAutoFillBackground(true);
    pal.setColor(QPalette::Window, Qt::blue);
    child.setPalette(pal);

    const QImage plain = CFunction::getViewImage(&view);
    ASSERT_EQ(plain.size(), QSize(40, 30));
    // This form makes one pixel per point whatever the screen's scale; the one below uses that
    // scale and records it in the image.
    EXPECT_EQ(plain.devicePixelRatio(), 1.0);
    EXPECT_EQ(at(plain, 5, 5), QColor(Qt::red));
    EXPECT_EQ(at(plain, 35, 25), QColor(Qt::blue));

    const qreal scale = platform::Device::screenScale();
    const QImage good = CFunction::getViewImageGood(&view);
    EXPECT_EQ(good.size(), QSize(qRound(40 * scale), qRound(30 * scale)));
    EXPECT_EQ(good.devicePixelRatio(), scale);
    EXPECT_FALSE(good.hasAlphaChannel()); // an opaque view gives an opaque picture
    // The last pixel is probed because a wrong scale would leave the right and lower edges
    // unpainted.
    EXPECT_EQ(at(good, good.width() - 1, good.height() - 1), QColor(Qt::blue));

    // A see-through view keeps its transparency.
    QWidget clear(&view);
    // This widget fills no background, so its picture must be transparent and not show the red
    // parent behind it.
    clear.resize(10, 10);
    const QImage see = CFunction::getViewImageGood(&clear);
    EXPECT_TRUE(see.hasAlphaChannel());
    EXPECT_EQ(at(see, 5, 5).alpha(), 0);
    EXPECT_TRUE(CFunction::getViewImage(nullptr).isNull());
}

TEST(CFunction, AudioStreamDescriptions)
{
    using D = platform::AudioStreamDescription;
    D d;
    // A value left over from earlier use; the call must overwrite it with 16.
    d.bitsPerChannel = 99;
    CFunction::initAudioStreamBasicDescription(44100, D::kLinearPCM, 2, 16, &d);
    EXPECT_EQ(d.sampleRate, 44100);
    EXPECT_EQ(d.channelsPerFrame, 2u);
    EXPECT_EQ(d.bitsPerChannel, 16u);
    EXPECT_EQ(d.framesPerPacket, 1u);
    // Two channels of 16 bits are 32 bits, or 4 bytes, and a packet holds one frame, so it has the
    // same size.
    EXPECT_EQ(d.bytesPerFrame, 4u);
    EXPECT_EQ(d.bytesPerPacket, 4u);
    EXPECT_EQ(d.formatFlags, 12u);
    CFunction::initAudioStreamBasicDescription(8000, D::kLinearPCM, 1, 12, &d);
    // 12 bits are one and a half bytes, and the division drops the half.
    EXPECT_EQ(d.bytesPerFrame, 1u); // whole bytes only
    const quint32 aac = 0x61616320; // 'aac '
    CFunction::initAudioStreamBasicDescription(22050, aac, 1, 16, &d);
    EXPECT_EQ(d.formatId, aac);
    // For a format that is not linear PCM the sizes are set to zero, although 16 bits were asked
    // for and the struct still held the values of the call before.
    EXPECT_EQ(d.bitsPerChannel, 0u);
    EXPECT_EQ(d.bytesPerFrame, 0u);
    // A null target is allowed; the check is simply that the call returns.
    CFunction::initAudioStreamBasicDescription(1, aac, 1, 16, nullptr);
}

#include "CFunctionTest.moc"
