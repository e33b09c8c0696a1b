#pragma once
#include <QHash>
#include <QImage>
#include <QString>

// The named-image cache of the interface. Skin images live under
// PathResources/images, shared images under PubPathResources/images; the
// document folder's copy comes before the app's resources. A name may be
// shipped only as "name@2x.png" (drawn at twice the density).
class CImageManager {
public:
    enum ImageMode { Plain = 0, Template = 2 };

    static CImageManager* getImageManager();

    // The core lookup: the cached image, else the file (nil when missing),
    // kept when the save flag is set; mode 2 hands out an uncached template copy.
    static QImage getOrCreateImage(const QString& name, bool andIsSave, bool andIsPubImage, int imageModele);
    static QImage getOrCreateImage(const QString& name, bool andIsSave);
    static QImage getOrCreateColorImage(const QString& name, bool andIsSave);
    static QImage getOrCreatePubImage(const QString& name, bool andIsSave);
    static QImage getOrCreatePubColorImage(const QString& name, bool andIsSave);
    // Always reads the file; replaces the cached entry when the flag is set.
    static QImage createImage(const QString& name, bool andIsSave, bool andIsPub);
    // The file an image name stands for ("" when there is none).
    static QString imageFilePath(const QString& name, bool isPub);
    static QImage loadImageFile(const QString& path);

    QImage getImageController(const QString& name) const;
    void setImageController(const QString& name, const QImage& image);
    void delImageController(const QString& name);
    int cachedCount() const { return int(m_ImageController.size()); }

private:
    CImageManager() = default;
    QHash<QString, QImage> m_ImageController;
};
