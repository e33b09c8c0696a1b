#pragma once
#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <mutex>
#include <thread>

// Writes an upload's bytes to an open file on a thread of its own, so the
// connection's thread goes on reading the socket meanwhile. At most a few
// MiB wait; a writer that falls behind holds the caller back.
class CUploadFileWriter {
public:
    explicit CUploadFileWriter(int fileDescriptor);
    // Stops without waiting for the bytes still queued.
    ~CUploadFileWriter();

    void write(const char* data, qsizetype size);
    // Writes what is left and waits for it; 0, or the errno of the first failure.
    int finish();
    // The errno of the first failed write so far, 0 when none.
    int error();

private:
    void run();
    void enqueue(QByteArray block);

    static constexpr qsizetype kBlock = 1 << 20;
    static constexpr int kQueuedBlocks = 8;

    int m_fd;
    QByteArray m_block;
    std::mutex m_lock;
    std::condition_variable m_changed;
    QList<QByteArray> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    int m_error = 0;
    std::thread m_thread;
};
