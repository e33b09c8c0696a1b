#pragma once
#include "platform/media/CodeCamera.h"

namespace platform {

// The code camera on Qt Multimedia's default camera, made on first use and
// kept while the process lives, so that the torch keeps its state between
// pages. In the multimedia module.
class QtCodeCamera : public CodeCamera {
public:
    bool hasCamera() override;
    bool hasTorch() override;
    bool isTorchOn() override;
    bool setTorch(bool on) override;
    bool start(const FrameHandler& handler) override;
    void stop() override;
};

} // namespace platform
