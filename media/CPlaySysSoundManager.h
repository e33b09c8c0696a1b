#pragma once
#include <QAudioFormat>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>

class QAudioSink;
class QBuffer;

// Plays the app's short sounds (the tip sound of the settings) from the
// sound folder when sounds are on. A sound is read and decoded on its first
// use and kept; PCM in WAV or AIFF files, 8 or 16 bits.
class CPlaySysSoundManager : public QObject {
    Q_OBJECT
public:
    struct Sound {
        QAudioFormat format;
        QByteArray pcm; // interleaved, the format's sample type
    };

    static CPlaySysSoundManager* getManager();
    static CPlaySysSoundManager* getPlaySysSoundManager() { return getManager(); }
    // Plays the named sound unless the setting "isPlayVoice" is off. Names
    // are plain file names of the sound folder; any other plays nothing.
    static void playSysSound(const QString& name);
    // The same followed by the alert (the desktop has no vibration: the
    // alert only counts).
    static void playSysSoundAndAlarm(const QString& name);
    static void onlyAlarm();
    int alarmCount() const { return m_AlarmCount; }

    // The cached sounds by name: a name read once keeps its sound (null
    // when the file could not be read) for the life of the process.
    const std::optional<Sound>& getOrCreateSysSound(const QString& name);
    void addPlaySysSound(const QString& name, const std::optional<Sound>& sound);
    const std::optional<Sound>* getPlaySysSound(const QString& name) const;
    void removePlaySysSound(const QString& name);
    // A sound file the app itself names by its path (not a user's name):
    // read once and kept. loadSoundFile tells whether it is a sound;
    // playSoundFile plays it (false when it is none).
    bool loadSoundFile(const QString& path);
    bool playSoundFile(const QString& path);
    // Decodes a WAV or AIFF file's bytes; empty for anything else.
    static std::optional<Sound> decodeSound(const QByteArray& bytes);

    // How many sounds were started (test hook), and the last one's name.
    int playCount() const { return m_PlayCount; }
    QString lastPlayedName() const { return m_LastName; }

private:
    CPlaySysSoundManager() = default;
    void play(const QString& name);

    QHash<QString, std::optional<Sound>> m_Sounds;
    QPointer<QAudioSink> m_Sink;
    QPointer<QBuffer> m_Buffer;
    int m_PlayCount = 0;
    int m_AlarmCount = 0;
    QString m_LastName;
};
