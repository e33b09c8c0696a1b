#pragma once
#include "platform/core/AudioStreamDescription.h"

#include <QIODevice>
#include <QPointer>
#include <functional>

class QAudioSink;

// A small mixer on the default output: five input buses of 32-bit mono
// samples, each with its render callback, enable switch and gain, summed
// into 16-bit mono at 8 kHz with an output gain. Nothing in the app opens
// it.
class CAudioUnitMixerBase : public QIODevice {
    Q_OBJECT
public:
    static constexpr int kBusCount = 5;
    // Fills `frames` samples of a bus; the default callback gives silence.
    using RenderCallback = std::function<void(int bus, qint32* samples, qint64 frames)>;

    explicit CAudioUnitMixerBase(QObject* parent = nullptr);
    ~CAudioUnitMixerBase() override;

    void initInputAudioStreamBasicDescription();
    void initOutputAudioStreamBasicDescription();
    // Builds the buses; false (and a logged step) on failure.
    bool initAudioUnitStart();
    bool initAudioUnitEnd();
    bool startAudioUnit();
    void stopAndClear();
    bool isRunning() const;

    void setRenderCallback(int bus, RenderCallback callback);
    void setInputEnabled(int bus, bool enabled);
    void setInputGain(int bus, float gain);
    void setOutputGain(float gain);
    qint64 renderCount() const { return m_RenderCount; }

    platform::AudioStreamDescription m_InputAudioStreamBasicDescription;
    platform::AudioStreamDescription m_OutputAudioStreamBasicDescription;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct MixerBus {
        RenderCallback render;
        bool enabled = true;
        float gain = 1;
    };
    MixerBus m_Buses[kBusCount];
    float m_OutputGain = 1;
    bool m_Ready = false;
    qint64 m_RenderCount = 0;
    QPointer<QAudioSink> m_AudioUnit;
};

// Starts a mixer with its descriptions.
class CUseAudioUnitMixer : public CAudioUnitMixerBase {
    Q_OBJECT
public:
    using CAudioUnitMixerBase::CAudioUnitMixerBase;
    bool start();
};
