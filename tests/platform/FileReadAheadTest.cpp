#include "platform/core/FileReadAhead.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using platform::FileReadAhead;

namespace {

constexpr size_t kPage = 4096;

// The file's pages in the system's file cache, as 0 and 1.
std::vector<int> cached(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    std::vector<unsigned char> in((size_t(size) + kPage - 1) / kPage);
    const bool known = map != MAP_FAILED && ::mincore(map, size_t(size), in.data()) == 0;
    if (map != MAP_FAILED)
        ::munmap(map, size_t(size));
    ::close(fd);
    std::vector<int> out;
    for (unsigned char c : in)
        out.push_back(known ? (c & 1) : -1);
    return out;
}

// Drops the pages from offset `from` (a whole page) on; false where the
// system keeps them (a file system in memory).
bool evict(const QString& path, off_t from, off_t length)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ::posix_fadvise(fd, from, length, POSIX_FADV_DONTNEED);
    ::close(fd);
    const std::vector<int> now = cached(path);
    for (size_t i = size_t(from) / kPage; i < size_t(from + length) / kPage && i < now.size(); ++i)
        if (now[i] != 0)
            return false;
    return true;
}

} // namespace

// Only what is not cached is read, from its first page to its last, and a
// file cached whole, an empty one or a missing one reads nothing.
TEST(FileReadAhead, ReadsThePagesNotCachedAndLeavesACachedFile)
{
    // In the build folder: a temporary folder may be in memory, whose
    // pages cannot be dropped.
    QTemporaryDir dir(QDir::currentPath() + "/readahead-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lib.so");
    constexpr size_t kPages = 1024; // 4 MiB
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(int(kPages * kPage), 'x');
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.flush();
        ASSERT_EQ(::fsync(f.handle()), 0);
    }
    if (!evict(path, 0, off_t(kPages * kPage)))
        GTEST_SKIP() << "this file system keeps a file's pages in memory: nothing to read ahead";

    EXPECT_EQ(FileReadAhead::readNow(path), std::int64_t(kPages * kPage));
    for (int page : cached(path))
        ASSERT_EQ(page, 1);
    EXPECT_EQ(FileReadAhead::readNow(path), 0) << "a file cached whole is read again";

    // A hole of pages 100-299 dropped: the read covers just them.
    ASSERT_TRUE(evict(path, off_t(100 * kPage), off_t(200 * kPage)));
    EXPECT_EQ(FileReadAhead::readNow(path), std::int64_t(200 * kPage));
    for (int page : cached(path))
        ASSERT_EQ(page, 1);

    const QString empty = dir.filePath("empty");
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(FileReadAhead::readNow(empty), 0);
    EXPECT_EQ(FileReadAhead::readNow(dir.filePath("missing")), 0);
    EXPECT_EQ(FileReadAhead::readNow(dir.path()), 0) << "a folder";
}
