#pragma once
#include "files/engine/ZipArchive.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class CThreadForDoThings;

// Zipping and unzipping for the file manager's jobs; each call makes its own
// archive object. The job (may be null) is asked for stops and handed the
// progress texts.
class CUseZip {
public:
    // Whether any entry of the archive is encrypted; false when it cannot be
    // read as an archive.
    static bool zipFileIsDecode(const QString& path);
    // Whether the password opens the archive (one whole entry is read and
    // its CRC checked); false when the archive cannot be read.
    static bool unZipFullPathCheckPass(const QString& path, const QString& password);
    // Unpacks every entry into the archive's own folder, replacing files of
    // the same names.
    static ZipReport unZipFullPath(const QString& path, const QString& password, CThreadForDoThings* threadDoThings);
    // Packs each item under its own name: a file as itself, a folder as its
    // files below "name/".
    static ZipReport zipFiles(const QStringList& paths, const QString& fullPath, const QString& password,
                              CThreadForDoThings* threadDoThings);
    // Packs the folder's files by their paths inside it; the archive may lie
    // in the folder and never holds itself.
    static ZipReport zipFolder(const QString& folder, const QString& fullpath, const QString& password,
                               CThreadForDoThings* threadDoThings);

    // The archive's name: the folder's name, the date-time text, ".zip".
    static QString archiveName(const QString& folder, const QDateTime& now);
    static inline std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // The jobs "zipfiles" ([folder, password?]), "zipselectfiles" ([paths,
    // folder, password?]) and "unzipfiles" ([archive, password?]); each
    // answers a ZipReport. The unzip job tests a given password first;
    // without one, an encrypted archive answers NeedsPassword.
    static QVariant zipFilesJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static QVariant zipSelectFilesJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static QVariant unzipFilesJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static ZipReport reportFromResult(const QVariant& data);

    // What the user is told after a run; null when all went well.
    static QString noticeText(const ZipReport& report);
};
