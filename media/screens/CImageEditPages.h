#pragma once
#include <QImage>

#include <functional>

namespace platform {
class ViewController;
}

// Opens an image editing page on a picture over a screen, with the
// transition effect. When the user confirms, `done` gets the edited picture
// (once); leaving the page without confirming calls nothing.
class CImageEditPages {
public:
    using Done = std::function<void(const QImage&)>;

    // The crop page: a rectangle of a chosen ratio, dragged into place.
    static platform::ViewController* openCropPage(const QImage& image, platform::ViewController* over, Done done);
    // The filter page: the unchanged look and thirteen colour looks.
    static platform::ViewController* openFilterPage(const QImage& image, platform::ViewController* over, Done done);
    // The blur page: a box blur of adjustable strength with a tint.
    static platform::ViewController* openBlurPage(const QImage& image, platform::ViewController* over, Done done);
};
