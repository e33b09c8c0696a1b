/*
 * Hands out the one camera in use and gives a base class that answers as a machine without any.
 * current() fills an empty slot from Multimedia, or with the base class when that gives nothing,
 * and keeps it for later calls.
 */
#include "platform/media/CodeCamera.h"

#include "platform/media/Multimedia.h"

namespace platform {

namespace {

std::unique_ptr<CodeCamera>& installedCodeCamera()
{
    static std::unique_ptr<CodeCamera> camera;
    return camera;
}

} // namespace

bool CodeCamera::hasCamera()
{
    return false;
}

bool CodeCamera::hasTorch()
{
    return false;
}

bool CodeCamera::isTorchOn()
{
    return false;
}

bool CodeCamera::setTorch(bool)
{
    return false;
}

bool CodeCamera::start(const FrameHandler&)
{
    return false;
}

void CodeCamera::stop()
{
    m_Handler = nullptr;
}

bool CodeCamera::isRunning() const
{
    return static_cast<bool>(m_Handler);
}

CodeCamera* CodeCamera::current()
{
    std::unique_ptr<CodeCamera>& c = installedCodeCamera();
    if (!c) {
        // The real camera comes from the multimedia module; without it, none.
        c = Multimedia::codeCamera();
        if (!c)
            c = std::make_unique<CodeCamera>();
    }
    return c.get();
}

void CodeCamera::install(std::unique_ptr<CodeCamera> camera)
{
    // The camera held before is destroyed here, so pointers got earlier from current() become
    // invalid.
    installedCodeCamera() = std::move(camera);
}

bool RecordingCodeCamera::setTorch(bool on)
{
    if (!hasTorch())
        return false;
    // Counts changes, not calls: from off, the calls on, on, off make 2.
    if (torchOn != on)
        ++torchChanges;
    torchOn = on;
    return true;
}

bool RecordingCodeCamera::start(const FrameHandler& handler)
{
    if (!camera)
        return false;
    m_Handler = handler;
    running = true;
    return true;
}

bool RecordingCodeCamera::feed(const QImage& frame)
{
    // stop() clears running but leaves m_Handler set, so the handler alone doesn't tell whether
    // frames are wanted.
    if (!running || !m_Handler)
        return false;
    m_Handler(frame);
    return true;
}

} // namespace platform
