#include "tests/readers/ChmFixture.h"

#include "platform/core/UserDefaults.h"
#include "readers/engine/CHMDocument.h"
#include "readers/screens/MyURLSchemeHandler.h"
#include "tests/support/TestSupport.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>

#include <random>

#include <gtest/gtest.h>

namespace {

using testsupport::waitFor;

class ChmDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().remove(QString::fromLatin1(CHMDocument::kFilePreferences));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { CHMDocument::CloseDocument(); }

    CHMDocument* open(const QString& path)
    {
        CHMDocument* doc = CHMDocument::OpenDocument(QFileInfo(path).fileName(), path);
        EXPECT_TRUE(waitFor([doc] { return doc->isTocIdxReady(); }));
        return doc;
    }
    QString sample(const QString& name = QStringLiteral("sample.chm"))
    {
        return chmfixture::build(dir.path(), name, chmfixture::sample());
    }

    QTemporaryDir dir;
};

QStringList names(const CHMLinkItem* item)
{
    QStringList out;
    for (const auto& child : item->children())
        out << child->name();
    return out;
}

TEST_F(ChmDocumentTest, ObjectsContentsAndPageOrder)
{
    CHMDocument* doc = open(sample());
    ASSERT_TRUE(doc->isReadable());
    EXPECT_EQ(doc->homePath(), QStringLiteral("html/index.htm"));
    EXPECT_TRUE(doc->content(QStringLiteral("html/index.htm")).contains("Home page"));
    EXPECT_TRUE(doc->content(QStringLiteral("/img/pic.png")).startsWith("\x89PNG"));
    EXPECT_TRUE(doc->exist(QStringLiteral("html/a b.htm")));
    EXPECT_FALSE(doc->exist(QStringLiteral("html/missing.htm")));
    EXPECT_TRUE(doc->content(QStringLiteral("html/missing.htm")).isEmpty());

    // The contents tree: a heading without a page holds two pages.
    ASSERT_TRUE(doc->hasToc());
    EXPECT_EQ(names(doc->tocItems().get()),
              (QStringList{"Start", "Chapter", "Three"}));
    const CHMLinkItem* chapter = doc->tocItems()->childAtIndex(1);
    EXPECT_TRUE(chapter->path().isEmpty());
    EXPECT_EQ(names(chapter), (QStringList{"Space page", "Two"}));

    // Found by path whatever its escapes, case or leading slash; the heading
    // is skipped in the page order.
    QList<CHMLinkItem*> ancestors;
    CHMLinkItem* space = doc->itemForPath(QStringLiteral("/HTML/a%20b.htm"), &ancestors);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->name(), QStringLiteral("Space page"));
    ASSERT_EQ(ancestors.size(), 1);
    EXPECT_EQ(ancestors.first()->name(), QStringLiteral("Chapter"));
    EXPECT_EQ(doc->prevPage(space)->name(), QStringLiteral("Start"));
    EXPECT_EQ(doc->nextPage(space)->name(), QStringLiteral("Two"));
    CHMLinkItem* start = doc->itemForPath(QStringLiteral("html/index.htm"));
    CHMLinkItem* three = doc->itemForPath(QStringLiteral("html/three.htm"));
    EXPECT_FALSE(doc->hasPrevPage(start));
    EXPECT_FALSE(doc->hasNextPage(three));
    EXPECT_EQ(doc->itemForPath(QStringLiteral("html/two.htm#part")), nullptr);

    // The index: letter groups in order, "#" first, sub-entries after their
    // parent in its group.
    ASSERT_TRUE(doc->hasIndexItems());
    EXPECT_EQ(names(doc->indexItems().get()), (QStringList{"#", "A", "B", "T"}));
    EXPECT_EQ(names(doc->indexItems()->childAtIndex(1)), (QStringList{"alpha", "ABC"}));
    EXPECT_EQ(names(doc->indexItems()->childAtIndex(2)), (QStringList{"beta", "sub"}));
    EXPECT_EQ(doc->indexItems()->childAtIndex(3)->childAtIndex(0)->path(), QStringLiteral("html/two.htm"));
}

// What the itss handler serves: only objects inside the open file, each with
// the type of its extension; and which requests the pages may make at all.
TEST_F(ChmDocumentTest, SchemeConfinementAndTypes)
{
    CHMDocument* doc = open(sample());
    struct Case {
        const char* url;
        bool ok;
        const char* mime;
    };
    const Case cases[] = {
        {"itss://chm/html/index.htm", true, "text/html"},
        {"itss://chm/html/style.css", true, "text/css"},
        {"itss://chm/img/pic.png", true, "image/png"},
        {"itss://chm/html/a%20b.htm", true, "text/html"},
        {"itss://chm/html/a%2520b.htm", true, "text/html"}, // encoded twice
        {"itss://CHM/HTML/TWO.HTM", true, "text/html"},
        {"itss://chm/html/missing.htm", false, ""},
        {"itss://chm/", false, ""},
        {"itss://chm/../../../../etc/passwd", false, ""},
        {"itss://chm/%2e%2e/%2e%2e/etc/passwd", false, ""},
        {"itss://chm/::DataSpace/NameList", false, ""},
        {"itss://other/html/index.htm", false, ""},
        {"itss://chm-1/html/index.htm", true, "text/html"},
        {"itss://chm-/html/index.htm", false, ""},
        {"itss://chm-1x/html/index.htm", false, ""},
        {"itss://chm-99999999999999999999/html/index.htm", false, ""},
        {"file:///etc/passwd", false, ""},
        {"http://127.0.0.1/html/index.htm", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const MyURLSchemeHandler::Reply r = MyURLSchemeHandler::replyForUrl(QUrl(QString::fromUtf8(c.url)), doc);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok)
            EXPECT_EQ(r.mimeType, QByteArray(c.mime));
        else
            EXPECT_TRUE(r.data.isEmpty());
    }
    EXPECT_FALSE(MyURLSchemeHandler::replyForUrl(QUrl("itss://chm/html/index.htm"), nullptr).ok);

    const std::pair<const char*, bool> requests[] = {
        {"itss://chm/html/index.htm", true}, {"itss://evil/x.htm", false},    {"file:///etc/passwd", false},
        {"itss://chm-7/x.htm", true},         {"itss://chm-/x.htm", false},     {"itss://chmx/x.htm", false},
        {"FILE:///home", false},              {"qrc:/x.html", false},           {"ftp://127.0.0.1/x", false},
        {"http://127.0.0.1/x", true},         {"https://127.0.0.1/x", true},    {"about:blank", true},
    };
    for (const auto& [url, allowed] : requests)
        EXPECT_EQ(MyURLSchemeHandler::isAllowedRequest(QUrl(QString::fromLatin1(url))), allowed) << url;

    // Paths are encoded only where they need it, and the handler finds both.
    EXPECT_EQ(MyURLSchemeHandler::composeURL(QStringLiteral("html/two.htm")).toString(),
              QStringLiteral("itss://chm/html/two.htm"));
    const QUrl mixed = MyURLSchemeHandler::composeURL(QStringLiteral("html/a%20b x.htm"));
    EXPECT_TRUE(mixed.isValid());
    EXPECT_EQ(MyURLSchemeHandler::pathFromUrl(mixed), QStringLiteral("html/a%20b x.htm"));
    const struct {
        const char* path;
        const char* mime;
    } types[] = {{"a/b.GIF", "image/gif"},   {"x.jpg", "image/jpeg"},     {"s.js", "text/javascript"},
                 {"p.HTML", "text/html"},    {"noext", "application/octet-stream"}, {"f.svg", "image/svg+xml"}};
    for (const auto& t : types)
        EXPECT_EQ(MyURLSchemeHandler::mimeTypeForPath(QString::fromLatin1(t.path)), QByteArray(t.mime)) << t.path;
}

// Each reader's pages name its own file in their host: they are served from
// it while another file is the current one, and from nothing once it is gone.
TEST_F(ChmDocumentTest, APagesHostNamesItsOwnFile)
{
    open(sample(QStringLiteral("first.chm")));
    std::shared_ptr<CHMDocument> first = CHMDocument::sharedCurrentDocument();
    const QString host = MyURLSchemeHandler::hostFor(first);
    EXPECT_EQ(MyURLSchemeHandler::hostFor(first), host);

    chmfixture::Project other = chmfixture::sample();
    other.files[0].bytes = "<html><body><p id=\"other\">other file</p></body></html>";
    open(chmfixture::build(dir.path(), QStringLiteral("second.chm"), other));
    std::shared_ptr<CHMDocument> second = CHMDocument::sharedCurrentDocument();
    ASSERT_NE(first, second);
    EXPECT_NE(MyURLSchemeHandler::hostFor(second), host);

    const QUrl page = MyURLSchemeHandler::composeURL(QStringLiteral("html/index.htm"), host);
    EXPECT_EQ(MyURLSchemeHandler::documentForHost(page.host()), first);
    EXPECT_TRUE(MyURLSchemeHandler::replyForUrl(page, MyURLSchemeHandler::documentForHost(page.host()).get()).data.contains("Home page"));
    EXPECT_EQ(MyURLSchemeHandler::documentForHost(QStringLiteral("chm")), second);
    EXPECT_EQ(MyURLSchemeHandler::documentForHost(QStringLiteral("chm-424242")), nullptr);
    EXPECT_EQ(MyURLSchemeHandler::documentForHost(QStringLiteral("other")), nullptr);
    first.reset();
    EXPECT_EQ(MyURLSchemeHandler::documentForHost(host), nullptr);
}

TEST_F(ChmDocumentTest, SitemapEncodings)
{
    const QString chinese = QStringLiteral("中文目录");
    QStringEncoder toGb("GB18030");
    const QByteArray gbName = toGb.encode(chinese);
    const QByteArray body = "<UL>" + chmfixture::entry(gbName, "a.htm") + "</UL>";
    const QByteArray utf8Body = "<UL>" + chmfixture::entry(chinese.toUtf8(), "a.htm") + "</UL>";
    const QByteArray meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">";
    struct Case {
        const char* what;
        QByteArray bytes;
        QString chosen;
        QString fallback;
        bool readsChinese;
    };
    const Case cases[] = {
        {"chosen", chmfixture::sitemap(body), QStringLiteral("GB18030"), QStringLiteral("WINDOWS-1252"), true},
        {"declared", chmfixture::sitemap(body, meta), QString(), QStringLiteral("WINDOWS-1252"), true},
        {"language", chmfixture::sitemap(body), QString(), QStringLiteral("GB18030"), true},
        {"utf-8", chmfixture::sitemap(utf8Body), QString(), QStringLiteral("GB18030"), true},
        {"chosen wins", chmfixture::sitemap(body, meta), QStringLiteral("WINDOWS-1252"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<CHMLinkItem> root = CHMDocument::parseSitemap(c.bytes, c.chosen, c.fallback);
        ASSERT_EQ(root->numberOfChildren(), 1);
        EXPECT_EQ(root->childAtIndex(0)->name() == chinese, c.readsChinese) << root->childAtIndex(0)->name().toStdString();
        EXPECT_EQ(root->childAtIndex(0)->path(), QStringLiteral("a.htm"));
    }
    EXPECT_EQ(CHMDocument::encodingForLcid(0x0804), QStringLiteral("GB18030"));
    EXPECT_EQ(CHMDocument::encodingForLcid(0x0404), QStringLiteral("BIG5"));
    EXPECT_EQ(CHMDocument::encodingForLcid(0x0419), QStringLiteral("WINDOWS-1251"));
    EXPECT_EQ(CHMDocument::encodingForLcid(0x0409), QStringLiteral("WINDOWS-1252"));
}

// The encoding chosen for a file is kept under its name, applies to the
// next parse, and a parse started before is dropped.
TEST_F(ChmDocumentTest, EncodingChoiceAndPreferencesPerFileName)
{
    chmfixture::Project p = chmfixture::sample();
    QStringEncoder toGb("GB18030");
    p.toc = chmfixture::sitemap("<UL>" + chmfixture::entry(toGb.encode(QStringLiteral("首页")), "html/index.htm") + "</UL>");
    const QString first = chmfixture::build(dir.path(), QStringLiteral("book.chm"), p);
    QDir().mkpath(dir.path() + QStringLiteral("/other"));
    const QString second = chmfixture::build(dir.path() + QStringLiteral("/other"), QStringLiteral("book.chm"), p);

    CHMDocument* doc = open(first);
    EXPECT_NE(doc->tocItems()->childAtIndex(0)->name(), QStringLiteral("首页")); // read as the language's Latin-1
    doc->setPreference(QStringLiteral("WINDOWS-1251"), QString::fromLatin1(CHMDocument::kTextEncoding));
    doc->reloadTocIdx();
    EXPECT_FALSE(doc->isTocIdxReady());
    EXPECT_EQ(doc->tocItems(), nullptr);
    doc->setPreference(QStringLiteral("GB18030"), QString::fromLatin1(CHMDocument::kTextEncoding));
    doc->reloadTocIdx();
    ASSERT_TRUE(waitFor([doc] { return doc->isTocIdxReady(); }));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(doc->tocItems()->childAtIndex(0)->name(), QStringLiteral("首页"));

    doc->zoomIn();
    doc->zoomIn();
    EXPECT_FLOAT_EQ(doc->zoomFactor(), 1.44f);
    doc->setPreference(QStringLiteral("html/two.htm"), QString::fromLatin1(CHMDocument::kLastPath));

    // Another file of the same name shares them; the document is new.
    CHMDocument* other = open(second);
    EXPECT_NE(other->filePath(), first);
    EXPECT_EQ(other->currentEncodingName(), QStringLiteral("GB18030"));
    EXPECT_EQ(other->tocItems()->childAtIndex(0)->name(), QStringLiteral("首页"));
    EXPECT_FLOAT_EQ(other->zoomFactor(), 1.44f);
    other->zoomOut();
    EXPECT_FLOAT_EQ(other->zoomFactor(), 1.2f);
    const QVariantMap stored =
        platform::UserDefaults::standard().value(QString::fromLatin1(CHMDocument::kFilePreferences)).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("book.chm")).toMap().value(QStringLiteral("last path")).toString(),
              QStringLiteral("html/two.htm"));
}

// The sample with the block length of its compressed section's reset table
// (32 KiB as written) set to `length`.
QByteArray withChmBlockLength(QByteArray whole, quint64 length)
{
    // The table: version 2, the block count, 8, the offset 0x28; the block
    // length sits at 32.
    const QByteArray written = QByteArray::fromHex("0080000000000000");
    for (qsizetype at = 0; at + 40 <= whole.size(); ++at) {
        if (whole.mid(at, 4) == QByteArray::fromHex("02000000")
            && whole.mid(at + 8, 8) == QByteArray::fromHex("0800000028000000") && whole.mid(at + 32, 8) == written) {
            for (int i = 0; i < 8; ++i)
                whole[at + 32 + i] = char((length >> (8 * i)) & 0xff);
            return whole;
        }
    }
    ADD_FAILURE() << "no reset table in the sample";
    return {};
}

// A file of headers and one index chunk, the root, whose one entry names a
// chunk by `child` as stored (a number in 7-bit groups, high bit: more
// follow). A name below every path makes CHMLib follow it for any object.
QByteArray chmWithOneIndexChunk(const QByteArray& child)
{
    auto le = [](quint64 value, int size) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes += char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    const int blockLength = 4096;
    const quint64 dirOffset = 0x60;
    const quint64 dirLength = 0x54 + blockLength;
    QByteArray itsf = "ITSF" + le(3, 4) + le(0x60, 4) + le(1, 4) + le(0, 4) + le(0x409, 4) + QByteArray(32, '\0')
                    + le(0, 8) + le(0, 8) + le(dirOffset, 8) + le(dirLength, 8) + le(dirOffset + dirLength, 8);
    // Version 1, its length, 0x0a, the chunk length, 2, depth 2, root 0,
    // first listing chunk 0, -1, one chunk, -1, the language, two UUIDs.
    QByteArray itsp = "ITSP" + le(1, 4) + le(0x54, 4) + le(0x0a, 4) + le(blockLength, 4) + le(2, 4) + le(2, 4)
                    + le(0, 4) + le(0, 4) + le(0xffffffff, 4) + le(1, 4) + le(0xffffffff, 4) + le(0x409, 4)
                    + QByteArray(32, '\0');
    const QByteArray entry = QByteArray("\x01\x01", 2) + child;
    QByteArray chunk = "PMGI" + le(quint64(blockLength - 8 - entry.size()), 4) + entry;
    chunk += QByteArray(blockLength - chunk.size(), '\0');
    return itsf + itsp + chunk;
}

// The sample with the directory entry of an object (as named there) moved
// to another space: 0 holds it as it is, 1 compressed; CHMLib reads any
// other as compressed.
QByteArray withChmObjectSpace(QByteArray whole, const QByteArray& name, quint8 space)
{
    // In the listing: the name's length, the name, then the space (a one-byte
    // number when below 128, as written).
    const QByteArray entry = char(name.size()) + name + '\0';
    const qsizetype at = whole.indexOf(entry);
    if (at < 0 || space >= 128) {
        ADD_FAILURE() << "no entry " << name.constData() << " in the sample";
        return {};
    }
    whole[at + entry.size() - 1] = char(space);
    return whole;
}

// Files that are not CHM files, cut short or with parameters the
// decompressor must not be given: no crash, no content, empty contents and
// index that still report ready.
TEST_F(ChmDocumentTest, DamagedFilesOpenEmpty)
{
    const QByteArray whole = testsupport::readFile(sample());
    ASSERT_GT(whole.size(), 4000);
    const struct {
        const char* what;
        QByteArray bytes;
        bool unreadable; // must open as unreadable
    } cases[] = {
        {"empty", QByteArray(), true},
        {"text", QByteArray("this is not a help file\n").repeated(50), true},
        {"header only", whole.left(0x60), true},
        {"cut early", whole.left(whole.size() / 4), false},
        {"cut late", whole.left(whole.size() - 100), false},
        {"scrambled body", whole.left(0x60) + QByteArray(whole.size() - 0x60, '\xA5'), true},
        // Each block would be given that much memory.
        {"a block length of 1 GiB", withChmBlockLength(whole, quint64(1) << 30), true},
        // CHMLib reads it while opening, as compressed, before it has the
        // parameters to unpack anything.
        {"control data in an unknown space",
         withChmObjectSpace(whole, "::DataSpace/Storage/MSCompressed/ControlData", 5), true},
        // CHMLib finds names ignoring case.
        {"control data named in capitals, in an unknown space",
         withChmObjectSpace(QByteArray(whole).replace("MSCompressed/ControlData", "MSCOMPRESSED/CONTROLDATA"),
                            "::DataSpace/Storage/MSCOMPRESSED/CONTROLDATA", 5),
         true},
        // The root leads to itself by a number CHMLib reads in any length:
        // 0 in eleven groups, and 2^32 (only the low 32 bits are kept).
        {"an index chunk leading to itself in eleven groups",
         chmWithOneIndexChunk(QByteArray(10, '\x80') + '\0'), true},
        {"an index chunk leading to itself as 2^32", chmWithOneIndexChunk(QByteArray::fromHex("9080808000")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QStringLiteral("/damaged-%1.chm").arg(QString::fromLatin1(c.what));
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
        CHMDocument* doc = open(path);
        ASSERT_TRUE(doc->isTocIdxReady());
        (void)doc->content(QStringLiteral("html/index.htm"));
        EXPECT_FALSE(MyURLSchemeHandler::replyForUrl(QUrl("itss://chm/html/missing.htm"), doc).ok);
        if (c.unreadable) {
            EXPECT_FALSE(doc->isReadable());
        }
        if (!doc->isReadable()) {
            EXPECT_FALSE(doc->hasToc());
            EXPECT_FALSE(doc->hasIndexItems());
        }
    }
}

// Thousands of damaged copies of a real file, made from a fixed seed: bytes
// changed anywhere or in the headers and directory, runs copied over other
// places, cuts. Each is opened, its contents and index listed and walked,
// and every object of the original read, directly and through the itss
// scheme: nothing may crash (the sanitizer build checks memory as well).
TEST_F(ChmDocumentTest, RandomlyDamagedFilesNeverCrash)
{
    const QByteArray whole = testsupport::readFile(sample());
    ASSERT_GT(whole.size(), 4000);
    QStringList objects{QStringLiteral("#SYSTEM"), QStringLiteral("toc.hhc"), QStringLiteral("idx.hhk")};
    for (const chmfixture::File& f : chmfixture::sample().files)
        objects << f.path;
    std::mt19937 random(20261215);
    auto below = [&random](qsizetype n) { return qsizetype(random() % quint32(qMax<qsizetype>(1, n))); };
    const int runs = 3000;
    int readable = 0;
    for (int run = 0; run < runs; ++run) {
        QByteArray bytes = whole;
        switch (run % 4) {
        case 0: // a few bytes anywhere
            for (int i = 0, n = 1 + int(below(8)); i < n; ++i)
                bytes[below(bytes.size())] = char(random());
            break;
        case 1: // bytes of the headers and the directory
            for (int i = 0, n = 1 + int(below(4)); i < n; ++i)
                bytes[below(qMin<qsizetype>(bytes.size(), 0x2000))] = char(random());
            break;
        case 2: { // a run copied over another place
            const qsizetype length = 1 + below(256);
            const qsizetype from = below(bytes.size() - length);
            bytes.replace(below(bytes.size() - length), length, whole.mid(from, length));
            break;
        }
        default: // cut, and maybe a byte changed before the cut
            bytes.truncate(below(bytes.size()));
            if (!bytes.isEmpty() && random() % 2)
                bytes[below(bytes.size())] = char(random());
            break;
        }
        SCOPED_TRACE(run);
        const QString path = dir.path() + QStringLiteral("/damaged.chm");
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
        CHMDocument::CloseDocument();
        CHMDocument* doc = open(path);
        ASSERT_TRUE(doc->isTocIdxReady());
        readable += doc->isReadable();
        QList<CHMLinkItem*> entries;
        for (const auto& tree : {doc->tocItems(), doc->indexItems()})
            if (tree)
                tree->collectDescendants(entries);
        for (CHMLinkItem* item : std::as_const(entries)) {
            QList<CHMLinkItem*> ancestors;
            if (CHMLinkItem* found = doc->itemForPath(item->path(), &ancestors)) {
                (void)doc->prevPage(found);
                (void)doc->nextPage(found);
            }
            (void)doc->content(item->path());
        }
        for (const QString& object : std::as_const(objects)) {
            (void)doc->exist(object);
            (void)doc->content(object);
            (void)MyURLSchemeHandler::replyForUrl(MyURLSchemeHandler::composeURL(object), doc);
        }
        (void)doc->content(doc->homePath());
    }
    // The damage must not have made every copy unreadable, or the run
    // would only try the refusal at the door.
    EXPECT_GT(readable, runs / 4);
}

} // namespace
