/*
 * Turns and flips orientation codes by table lookup, and renders a bitmap as a code shows it. The
 * step methods change only the number, so repeated steps cost no pixel work until drawn is called.
 */
#include "media/engine/CImageOrientation.h"

#include <QTransform>

#include <array>

namespace {

using OrientationStep = std::array<qint64, 8>;
// The index is the current code and the entry is the next one: turning left goes 0, 2, 1, 3, 0,
// and mirrored codes cycle among 4 to 7. Each flip undoes itself.
constexpr OrientationStep kRotateLeftStep{2, 3, 1, 0, 6, 7, 5, 4};
constexpr OrientationStep kRotateRightStep{3, 2, 0, 1, 7, 6, 4, 5};
constexpr OrientationStep kVerticalFlipStep{5, 4, 6, 7, 1, 0, 2, 3};
constexpr OrientationStep kHorizontalFlipStep{4, 5, 7, 6, 0, 1, 3, 2};

qint64 stepOrientation(const OrientationStep& step, qint64 code)
{
    return code >= 0 && code < 8 ? step[size_t(code)] : code;
}

} // namespace

qint64 CImageOrientation::rotate90DegreesLeft(qint64 code)
{
    return stepOrientation(kRotateLeftStep, code);
}

qint64 CImageOrientation::rotate90DegreesRight(qint64 code)
{
    return stepOrientation(kRotateRightStep, code);
}

qint64 CImageOrientation::verticalFlip(qint64 code)
{
    return stepOrientation(kVerticalFlipStep, code);
}

qint64 CImageOrientation::horizontalFlip(qint64 code)
{
    return stepOrientation(kHorizontalFlipStep, code);
}

QImage CImageOrientation::drawn(const QImage& bitmap, qint64 code)
{
    // Mirrored codes mirror left-right first, then turn like their
    // unmirrored partner; "down mirrored" is that turned by 180°.
    const bool mirrored = code >= 4 && code < 8;
    // The order matters: turning before mirroring would make code 6 look like code 7.
    const QImage base = mirrored ? bitmap.mirrored(true, false) : bitmap;
    QTransform turn;
    switch (mirrored ? code - 4 : code) {
    case 1: turn.rotate(180); break;
    case 2: turn.rotate(-90); break;
    case 3: turn.rotate(90); break;
    default: return base;
    }
    return base.transformed(turn);
}
