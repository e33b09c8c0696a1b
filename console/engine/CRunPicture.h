#pragma once
#include <QImage>
#include <QString>

#include <string_view>

// A picture a run sent to be shown (the body of a picture frame), checked
// and decoded on the script thread.
struct CRunPicture {
    enum class Verdict {
        Shown,    // image holds the picture
        TooLarge, // over the byte or pixel limit
        Damaged,  // the length does not match the bytes, or they do not decode
    };

    // Pictures with more pixels than this are not decoded.
    static constexpr qint64 kMaxPixels = 40'000'000;
    // A larger picture is decoded at this size along its longer side: it is
    // shown scaled into the view anyway.
    static constexpr int kMaxKeptSide = 2048;

    Verdict verdict = Verdict::Damaged;
    QImage image;
    QSize size; // the picture's own size (image may be smaller)

    static CRunPicture fromFrame(std::string_view body);
    // The line the output shows for a picture that is not shown; for a
    // shown one, the line naming its size.
    QString line() const;
};
