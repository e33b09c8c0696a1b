/*
 * Reads an audio file's tags and length with TagLib into a map, once at construction. The
 * accessors answer from that map without opening the file again, and an absent entry reads as an
 * empty text or 0.
 */
#include "media/engine/MDAudioFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <audioproperties.h>
#include <fileref.h>
#include <tag.h>

namespace {
// Trimmed, so a tag of blanks alone counts as absent.
QString tagText(const TagLib::String& s) { return QString::fromStdWString(s.toWString()).trimmed(); }
} // namespace

// songID3Tags reads m_FilePath, so that member must stay declared before m_FileInfoDict.
MDAudioFile::MDAudioFile(const QString& path) : m_FilePath(path), m_FileInfoDict(songID3Tags()) {}

QVariantMap MDAudioFile::songID3Tags() const
{
    QVariantMap info;
    const QByteArray local = QFile::encodeName(m_FilePath);
    TagLib::FileRef file(local.constData(), true, TagLib::AudioProperties::Average);
    if (file.isNull())
        return info;
    if (const TagLib::Tag* tag = file.tag()) {
        const struct {
            const char* key;
            QString value;
        } texts[] = {{"title", tagText(tag->title())}, {"artist", tagText(tag->artist())},
                     {"album", tagText(tag->album())}};
        for (const auto& t : texts)
            if (!t.value.isEmpty())
                info.insert(QString::fromLatin1(t.key), t.value);
    }
    // Milliseconds to seconds, fraction kept: 125900 becomes 125.9.
    if (const TagLib::AudioProperties* p = file.audioProperties())
        info.insert(QStringLiteral("duration"), p->lengthInMilliseconds() / 1000.0);
    return info;
}

QString MDAudioFile::title() const
{
    const QString t = m_FileInfoDict.value(QStringLiteral("title")).toString();
    // Percent escapes are decoded and the extension stays: "My%20Song.mp3" shows as "My Song.mp3".
    return t.isEmpty() ? QUrl::fromPercentEncoding(QFileInfo(m_FilePath).fileName().toUtf8()) : t;
}

QString MDAudioFile::artist() const { return m_FileInfoDict.value(QStringLiteral("artist")).toString(); }

QString MDAudioFile::album() const { return m_FileInfoDict.value(QStringLiteral("album")).toString(); }

double MDAudioFile::duration() const { return m_FileInfoDict.value(QStringLiteral("duration")).toDouble(); }

QString MDAudioFile::durationInMinutes() const
{
    // The fraction is dropped, so 125.9 shows as 2:05. Minutes run past an hour, 3725 as 62:05,
    // and an unknown length shows as 0:00.
    const int seconds = int(duration());
    return QString::asprintf("%d:%02d", seconds / 60, seconds % 60);
}
