/*
 * Gathers small writes into blocks of 1 MiB or a little more and passes them through a bounded
 * queue to one thread, which writes them in order. The mutex guards the queue, the flags and the
 * error, while m_block is touched by the calling side alone. The first error stays, and blocks
 * queued after it are dropped.
 */
#include "transfer/engine/CUploadFileWriter.h"

#include "platform/core/PosixIo.h"

#include <cerrno>
#include <unistd.h>

// m_thread is declared last, so the lock, queue and flags exist before run() uses them.
CUploadFileWriter::CUploadFileWriter(int fileDescriptor)
    : m_fd(fileDescriptor)
    , m_thread([this] { run(); })
{
}

CUploadFileWriter::~CUploadFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    // A block already being written is still finished here; the descriptor must stay open until
    // then.
    m_thread.join();
}

void CUploadFileWriter::write(const char* data, qsizetype size)
{
    m_block.append(data, size);
    if (m_block.size() >= kBlock) {
        enqueue(std::move(m_block));
        m_block = QByteArray();
        m_block.reserve(kBlock + 256 * 1024);
    }
}

void CUploadFileWriter::enqueue(QByteArray block)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // An error also ends the wait, so the caller is not held back by a queue that no longer
    // matters.
    m_changed.wait(lock, [this] { return m_queue.size() < kQueuedBlocks || m_error != 0; });
    if (m_error != 0)
        return;
    m_queue.append(std::move(block));
    m_changed.notify_all();
}

int CUploadFileWriter::finish()
{
    if (!m_block.isEmpty()) {
        enqueue(std::move(m_block));
        m_block = QByteArray();
    }
    std::unique_lock<std::mutex> lock(m_lock);
    // m_busy covers the block that has left the queue but is not yet written; an empty queue alone
    // would report success too early.
    m_changed.wait(lock, [this] { return (m_queue.isEmpty() && !m_busy) || m_error != 0; });
    return m_error;
}

int CUploadFileWriter::error()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
}

void CUploadFileWriter::run()
{
    for (;;) {
        QByteArray block;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this] { return m_stop || !m_queue.isEmpty(); });
            if (m_stop)
                return;
            block = m_queue.takeFirst();
            m_busy = true;
        }
        m_changed.notify_all();
        // Written without the lock, so the caller can queue more blocks meanwhile.
        const int failure = platform::PosixIo::writeAll(m_fd, block.constData(), size_t(block.size()));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_busy = false;
            if (failure != 0 && m_error == 0) {
                m_error = failure;
                m_queue.clear();
            }
        }
        m_changed.notify_all();
    }
}
