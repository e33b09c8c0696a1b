#pragma once
#include <QImage>

#include <functional>

namespace platform {
class ViewController;
}

// The image pages of this library opened on a picture over a screen; done
// gets the edited picture once the user confirms, and the page closes.
// Leaving a page without confirming calls nothing.

// The drawing page. sizeType 1 fits the picture into the page; 2 shows it
// at its own size in a scroll view (a rendered document page, say).
void openDrawPage(const QImage& image, platform::ViewController* over, std::function<void(QImage)> done,
                  int sizeType = 1);
// The speech-bubble page.
void openBubblePage(const QImage& image, platform::ViewController* over, std::function<void(QImage)> done);
