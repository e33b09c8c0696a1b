#pragma once
#include <QImage>

#include <functional>
#include <memory>

namespace platform {

// The back camera as the code scanners and the torch use it: live frames
// handed to a callback on the main thread, and the torch beside the lens.
// The real one drives Qt Multimedia's default camera (QtCodeCamera, from the
// multimedia module); this base is a machine without a camera. Tests
// install the recording one and feed it pictures.
class CodeCamera {
public:
    using FrameHandler = std::function<void(const QImage& frame)>;

    virtual ~CodeCamera() = default;
    // Whether a camera is attached.
    virtual bool hasCamera();
    // Whether the camera has a torch it can switch.
    virtual bool hasTorch();
    virtual bool isTorchOn();
    // Switches the torch; false when there is none or it refused.
    virtual bool setTorch(bool on);
    // Starts sending frames to `handler` until stop() (false without a
    // camera). Starting again replaces the handler.
    virtual bool start(const FrameHandler& handler);
    virtual void stop();
    virtual bool isRunning() const;

    static CodeCamera* current();
    // Null restores the real camera.
    static void install(std::unique_ptr<CodeCamera> camera);

protected:
    FrameHandler m_Handler;
};

// A camera of settable parts: `feed` hands a picture to the running
// handler as a frame; torch changes are recorded (tests).
class RecordingCodeCamera : public CodeCamera {
public:
    bool hasCamera() override { return camera; }
    bool hasTorch() override { return camera && torch; }
    bool isTorchOn() override { return torchOn; }
    bool setTorch(bool on) override;
    bool start(const FrameHandler& handler) override;
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    // Hands one frame to the handler while running; false when stopped.
    bool feed(const QImage& frame);

    bool camera = false;
    bool torch = false;
    bool torchOn = false;
    bool running = false;
    int torchChanges = 0;
};

} // namespace platform
