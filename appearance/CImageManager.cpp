/*
 * Turns an image name into a file path, reads the file and keeps decoded images in one hash keyed
 * by name. A normal lookup asks the hash first, then goes through imageFilePath() and
 * loadImageFile(); createImage() goes straight to the file. The short getOrCreate forms just fix
 * the folder and the mode.
 */
#include "appearance/CImageManager.h"

#include "foundation/ui/CFunction.h"
#include "platform/core/ImageRendering.h"

#include <QFileInfo>
#include <QImageReader>

CImageManager* CImageManager::getImageManager()
{
    // Built on the first call and not deleted here, so the images stay usable during static
    // destruction at exit.
    static CImageManager* manager = new CImageManager;
    return manager;
}

QImage CImageManager::getImageController(const QString& name) const
{
    return m_ImageController.value(name);
}

void CImageManager::setImageController(const QString& name, const QImage& image)
{
    m_ImageController.insert(name, image);
}

void CImageManager::delImageController(const QString& name)
{
    m_ImageController.remove(name);
}

QString CImageManager::imageFilePath(const QString& name, bool isPub)
{
    if (name.isEmpty())
        return {};
    auto fullPath = [isPub](const QString& n) {
        return isPub ? CFunction::getPubImageFullPath(n) : CFunction::getImageFullPath(n);
    };
    const QFileInfo fi(name);
    const QString denseName = (fi.path() == QLatin1String(".") ? QString() : fi.path() + QLatin1Char('/'))
        + fi.completeBaseName() + QStringLiteral("@2x.") + fi.suffix();
    const QString plain = fullPath(name);
    const QString dense = fullPath(denseName);
    // The document folder's copy wins in either density, then the resources.
    const QString documents = CFunction::getDocumentsFullPath(QString());
    // Two passes are needed: a dense copy in the document folder must beat a plain one in the
    // resources. Within a pass the plain file is tried first.
    for (const QString& path : {plain, dense}) {
        if (path.startsWith(documents) && QFileInfo(path).isFile())
            return path;
    }
    for (const QString& path : {plain, dense}) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QImage CImageManager::loadImageFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // With a ratio of 2, a picture of 40 x 40 pixels is laid out as 20 x 20; without it, it would
    // draw twice as large.
    if (QFileInfo(path).completeBaseName().endsWith(QLatin1String("@2x")))
        image.setDevicePixelRatio(2.0);
    return image;
}

QImage CImageManager::getOrCreateImage(const QString& name, bool andIsSave, bool andIsPubImage, int imageModele)
{
    CImageManager* m = getImageManager();
    auto it = m->m_ImageController.constFind(name);
    if (it != m->m_ImageController.constEnd())
        return it.value();
    const QImage image = loadImageFile(imageFilePath(name, andIsPubImage));
    // A miss is not remembered, so a file that appears later is found by the next call.
    if (image.isNull())
        return {};
    // Returns before the save step, so the save flag has no effect on a template copy.
    if (imageModele == Template)
        return platform::ImageRendering::withMode(image, platform::ImageRendering::Mode::Template);
    if (andIsSave)
        m->m_ImageController.insert(name, image);
    return image;
}

QImage CImageManager::getOrCreateImage(const QString& name, bool andIsSave)
{
    return getOrCreateImage(name, andIsSave, false, Plain);
}

QImage CImageManager::getOrCreateColorImage(const QString& name, bool andIsSave)
{
    return getOrCreateImage(name, andIsSave, false, Template);
}

QImage CImageManager::getOrCreatePubImage(const QString& name, bool andIsSave)
{
    return getOrCreateImage(name, andIsSave, true, Plain);
}

QImage CImageManager::getOrCreatePubColorImage(const QString& name, bool andIsSave)
{
    return getOrCreateImage(name, andIsSave, true, Template);
}

QImage CImageManager::createImage(const QString& name, bool andIsSave, bool andIsPub)
{
    const QImage image = loadImageFile(imageFilePath(name, andIsPub));
    if (image.isNull())
        return {};
    if (andIsSave)
        getImageManager()->m_ImageController.insert(name, image);
    return image;
}
