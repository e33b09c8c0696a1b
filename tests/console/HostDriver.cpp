/*
 * Plays the app's end of the host protocol in one polling loop. run() sends the request; serve()
 * then gathers raw output from one descriptor and decodes control frames from the other, answering
 * pictures and input requests as they come. Results pile up in the public fields, which nothing
 * resets, so a driver is meant for one run. finish() is serve() without a condition, and m_outOpen
 * records for both serve() and readOutput() that the output has ended.
 */
#include "HostDriver.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

using namespace pyhost;

HostDriver::HostDriver() : m_host(CPyHostProcess::spawn()) {}

void HostDriver::run(RunMode mode, const QByteArray& code, const HostFolders& f, const QString& codePath,
                     const QString& mainFile)
{
    auto v = [](const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); };
    // Named arrays keep the UTF-8 bytes alive, since the views made by v only point into them.
    const QByteArray a = f.otherScripts.toUtf8(), b = f.scripts.toUtf8(), c = f.otherFiles.toUtf8();
    FrameWriter frame(kRun);
    frame.u8(mode).str(v(a)).str(v(b)).str(v(c)).str(v(code));
    // The optional strings are appended without a tag, so a mainFile needs a non-null codePath
    // before it.
    if (!codePath.isNull())
        frame.str(v(codePath.toUtf8()));
    if (!mainFile.isNull())
        frame.str(v(mainFile.toUtf8()));
    m_host->send(frame.bytes());
}

bool HostDriver::serve(const std::function<bool()>& until, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!(until && until())) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // poll ignores a negative descriptor, so an output at its end no longer wakes the loop.
        // The 20 ms cap lets until and the deadline be checked while the host is silent.
        pollfd fds[2] = {{m_outOpen ? m_host->outputFd() : -1, POLLIN, 0}, {m_host->controlFd(), POLLIN, 0}};
        ::poll(fds, 2, 20);
        readOutput();
        char buf[65536];
        bool controlOpen = true;
        for (;;) {
            // The loop leaves only on n <= 0, so it relies on a non-blocking descriptor.
            const ssize_t n = ::read(m_host->controlFd(), buf, sizeof buf);
            if (n == 0)
                controlOpen = false;
            if (n <= 0)
                break;
            m_frames.append(buf, size_t(n));
        }
        FrameType type;
        std::string body;
        while (m_frames.next(type, body)) {
            if (type == kReady) {
                CPyHostProcess::learnPackageFolders(body);
            } else if (type == kDone) {
                done = true;
                status = FrameReader(body).i32();
            } else if (type == kPicture) {
                // The output written before the picture is in the pipe by now.
                readOutput();
                FrameReader reader(body);
                Picture picture;
                // If the run printed "a" and a newline before the picture, at is 2.
                picture.at = output.size();
                picture.declared = reader.u32();
                const std::string bytes = reader.rest();
                picture.bytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
                pictures.push_back(std::move(picture));
                m_host->send(FrameWriter(kPictureShown).bytes());
            } else if (type == kInput) {
                inputKinds.push_back(FrameReader(body).u8());
                if (m_replies.empty()) {
                    m_host->send(FrameWriter(kLine).u8(1).bytes());
                } else {
                    const QByteArray line = m_replies.front();
                    m_replies.pop_front();
                    m_host->send(FrameWriter(kLine).u8(0).raw(std::string_view(line.constData(), size_t(line.size()))).bytes());
                }
            }
        }
        // The done frame and the end of output travel separately and may come in either order, so
        // both are awaited before the exit.
        if (!until && done && !m_outOpen)
            return m_host->waitForExit(timeoutMs);
        // Gone without reporting an end (it failed to start, or crashed).
        if (!controlOpen && !m_outOpen && !done) {
            m_host->waitForExit(timeoutMs);
            return false;
        }
    }
    return true;
}

void HostDriver::readOutput()
{
    char buf[65536];
    for (;;) {
        const ssize_t n = m_outOpen ? ::read(m_host->outputFd(), buf, sizeof buf) : -1;
        if (n == 0)
            m_outOpen = false;
        if (n <= 0)
            break;
        output.append(buf, n);
    }
}

bool HostDriver::finish(int timeoutMs)
{
    return serve(nullptr, timeoutMs);
}
