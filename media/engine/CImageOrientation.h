#pragma once
#include <QImage>

// The orientation a picture carries: the bitmap stays as it is and is drawn
// turned by the code. Codes: 0 up, 1 down (180°), 2 left (90°
// counterclockwise), 3 right (90° clockwise), 4 up mirrored (left-right),
// 5 down mirrored (top-bottom), 6 left mirrored, 7 right mirrored. Codes
// outside 0..7 stay as they are through every step and draw unturned.
class CImageOrientation {
public:
    static qint64 rotate90DegreesLeft(qint64 code);
    static qint64 rotate90DegreesRight(qint64 code);
    static qint64 verticalFlip(qint64 code);
    static qint64 horizontalFlip(qint64 code);

    // The bitmap as it looks under the code.
    static QImage drawn(const QImage& bitmap, qint64 code);
};
