#pragma once
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>

class QAudioSink;
class QBuffer;

// One short sound, read and decoded from its file once (PCM in WAV or AIFF,
// 8 or 16 bits) and played through its own output stream, which goes with
// the object. A file that is missing or no such sound gives an object that
// plays nothing.
class CPlaySysSound : public QObject {
    Q_OBJECT
public:
    struct Sound {
        QAudioFormat format;
        QByteArray pcm; // interleaved, the format's sample type
    };

    // The sound of a file of the sound folder (its copy in the documents
    // first, else the app's own).
    static CPlaySysSound* createPlaySysSound(const QString& name);
    // The sound of a file the app names by its path.
    static CPlaySysSound* createPlaySysSoundFromPath(const QString& path);
    explicit CPlaySysSound(std::optional<Sound> sound, QObject* parent = nullptr);
    ~CPlaySysSound() override;

    bool isLoaded() const { return m_Sound.has_value(); }
    const std::optional<Sound>& sound() const { return m_Sound; }
    // Plays it (false when there is no sound to play).
    bool play();
    // Plays it with the alert.
    bool playAndAlert();
    // The alert alone. A desktop has no vibration: alerts are only counted.
    static void alert();
    static int alertCount();

    // Decodes a WAV or AIFF file's bytes; empty for anything else.
    static std::optional<Sound> decodeSound(const QByteArray& bytes);

private:
    std::optional<Sound> m_Sound;
    QPointer<QAudioSink> m_Sink;
    QPointer<QBuffer> m_Buffer;
};
