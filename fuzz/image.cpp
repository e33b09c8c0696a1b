// Picture files, read as the image page reads them: the first byte of the
// input picks the file's suffix, the rest is its content. A picture that
// reads and is small is written over its file, which then reads again to
// the same size.
#include "fuzz/FuzzEngineGui.h"
#include "media/engine/CImageFile.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// The suffixes the file manager opens on the image page, and none.
const char* const kSuffixes[] = {"png", "jpg", "jpeg", "gif", "bmp", "ico", "svg", "ppm", "pgm", "pbm",
                                 "xbm", "xpm", "webp", "tiff", ""};

// Above this the write and the second read only cost time.
constexpr qint64 kRewritePixels = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startEngineGui();
    // The decoders' complaints about broken bytes are expected.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* suffix = kSuffixes[data[0] % std::size(kSuffixes)];
    const QString path = fuzzsupport::folder() + QStringLiteral("/picture") +
                         (*suffix ? QLatin1Char('.') + QLatin1String(suffix) : QString());
    if (!fuzzsupport::writeFile(path, QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1))))
        fuzzsupport::fail("the input cannot be written to a file");
    CImageFile::formatOf(path);
    const CImageFile::Loaded loaded = CImageFile::load(path);
    if (loaded.image.isNull() != (loaded.error != CImageFile::LoadError::None))
        fuzzsupport::fail("a picture is read with an error, or none without one");
    if (loaded.image.isNull() || qint64(loaded.image.width()) * loaded.image.height() > kRewritePixels)
        return 0;
    if (!CImageFile::saveOver(loaded.image, path))
        return 0;
    const CImageFile::Loaded again = CImageFile::load(path);
    if (again.image.size() != loaded.image.size())
        fuzzsupport::fail("a picture written over its file reads to another size");
    return 0;
}
