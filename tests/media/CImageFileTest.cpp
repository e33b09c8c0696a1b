// Picture files: reading turns by EXIF and refuses hostile files without
// decoding them; writing over a file is atomic and keeps its format.
#include "media/engine/CImageFile.h"
#include "platform/core/PartialFile.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Only joins the path and does not look at the disk, so it also serves for files and folders that
// must not exist.
QString inHome(const QString& name)
{
    return QDir(testsupport::home()).filePath(name);
}

// Replaces whatever the file held; the data reaches the disk file when f is destroyed on return. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty one. The callers compare
// with a real PNG, so a vanished file still fails their check.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The transformation goes into the file as metadata and the pixels are written unturned. For JPEG
// that is the EXIF orientation, which the loader then has to apply.
QByteArray encoded(const QImage& image, const char* format, QImageIOHandler::Transformations turn = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

// The CRC-32 that closes each PNG chunk, worked out bit by bit: it starts with all bits set and is
// inverted at the end. The term 0 - (crc & 1) is all ones when the lowest bit is set and zero
// otherwise, so the polynomial is mixed in only for a set bit.
quint32 pngCrc(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A small real PNG whose header claims the given size: what a decompression
// bomb or a broken file shows the reader before any pixel.
QByteArray pngClaiming(int width, int height)
{
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QByteArray png = encoded(tiny, "png");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height at 16 and 20.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The checksum covers the type and the 13 header bytes, 4 + 13 = 17 from offset 12, and is
    // stored right after them at 12 + 17 = 29. It has to come after both sizes are written: with a
    // stale one the decoder would reject the header as damaged, and the size limit would never be
    // tested.
    qToBigEndian<quint32>(pngCrc(png.mid(12, 17)), png.data() + 29);
    return png;
}

// Red runs from 0 to 255 across and green from 0 to 255 down; qMax keeps a side of one pixel from
// dividing by zero. The format is RGB32 because the saving test compares with it directly.
QImage colourPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 255) / qMax(1, w - 1), (y * 255) / qMax(1, h - 1), 90));
    return image;
}

TEST(CImageFileTest, HostileAndBrokenFilesAreRefusedWithTheirReason)
{
    const QByteArray jpeg = encoded(colourPicture(64, 64), "jpeg");
    struct HostileCase {
        const char* name;
        QByteArray bytes;
        CImageFile::LoadError error;
    };
    // TooLarge needs a header that can be read: 1000000 x 100 is refused for its 100 million
    // pixels, and 8064 x 6049 for its 48,779,136. A width of 1 << 30 is not accepted as a header
    // at all and so counts as Unreadable, as does the JPEG cut to 20 bytes, which ends before its
    // size is stated.
    const HostileCase cases[] = {
        {"huge.png", pngClaiming(30000, 30000), CImageFile::LoadError::TooLarge},
        {"just-over.png", pngClaiming(8064, 6049), CImageFile::LoadError::TooLarge},
        {"wide-bomb.png", pngClaiming(1000000, 100), CImageFile::LoadError::TooLarge},
        {"bad-header.png", pngClaiming(1 << 30, 1), CImageFile::LoadError::Unreadable},
        {"text.png", QByteArray("print('not a picture')\n"), CImageFile::LoadError::Unreadable},
        {"empty.jpg", QByteArray(), CImageFile::LoadError::Unreadable},
        {"header-only.jpg", jpeg.left(20), CImageFile::LoadError::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = inHome(QString::fromLatin1(c.name));
        writeBytes(path, c.bytes);
        const CImageFile::Loaded loaded = CImageFile::load(path);
        EXPECT_TRUE(loaded.image.isNull());
        EXPECT_EQ(loaded.error, c.error);
    }
    EXPECT_EQ(CImageFile::load(inHome("missing.png")).error, CImageFile::LoadError::Missing);
}

// A decoder may fill in the lost part of a cut JPEG or give up, so both results are allowed. What
// must not happen is a mixture: success with another size, or an error together with a picture.
TEST(CImageFileTest, TruncatedJpegGivesAPictureOfItsSizeOrARefusal)
{
    const QByteArray jpeg = encoded(colourPicture(256, 256), "jpeg");
    for (int keptQuarters : {1, 2, 3}) {
        SCOPED_TRACE(keptQuarters);
        const QString path = inHome("cut.jpg");
        writeBytes(path, jpeg.left(jpeg.size() * keptQuarters / 4));
        const CImageFile::Loaded loaded = CImageFile::load(path);
        if (loaded.error == CImageFile::LoadError::None) {
            EXPECT_EQ(loaded.image.size(), QSize(256, 256));
        } else {
            EXPECT_EQ(loaded.error, CImageFile::LoadError::Unreadable);
            EXPECT_TRUE(loaded.image.isNull());
        }
    }
}

TEST(CImageFileTest, ExifOrientationIsAppliedOnLoading)
{
    const QString path = inHome("turned.jpg");
    // Stored as 40 x 20 with a quarter turn noted, so the loaded picture must be 20 x 40; without
    // the turn the sides would stay as stored.
    writeBytes(path, encoded(colourPicture(40, 20), "jpeg", QImageIOHandler::TransformationRotate90));
    const CImageFile::Loaded loaded = CImageFile::load(path);
    ASSERT_EQ(loaded.error, CImageFile::LoadError::None);
    EXPECT_EQ(loaded.image.size(), QSize(20, 40));
}

TEST(CImageFileTest, SavingOverKeepsTheFormatOfTheFile)
{
    const QImage edited = colourPicture(30, 20);
    struct FormatCase {
        const char* name;
        const char* before; // format of the file before, or null for a new file
        QByteArray after;
    };
    const FormatCase cases[] = {
        {"a.png", "png", "png"},
        {"b.jpg", "jpeg", "jpeg"},
        {"photo.png", "jpeg", "jpeg"}, // the content decides, not the name
        {"new.png", nullptr, "png"},
        {"new.noformat", nullptr, "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = inHome(QString::fromLatin1(c.name));
        // For a new file nothing may exist at the path, since an existing file's content would
        // decide the format.
        if (c.before)
            writeBytes(path, encoded(colourPicture(8, 8), c.before));
        QString error;
        ASSERT_TRUE(CImageFile::saveOver(edited, path, &error)) << error.toStdString();
        EXPECT_EQ(QImageReader::imageFormat(path), c.after);
        const QImage back(path);
        EXPECT_EQ(back.size(), edited.size());
        // JPEG loses detail, so exact pixels are compared only for PNG. The conversion is needed
        // because the reader may choose another pixel format than RGB32.
        if (c.after == "png") {
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), edited);
        }
    }
    EXPECT_TRUE(QDir(testsupport::home()).entryList({"*.tmp", ".*save*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(CImageFileTest, FailedSaveSaysSoAndKeepsTheOriginal)
{
    const QString path = inHome("keep.png");
    const QByteArray original = encoded(colourPicture(8, 8), "png");
    writeBytes(path, original);
    QString error;
    EXPECT_FALSE(CImageFile::saveOver(QImage(), path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), original);

    // Cleared so that the message of the first failure cannot stand in for one from this call.
    error.clear();
    EXPECT_FALSE(CImageFile::saveOver(colourPicture(4, 4), inHome("gone/keep.png"), &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder in the way of the file is not replaced.
    QDir(testsupport::home()).mkdir("folder.png");
    EXPECT_FALSE(CImageFile::saveOver(colourPicture(4, 4), inHome("folder.png"), &error));
    EXPECT_TRUE(QFileInfo(inHome("folder.png")).isDir());
}

// From here on the process cannot open unnamed temporary files (O_TMPFILE),
// as on a memory card's file system: writers must fall back to named ones.
bool withoutUnnamedTemporaryFiles()
{
#if defined(__x86_64__)
    // The bare flag bit, not O_TMPFILE, which also contains O_DIRECTORY: BPF_JSET matches when any
    // bit is shared, so the full constant would make ordinary opens of folders fail too.
    constexpr quint32 kTmpFile = 020000000; // __O_TMPFILE
    // The architecture is checked first because system call numbers depend on it. Each failed test
    // jumps to the final ALLOW: from entry 1, skipping 5 leads to entry 7, as do 3 from entry 3
    // and 1 from entry 5. Only an openat whose flags, its third argument, carry the bit gets
    // EOPNOTSUPP, the error of a file system without such files.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFile, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // The no-new-privileges flag must be set first, or the kernel refuses a filter from an
    // unprivileged process. Neither can be undone, so this belongs in a child process.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
#else
    return false;
#endif
}

TEST(CImageFileTest, ASaveKilledHalfWayKeepsTheOldPictureAndLeavesOnlyWhatTheSweepRemoves)
{
    // Noise does not compress: its PNG is megabytes.
    QImage noise(1024, 1024, QImage::Format_RGB32);
    // The fixed seed gives the same noise in every run. The count is in 32-bit words, one for each
    // of the 1024 * 1024 pixels.
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(noise.bits()), int(noise.sizeInBytes() / 4));
    const QByteArray original = encoded(colourPicture(8, 8), "png");
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files only");
        // A fresh folder for each pass, so the listing below shows only what this one save left.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("photo.png");
        writeBytes(path, original);
        // The child's files may not grow past 256 KiB: the kernel ends it
        // with SIGXFSZ in the middle of the save, as a kill would.
        const pid_t pid = ::fork();
        // The child leaves through _exit on every path: a normal return would run the rest of the
        // tests a second time and let its copy of dir delete the folder the parent still examines.
        if (pid == 0) {
            // Exit code 2 tells a filter that could not be installed from a failed save, 1; the
            // parent's signal check rejects both and prints the status.
            if (!unnamed && !withoutUnnamedTemporaryFiles())
                ::_exit(2);
            // 256 << 10 is 262,144 bytes. The default action for SIGXFSZ is restored after it
            // because, if the signal were ignored, the write would merely fail and the save could
            // tidy up after itself.
            rlimit size{rlim_t(256) << 10, rlim_t(256) << 10};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::signal(SIGXFSZ, SIG_DFL);
            ::_exit(CImageFile::saveOver(noise, path) ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A signal is the only accepted end: any normal exit, even with code 0, would mean the
        // save was not interrupted and the checks below prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        EXPECT_EQ(readBytes(path), original);

        // Anything else the killed save left is the app's own partial
        // file, which the sweep at the next start removes.
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll("photo.png");
        // An unnamed file vanishes with its process, so nothing may be left at all; a named one
        // stays behind, but only one.
        ASSERT_LE(left.size(), 1);
        for (const QString& n : left) {
            EXPECT_TRUE(platform::PartialFile::isPartialName(QFile::encodeName(n))) << n.toStdString();
            // Comes before the sweep because that is handed the present time as its reference, and
            // the leftover has to be old enough by then.
            ASSERT_TRUE(testsupport::waitUntilSweepablePast(dir.filePath(n)));
        }
        platform::PartialFile::sweep(dir.path(), platform::PartialFile::now());
        const QStringList after = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // An exact match checks both sides: the leftover is gone, and the sweep has spared the
        // picture next to it.
        EXPECT_EQ(after, QStringList({"photo.png"})) << after.join(' ').toStdString();
    }
}

} // namespace
