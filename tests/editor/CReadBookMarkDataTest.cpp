/*
 * Checks the store that keeps a text range per file title and a list of paths to reopen, both held
 * in bookmarkdata.plist. A change queues a save that another thread writes, waitForSaves lets
 * those writes land, and resetForTesting makes the next read come from the disk. A test that looks
 * at the file or reloads it therefore has to wait first and reset second.
 */
#include "editor/text/CReadBookMarkData.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using platform::TextRange;

class CReadBookMarkDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        CReadBookMarkData::resetForTesting();
    }
};

TEST_F(CReadBookMarkDataTest, KeepsTheLastFifteenTitlesAndReadsBackWithPlistlib)
{
    // Sixteen titles are one more than the store keeps: f1.py falls out and f2.py becomes the
    // first key. Each range starts at ten times its number, so f16.py has {160, 812}.
    for (int i = 1; i <= 16; ++i)
        CReadBookMarkData::addOneBookMarkData(QStringLiteral("f%1.py").arg(i), {i * 10, 812});
    // Storing a present title moves it to the end and drops nothing.
    CReadBookMarkData::addOneBookMarkData("f5.py", {7, 9});
    CReadBookMarkData::setNeedAutoOpenPath({"/a/one.py", "/b/two.py"});
    // An empty list leaves the stored paths alone: both are still there in the file and after the
    // reload.
    CReadBookMarkData::setNeedAutoOpenPath({});
    CReadBookMarkData::waitForSaves();

    // An independent reader checks the format, so a mistake shared by the app's own writer and
    // reader cannot pass.
    const auto r = testsupport::python(
        "import plistlib,sys\n"
        "raw=open(sys.argv[1],'rb').read(); assert raw.startswith(b'bplist00')\n"
        "d=plistlib.loads(raw)\n"
        "print(len(d['keys']), d['keys'][0], d['keys'][-1], 'f1.py' in d['datas'], d['datas']['f5.py'], d['datas']['f16.py'], d['openfiles'])",
        {platform::PlatformPaths::documents() + "/bookmarkdata.plist"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out.trimmed(), QByteArray("15 f2.py f5.py False {7, 9} {160, 812} ['/a/one.py', '/b/two.py']"));

    CReadBookMarkData::resetForTesting();
    EXPECT_EQ(CReadBookMarkData::getOneFileRange("f16.py"), (TextRange{160, 812}));
    EXPECT_EQ(CReadBookMarkData::getOneFileRange("f1.py"), TextRange{});
    EXPECT_EQ(CReadBookMarkData::getOneFileRange(QString()), TextRange{});
    EXPECT_EQ(CReadBookMarkData::getNeedAutoOpenPath(), (QStringList{"/a/one.py", "/b/two.py"}));
}

// A save returns before its write, which is flushed to the disk on a thread
// of its own; saves asked while one is written land after it, in order.
TEST_F(CReadBookMarkDataTest, SavesAreWrittenOffTheCallingThreadInOrder)
{
    QSemaphore writing;
    QSemaphore go;
    std::atomic<int> writes{0};
    std::atomic<QThread*> writer{nullptr};
    // The hook runs on the thread that writes. It notes that thread and holds the first write
    // until `go` is released; later writes pass straight through.
    platform::FileWriteQueue::setBeforeWriteForTesting([&](const QString&) {
        writer = QThread::currentThread();
        if (writes++ == 0) {
            writing.release();
            go.tryAcquire(1, 10000); // a hang guard
        }
    });
    CReadBookMarkData::addOneBookMarkData("a.py", {1, 2});
    // From here the first write is known to be under way, so b.py is stored in the middle of it.
    ASSERT_TRUE(writing.tryAcquire(1, 10000));
    CReadBookMarkData::addOneBookMarkData("b.py", {3, 4});
    go.release();
    CReadBookMarkData::waitForSaves();
    // The hook refers to locals of this test, so it is taken out before they go, and only after
    // the last write is done.
    platform::FileWriteQueue::setBeforeWriteForTesting(nullptr);
    EXPECT_NE(writer.load(), QThread::currentThread());

    CReadBookMarkData::resetForTesting();
    EXPECT_EQ(CReadBookMarkData::getReadBookMarkData()->bookMarkDataKeys(), (QStringList{"a.py", "b.py"}));
    EXPECT_EQ(CReadBookMarkData::getOneFileRange("b.py"), (TextRange{3, 4}));
}

TEST_F(CReadBookMarkDataTest, FileWithoutOpenFilesAndBadFiles)
{
    // bad.py has a range that does not parse and there is no `openfiles` entry: these read as the
    // default range and an empty list.
    CPropertyFile::writePropertyToFile_andPath(
        QVariantMap{{"datas", QVariantMap{{"x.py", "{3, 4}"}, {"bad.py", "nonsense"}}}, {"keys", QVariantList{"x.py"}}},
        "bookmarkdata.plist");
    EXPECT_EQ(CReadBookMarkData::getOneFileRange("x.py"), (TextRange{3, 4}));
    EXPECT_EQ(CReadBookMarkData::getOneFileRange("bad.py"), TextRange{});
    EXPECT_TRUE(CReadBookMarkData::getNeedAutoOpenPath().isEmpty());

    testsupport::resetHome();
    CReadBookMarkData::resetForTesting();
    testsupport::writeFile(platform::PlatformPaths::documents() + "/bookmarkdata.plist", "garbage");
    EXPECT_TRUE(CReadBookMarkData::getReadBookMarkData()->bookMarkDataKeys().isEmpty());
}
