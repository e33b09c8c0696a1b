/*
 * Serves a regular file through one descriptor, held from construction until connectionDidClose()
 * or the destructor. The length is taken once, at opening, and reads go by m_offset.
 */
#include "platform/core/HttpFileResponse.h"

#include "platform/core/PosixIo.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

HttpFileResponse::HttpFileResponse(const QString& path)
    : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    struct stat st {};
    // A directory can be opened read-only too, so the type is checked, on the descriptor itself.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_length = st.st_size;
}

HttpFileResponse::~HttpFileResponse()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray HttpFileResponse::readDataOfLength(qint64 length)
{
    if (m_fd < 0)
        return {};
    const qint64 n = std::clamp<qint64>(m_length - m_offset, 0, length);
    QByteArray piece(n, Qt::Uninitialized);
    // An error counts as nothing read, and the offset moves only past bytes really got.
    const qint64 got = qMax<qint64>(0, PosixIo::preadFull(m_fd, piece.data(), size_t(n), off_t(m_offset)));
    piece.resize(got);
    m_offset += got;
    return piece;
}

void HttpFileResponse::connectionDidClose()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Keeps the destructor from closing a number that may have been reused.
        m_fd = -1;
    }
}

} // namespace platform
