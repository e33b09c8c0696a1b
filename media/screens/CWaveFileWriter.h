#pragma once
#include <QAudioFormat>
#include <QFile>
#include <QIODevice>

// A linear PCM WAVE file written while it is recorded. The header's sizes
// follow every write, so a file cut off at any point (the app ended, the
// device gone, the disk full) still holds a valid WAVE file of what was
// written. Write-only; a recorder's source pushes into it.
class CWaveFileWriter : public QIODevice {
    Q_OBJECT
public:
    CWaveFileWriter(const QString& path, const QAudioFormat& format, QObject* parent = nullptr);
    ~CWaveFileWriter() override;

    // Creates (or empties) the file and writes its header; false when the
    // file cannot be written.
    bool openFile();
    void close() override;
    bool isSequential() const override { return true; }

    QString path() const { return m_File.fileName(); }
    qint64 dataBytes() const { return m_DataBytes; }
    // Whether a write failed (disk full, file gone); nothing more is written.
    bool hasFailed() const { return m_Failed; }
    // Average power of channel 0 over the last write, in decibels of full
    // scale (-160 for silence).
    float averagePower() const { return m_AveragePower; }

    // The 44-byte header of a PCM WAVE file holding dataBytes of samples.
    static QByteArray header(const QAudioFormat& format, quint32 dataBytes);
    // Sets the RIFF and data sizes of a PCM WAVE file from its length, cut
    // to whole frames. False when the file is not such a file.
    static bool repair(const QString& path);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    void measure(const char* data, qint64 len);
    bool writeSizes();

    QFile m_File;
    QAudioFormat m_Format;
    qint64 m_DataBytes = 0;
    bool m_Failed = false;
    float m_AveragePower = -160;
};
