// Zip archives through libzip: an input is opened as an archive (with a
// password when it is encrypted) and unpacked into a folder that holds a
// link to a folder beside it. Whatever the entries' names and links say,
// nothing may land outside the destination nor through the link.
#include "files/engine/ZipArchive.h"
#include "fuzz/FuzzSupport.h"

#include <QDirIterator>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

// Every entry below the folder, links not followed.
QStringList entriesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::start();
    const QString box = fuzzsupport::freshFolder(QStringLiteral("box"));
    const QString archive = fuzzsupport::folder() + QStringLiteral("/input.zip");
    const QString destination = box + QStringLiteral("/destination");
    const QString outside = box + QStringLiteral("/outside");
    QDir().mkpath(destination);
    QDir().mkpath(outside);
    // "destination/link" leads out; "destination/file" is there to be replaced.
    if (::symlink("../outside", QFile::encodeName(destination + QStringLiteral("/link")).constData()) != 0
        || !fuzzsupport::writeFile(destination + QStringLiteral("/file"), "before")
        || !fuzzsupport::writeFile(archive, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        fuzzsupport::fail("the folders for the input could not be made");

    ZipArchive zip;
    if (!zip.UnzipOpenFile(archive))
        return 0;
    if (zip.isEncrypted()) {
        zip.UnzipCloseFile();
        if (!zip.UnzipOpenFile(archive, QStringLiteral("secret")))
            return 0;
        zip.UnzipFileTestPassWordIsWrite();
    }
    zip.UnzipFileTo(destination, true, {});
    zip.UnzipCloseFile();

    if (!entriesBelow(outside).isEmpty())
        fuzzsupport::fail("an entry was written through the link");
    for (const QString& path : QDir(box).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (path != QLatin1String("destination") && path != QLatin1String("outside"))
            fuzzsupport::fail("an entry was written outside the destination");
    const QFileInfo link(destination + QStringLiteral("/link"));
    if (link.isSymLink() && link.symLinkTarget() != QFileInfo(outside).absoluteFilePath())
        fuzzsupport::fail("the link was changed");
    return 0;
}
