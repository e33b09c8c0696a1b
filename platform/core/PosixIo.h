#pragma once

#include <cstddef>
#include <sys/types.h>
#include <sys/uio.h>

namespace platform {

// Whole reads and writes on descriptors: each call retries on EINTR and goes
// on after a short count. Writes return 0 or an errno and never raise
// SIGPIPE: a peer that has gone gives EPIPE, and the process lives on.
class PosixIo {
public:
    // All of `data` to a file or a pipe (ENOSPC when the system writes nothing).
    static int writeAll(int fd, const void* data, size_t size);
    // The same for pieces that lie apart, in order, in as few calls as the
    // system takes (writev).
    static int writeAllv(int fd, const iovec* pieces, int count);
    // All of `data` to a connected socket, with MSG_NOSIGNAL. On a
    // non-blocking socket it stops with EAGAIN; `sent` tells how far it got.
    static int sendAll(int fd, const void* data, size_t size, size_t* sent = nullptr);
    // Up to `size` bytes, fewer only at the end of the file; -1 and errno
    // on an error.
    static ssize_t readFull(int fd, void* buffer, size_t size);
    static ssize_t preadFull(int fd, void* buffer, size_t size, off_t offset);
    // For a thread that hands descriptors to calls with no MSG_NOSIGNAL
    // (sendfile, splice, write on a socket): from now on a closed peer makes
    // them fail with EPIPE on this thread instead of ending the process.
    static void blockSigpipeOnThisThread();
};

} // namespace platform
