#pragma once
#include <QDateTime>
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class WorkQueue;
}

// One file-system entry: its name, its folder and the attributes read from
// disk on first use and again after forgetProperties. A symbolic link is
// reported as the link itself, so nothing follows it.
class GITreeNodeBase : public std::enable_shared_from_this<GITreeNodeBase> {
public:
    struct Properties {
        bool isDirectory = false;
        bool isSymLink = false;
        QDateTime creationDate;
        QDateTime modificationDate;
        quint64 fileSize = 0;
        uint posixPermissions = 0;
    };

    static std::shared_ptr<GITreeNodeBase> createWithName(const QString& name, const QString& parentPath);
    GITreeNodeBase(const QString& name, const QString& parentPath);
    virtual ~GITreeNodeBase() = default;
    GITreeNodeBase(const GITreeNodeBase&) = delete;
    GITreeNodeBase& operator=(const GITreeNodeBase&) = delete;

    // Reads the attributes now; nullopt when the entry cannot be read.
    std::optional<Properties> nonCashedProperties() const;
    // The cached attributes, read on the first call.
    const std::optional<Properties>& properties();
    // The next use reads the attributes again (the file may have been
    // written); a picture whose file changed gets its icon made again.
    void forgetProperties() { _propertiesStale = true; }
    // Reads the attributes again now; false when the entry is gone.
    bool refreshProperties();

    virtual QString absolutePath() const;
    virtual QString folderPath() const;
    // The lower-case extension of the name, "" when there is none.
    QString fileExtension() const;
    bool isDirectory();
    QDateTime creationDate();
    QDateTime modificationDate();
    quint64 fileSize();
    uint filePosixPermissions();

    // Renames the entry on disk inside its folder; never replaces an
    // existing entry. False (name unchanged) when the name is not a plain
    // entry name or the rename fails.
    bool changeFileName(const QString& newName);
    void changeFileNameOnly(const QString& newName);
    // The entry's folder was renamed or moved: the name stays.
    void changeParentPathOnly(const QString& newParentPath) { _parentPath = newParentPath; }

    // Runs on the icon queue: the picture of an image file fitted on the
    // given background, kept as this node's icon.
    void doLoadImage(const QString& path, const QImage& background);
    // The picture icon of an image file once loaded (the first call with a
    // queue starts the load); else the icon of the entry's kind.
    QImage getIconImage(platform::WorkQueue* queue);
    QImage getIconImage();
    void setIconImage(const QImage& image);

    bool isFileHtml() const;
    bool isFileRtText() const;
    bool isFileTxt() const;
    bool isFilePdf() const;
    bool isFileAudio() const;
    bool isFileImage() const;
    bool isFileChm() const;
    bool isFileZip() const;

    const QString& filename() const { return _name; }
    const QString& parentPath() const { return _parentPath; }

    // A name that stays one entry of its folder: not empty, not "." or
    // "..", without "/" or NUL.
    static bool isPlainEntryName(const QString& name);

protected:
    QString _name;
    QString _parentPath;

private:
    std::optional<std::optional<Properties>> _properties;
    std::atomic<bool> _isLoad{false};
    bool _propertiesStale = false;
    mutable std::mutex _iconLock;
    QImage _iconImage;
};
