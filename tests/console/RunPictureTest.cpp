// The picture frame a run sends, as the app reads it: the length is checked
// against the bytes received, and only a picture within the limits that
// decodes is shown.
#include "console/engine/CRunPicture.h"
#include "console/engine/PyHostProtocol.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The declared length is independent of the bytes, so a case can make the two disagree. The first
// five bytes of the written frame are cut off, leaving the length followed by the raw bytes, which
// is what fromFrame takes.
std::string frameBody(uint32_t declared, const QByteArray& bytes)
{
    return pyhost::FrameWriter(pyhost::kPicture)
        .u32(declared)
        .raw(std::string_view(bytes.constData(), size_t(bytes.size())))
        .bytes()
        .substr(5);
}

TEST(RunPicture, LengthLimitsAndDecodingDecide)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QByteArray png = encoded(image, "PNG");
    const QByteArray jpeg = encoded(image, "JPEG");
    // A well-formed image with a true length, so only its format can make the verdict Damaged.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='48'/>";
    using V = CRunPicture::Verdict;
    struct Case {
        const char* name;
        std::string body;
        V verdict;
    };
    // Both cases over the limit also declare a length that differs from their bytes, yet expect
    // TooLarge: the limit must be judged before the length. The cut PNG declares its true 40
    // bytes, past the 33 of signature and header chunk, so only decoding can reject it.
    const Case cases[] = {
        {"png", frameBody(uint32_t(png.size()), png), V::Shown},
        {"jpeg", frameBody(uint32_t(jpeg.size()), jpeg), V::Shown},
        {"length past the bytes", frameBody(uint32_t(png.size()) + 1, png), V::Damaged},
        {"bytes past the length", frameBody(uint32_t(png.size()) - 1, png), V::Damaged},
        {"over the limit, no bytes", frameBody(pyhost::kMaxPicture + 1, {}), V::TooLarge},
        {"over the limit, with bytes", frameBody(UINT32_MAX, png), V::TooLarge},
        {"empty body", std::string(), V::Damaged},
        {"length cut short", std::string("\x05\x00", 2), V::Damaged},
        {"no bytes", frameBody(0, {}), V::Damaged},
        {"text", frameBody(11, "not a photo"), V::Damaged},
        {"png cut after its header", frameBody(40, png.left(40)), V::Damaged},
        {"another format", frameBody(uint32_t(svg.size()), svg), V::Damaged},
    };
    // A large picture is kept as a smaller copy; its own size is known.
    QImage large(3000, 1200, QImage::Format_RGB32);
    large.fill(Qt::red);
    const QByteArray largePng = encoded(large, "PNG");
    const CRunPicture kept = CRunPicture::fromFrame(frameBody(uint32_t(largePng.size()), largePng));
    EXPECT_EQ(kept.verdict, V::Shown);
    EXPECT_EQ(kept.size, QSize(3000, 1200));
    // The width is brought to 2048 and the height follows the proportions: 1200 * 2048 / 3000 =
    // 819.2, kept as 819.
    EXPECT_EQ(kept.image.size(), QSize(2048, 819));

    for (const Case& c : cases) {
        const CRunPicture picture = CRunPicture::fromFrame(c.body);
        EXPECT_EQ(picture.verdict, c.verdict) << c.name;
        // A picture that is not shown must carry a null image, whose size is 0 by 0.
        EXPECT_EQ(picture.image.size(), c.verdict == V::Shown ? QSize(64, 48) : QSize(0, 0)) << c.name;
    }
}

} // namespace
