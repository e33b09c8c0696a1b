// The publishing server: a read-only folder page and types by extension.
#include "tests/transfer/TransferTestServer.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(Publishing, ReadOnlyPageAndTypesByExtension)
{
    TransferTestServer server(TransferTestServer::Kind::Publishing);
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("notes.txt")), "plain"));
    // The file in a sub-folder makes the page list a folder too, whose link must end in a slash,
    // and gives the type check a path below the top.
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("site/index.html")), "<p>hi</p>"));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("look.css")), "p{}"));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("data.bin")), "\x01\x02"));

    auto r = server.curl({QStringLiteral("-i"), server.url(QStringLiteral("/"))});
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 200")) << r.out.left(200).constData();
    EXPECT_TRUE(r.out.contains("requestfile('/notes.txt')"));
    EXPECT_TRUE(r.out.contains("requestfile('/site/')"));
    // These three are controls for changing the folder, so a read-only page must not carry any of
    // them.
    EXPECT_FALSE(r.out.contains("doDelete("));
    EXPECT_FALSE(r.out.contains("prom()"));
    EXPECT_FALSE(r.out.contains("uploadform"));

    // Text and HTML name their character set while CSS goes out without one. The .bin file shows
    // the general type for plain bytes.
    const std::pair<const char*, const char*> types[] = {
        {"/notes.txt", "text/plain; charset=utf-8"},
        {"/site/index.html", "text/html; charset=utf-8"},
        {"/look.css", "text/css"},
        {"/data.bin", "application/octet-stream"},
    };
    for (const auto& [path, type] : types) {
        // The body goes to /dev/null, so the type printed by -w is the whole output and can be
        // compared exactly.
        r = server.curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                         QStringLiteral("%{content_type}"), server.url(QString::fromLatin1(path))});
        EXPECT_EQ(r.out, type) << path;
    }
    // Nothing can be changed.
    r = server.curl({QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("name=new.txt"), QStringLiteral("-F"),
                     QStringLiteral("file=@/etc/hostname"), server.url(QStringLiteral("/"))});
    // Status and folder are both checked, since a 405 alone would not prove that the file was not
    // stored.
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 405")) << r.out.left(200).constData();
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("new.txt"))));
}
