#pragma once
#include <QString>
#include <QVariant>

// Property-list files of the app. Writes are binary and atomic; reads take
// any format. A nil result is an invalid QVariant.
class CPropertyFile {
public:
    // Written as writeSettingsToFullFile writes: off the calling thread.
    static bool writePropertyToFile_andFullPath(const QVariant& object, const QString& fullPath);
    // The file of that name in the Documents folder (links not resolved).
    static bool writePropertyToFile_andPath(const QVariant& object, const QString& name);
    // A settings or data file of the app, written off the calling thread in
    // the order asked (platform::FileWriteQueue); reads through this class
    // wait for it. False when the object cannot be written, else true once
    // queued; a failed write shows in settingsWriteFailed() once it has run.
    static bool writeSettingsToFullFile(const QVariant& object, const QString& fullPath);
    static bool writeSettingsToFile(const QVariant& object, const QString& name);
    // Until the settings writes asked have run, whether the last of that file failed.
    static bool settingsWriteFailed(const QString& fullPath);
    static QVariant readPropertyFromFullFile(const QString& fullPath);
    static QVariant readPropertyFromFile(const QString& name);
    // A settings or data file of the app whose top object must be of
    // `type`. One that is there but cannot be read as that is set aside
    // (CSetAsideFiles) and reads as nil; `setAside` tells whether it was.
    static QVariant readSettingsFromFullFile(const QString& fullPath, QMetaType::Type type, bool* setAside = nullptr);
    static QVariant readSettingsFromFile(const QString& name, QMetaType::Type type, bool* setAside = nullptr);
    static QString documentsFile(const QString& name);
};
