// Headless Chromium uses the transfer page the way a person would.
#include "tests/transfer/TransferTestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TransferPageInChromium, MakesAFolderAndUploadsThroughThePage)
{
    TransferTestServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("hello.py")), "print('hello')\n"));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("报告 2024.pdf")), QByteArray(250000, 'p')));
    // A file name that is itself markup: a page that inserted it unescaped would build an img
    // element instead of showing the text.
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("<img src=x onerror=alert(1)>'")), "evil"));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("photos/a.png")), "png"));

    // The upload's source lies in a folder of its own, so a copy in the served folder can only
    // have come through the page.
    QTemporaryDir work;
    const QString upload = work.path() + QStringLiteral("/上传 notes.txt");
    QByteArray content;
    // Numbered lines make a lost, repeated or swapped block change the content.
    for (int i = 0; i < 20000; ++i)
        content += "line " + QByteArray::number(i) + " 中文\n";
    ASSERT_TRUE(testsupport::writeFile(upload, content));
    const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/transfer-page.png");
    // An old picture is removed first, so the size check at the end reads one made by this run.
    QFile::remove(shot);

    const auto r = testsupport::run(QStringLiteral("/usr/bin/python3"),
                                    {testsupport::sourceDir() + QStringLiteral("/tests/transfer/chromium_page.py"),
                                     server.url(QStringLiteral("/")), upload, QStringLiteral("新文件夹"), shot});
    // The script's output is the failure message, and there is no point checking files if it
    // failed.
    ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    EXPECT_EQ(testsupport::readFile(server.file(QStringLiteral("上传 notes.txt"))), content);
    EXPECT_TRUE(QFileInfo(server.file(QStringLiteral("新文件夹"))).isDir());
    const QImage image(shot);
    EXPECT_EQ(image.size(), QSize(1100, 640));
}
