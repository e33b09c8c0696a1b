#include "platform/core/FileReadAhead.h"

#include "platform/core/UniqueFd.h"
#include "platform/core/WorkQueue.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <algorithm>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::int64_t FileReadAhead::readNow(const QString& path)
{
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.isValid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return 0;
    const size_t size = size_t(st.st_size);
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t pages = (size + page - 1) / page;
    // Which pages are cached: the map is only looked at, never touched.
    // Where the system cannot tell, the whole file is read.
    size_t first = 0;
    size_t last = pages - 1;
    if (void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0); map != MAP_FAILED) {
        std::vector<unsigned char> resident(pages);
        const bool known = ::mincore(map, size, resident.data()) == 0;
        ::munmap(map, size);
        if (known) {
            while (first < pages && (resident[first] & 1))
                ++first;
            if (first == pages)
                return 0;
            while (resident[last] & 1)
                --last;
        }
    }
    constexpr size_t kPiece = 1024 * 1024;
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    off_t at = off_t(first * page);
    const off_t end = off_t(std::min(size, (last + 1) * page));
    std::int64_t read = 0;
    while (at < end) {
        const ssize_t n = ::pread(fd.get(), buffer.get(), size_t(std::min<off_t>(kPiece, end - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
        read += n;
    }
    return read;
}

void FileReadAhead::start(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // A queue of its own, never waited for: a read still going when the
    // app ends is simply cut short.
    static WorkQueue* queue = new WorkQueue(1, QThread::LowestPriority);
    queue->start([paths] {
        for (const QString& path : paths)
            readNow(path);
    });
}

} // namespace platform
