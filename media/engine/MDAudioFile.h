#pragma once
#include <QString>
#include <QVariantMap>

// One track of the player: its file and the tags read once when made
// (TagLib). A file that is no audio, or cannot be read, has no tags.
class MDAudioFile {
public:
    explicit MDAudioFile(const QString& path);

    const QString& filePath() const { return m_FilePath; }
    // "title", "artist", "album" (texts) and "duration" (seconds, double),
    // each only when the file has it.
    const QVariantMap& fileInfoDict() const { return m_FileInfoDict; }

    QVariantMap songID3Tags() const;
    // The title tag, else the file name.
    QString title() const;
    QString artist() const;
    QString album() const;
    double duration() const;
    // "m:ss".
    QString durationInMinutes() const;

private:
    QString m_FilePath;
    QVariantMap m_FileInfoDict;
};
