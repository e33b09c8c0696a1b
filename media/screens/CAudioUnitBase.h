#pragma once
#include "platform/core/AudioStreamDescription.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVector>

class QAudioSink;
class QAudioSource;
class QIODevice;

// Records from the default input and plays to the default output at once:
// the input's frames go to inputCallback, the output pulls renderCallback.
// Nothing in the app opens it.
class CAudioUnitBase : public QObject {
    Q_OBJECT
public:
    explicit CAudioUnitBase(QObject* parent = nullptr);
    ~CAudioUnitBase() override;

    // Descriptions, the units, then both started; false when a device is
    // missing.
    virtual bool intialiseAudio();
    virtual void start();
    virtual void stop();
    void cleanUp();
    bool isRunning() const;

    platform::AudioStreamDescription m_RecordAudioStreamBasicDescription;
    platform::AudioStreamDescription m_PlayerAudioStreamBasicDescription;

protected:
    virtual void initRecordDescription();
    virtual void initPlayDescription();
    // Frames from the microphone, in the record description.
    virtual void inputCallback(const QByteArray& frames) { Q_UNUSED(frames); }
    // Fills an output buffer in the play description (silence here).
    virtual void renderCallback(char* data, qint64 size);

private:
    QPointer<QAudioSource> m_Input;
    QPointer<QIODevice> m_InputDevice;
    QPointer<QAudioSink> m_AudioUnit;
    QPointer<QIODevice> m_Render;
};

// Plays a WAVE or AIFF file (44.1 kHz, 2 channels, 16 bits) in a loop while
// recording 8 kHz mono; stop writes the recording as "test.wav" in the sound
// folder.
class CAudioUnitUse : public CAudioUnitBase {
    Q_OBJECT
public:
    using CAudioUnitBase::CAudioUnitBase;
    // Reads every packet of the file into memory.
    bool open(const QString& path);
    void start() override;
    void stop() override;

    qint64 m_PacketCount = -1;
    QVector<quint32> m_Packets;
    qint64 m_NextPacket = 0;
    qint64 m_Rewinds = 0; // times the player started again at the first packet
    QByteArray m_RecordData;

protected:
    void initPlayDescription() override;
    void inputCallback(const QByteArray& frames) override;
    void renderCallback(char* data, qint64 size) override;
};
