#pragma once
#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class CThreadForDoThings;
class QFileDevice;

// Brings outside files into a folder: picked documents, pictures, videos
// and songs (exported to m4a). Nothing here replaces an existing file: a
// new file is written under a temporary name in the folder and then given
// its name, or "name (1).ext", "name (2).ext", ... when that is taken.
class CImportFiles {
public:
    // What a multi-item job answers: the names written, in order, and the
    // picked files that gave nothing (with the reason).
    struct Report {
        QStringList names;
        QStringList failed;
    };

    // The name a picked document is stored under: its name with the
    // date-time text (getDateTime2) before the extension, or its name plus
    // ".py" when it has no extension; the default name when empty.
    static QString documentName(const QString& fileName, const QDateTime& now);
    // "name (n).ext"; the name itself for n 0.
    static QString numberedName(const QString& name, int n);
    // Gives the finished temporary file its name in the folder without
    // replacing anything: the name or, when `numbered`, the first free
    // numbered name. The name given, null when none (the file is removed).
    static QString placeNoReplace(const QString& tempPath, const QString& folder, const QString& name, bool numbered);
    // Writes a new file through `write` and places it; null on failure
    // (`error`, optional, says why).
    static QString writeNew(const QString& folder, const QString& name, bool numbered,
                            const std::function<bool(QFileDevice&)>& write, QString* error = nullptr);
    // A new file with the content of `source`, read in pieces.
    static QString copyNew(const QString& source, const QString& folder, const QString& name, bool numbered,
                           QString* error = nullptr);

    // A picked document, copied under documentName.
    static QString importDocument(const QString& source, const QString& folder, const QDateTime& now,
                                  QString* error = nullptr);
    // A picture as a PNG file named by the date-time text (getDateTime).
    static QString saveImage(const QImage& image, const QString& folder, const QDateTime& now);
    // A video under the date-time text with its own extension: copied, or
    // renamed when `takeOver` and it lies in the folder already (a
    // recording).
    static QString saveVedio(const QString& movie, const QString& folder, const QDateTime& now, bool takeOver);
    // A new, empty temporary file in the folder that a recording is
    // written into; null when none can be made (`error` says why).
    static QString newRecordingFile(const QString& folder, QString* error = nullptr);
    // "recordvoice_N.wav" with N the next serial number of the settings.
    static QString recordingName();
    // Gives a finished recording the first free recordingName in the
    // folder; null when none (the file is removed).
    static QString placeRecording(const QString& tempPath, const QString& folder);
    // The m4a export of an audio file to `fullpath`; false when something
    // exists there already (left untouched) or the export failed or was
    // stopped (nothing left behind).
    static bool convertToMp3(const QString& source, const QString& fullpath, const std::function<bool()>& condition,
                             QString* error = nullptr);

    // The worker functions of the jobs: parameters [file(s) or image,
    // folder] ("saveVedio": and whether to take the file over). "saveImage"
    // and "saveVedio" answer the name written (null when none);
    // "saveManyImageNew" and "saveManyMusic" a Report, also when stopped,
    // with the progress text "(i/n) name" before each item.
    static QVariant saveImageJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static QVariant saveVedioJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static QVariant saveManyImageNewJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static QVariant saveManyMusicJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static Report reportFromResult(const QVariant& data);
};

Q_DECLARE_METATYPE(CImportFiles::Report)
