#pragma once
#include <QImage>
#include <QString>
#include <QVariantMap>

// One track of the player: its file and the tags read once when made.
class MDAudioFile {
public:
    explicit MDAudioFile(const QString& path);

    QString filePath;
    // "title", "artist", "album" (texts) and "duration" (seconds, double),
    // each only when the file has it.
    QVariantMap fileInfoDict;

    QVariantMap songID3Tags() const;
    QString title() const;
    QString artist() const;
    QString album() const;
    double duration() const;
    QString durationInMinutes() const;
    QImage coverImage() const;
};
