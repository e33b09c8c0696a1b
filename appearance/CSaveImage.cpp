/*
 * Writes the picture under its chosen name first, then as a numbered copy. The first write alone
 * decides ok; the copy's outcome shows in usedPath.
 */
#include "appearance/CSaveImage.h"

#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/AtomicFile.h"

#include <cerrno>
#include <cstring>

QString CSaveImage::usedImageName()
{
    return QStringLiteral("%1%2.png")
        .arg(CLanguageManager::getGlobalValueByKey(QStringLiteral("backImage")))
        .arg(CGlobals::getGlobals()->getBackImageNum());
}

CSaveImage::Saved CSaveImage::saveImageDataToPath(const QByteArray& data, const QString& andPath)
{
    Saved saved;
    if (!platform::AtomicFile::write(CFunction::getSaveImagePath(andPath), data)) {
        saved.error = QString::fromLocal8Bit(std::strerror(errno));
        return saved;
    }
    saved.ok = true;
    const QString folder = CFunction::getSaveUsedBackImagePath();
    // A taken name (a file the user put there, the serial numbers come
    // round) takes the next number.
    for (int tries = 0; tries < 1000; ++tries) {
        // The name is asked for again in each round, so a taken one leads to a new number; after
        // 1000 taken names there is no copy.
        const QString path = folder + QLatin1Char('/') + usedImageName();
        switch (platform::AtomicFile::writeNew(path, data)) {
        case platform::AtomicFile::NewResult::Written:
            saved.usedPath = path;
            return saved;
        case platform::AtomicFile::NewResult::Exists:
            continue;
        // A write error is not retried under another name, and ok stays true because the
        // background is already written.
        case platform::AtomicFile::NewResult::Failed:
            return saved;
        }
    }
    return saved;
}
