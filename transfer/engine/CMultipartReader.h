#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// Reads a multipart/form-data body as it arrives, in pieces of any size:
// text fields are handed over whole (up to a bound), the first file part is
// streamed as it comes, later file parts are skipped.
class CMultipartReader {
public:
    std::function<void(const QString& name, const QString& value)> onField;
    // The first file part begins (its field name and its own file name,
    // empty when the part names none); its bytes follow through onFileData.
    std::function<void(const QString& fieldName, const QString& fileName)> onFileBegin;
    std::function<void(const char* data, qsizetype size)> onFileData;
    // The file part's closing boundary has arrived.
    std::function<void()> onFileEnd;

    // `boundary` without the leading "--".
    explicit CMultipartReader(const QByteArray& boundary);

    void feed(const QByteArray& piece);
    // The same for bytes the caller keeps: file bytes are handed on from
    // where they lie, only a possible start of the next boundary is kept.
    void feed(const char* data, qsizetype size);
    // The closing boundary was read.
    bool isFinished() const { return m_state == State::Done; }
    // The body does not follow the multipart form (nothing more is read).
    bool hasError() const { return m_state == State::Error; }
    bool fileStarted() const { return m_fileSeen; }

    static constexpr qsizetype kFieldMax = 64 * 1024;
    static constexpr qsizetype kHeadMax = 16 * 1024;

private:
    enum class State { Preamble, AfterBoundary, Headers, Body, Done, Error };
    enum class Part { Field, File, Skip };

    // The buffered reading, for headers and pieces shorter than a boundary.
    void feedBuffered(const char* data, qsizetype size);
    void beginPart();
    void partData(const char* data, qsizetype size);
    void endPart();
    // Where the delimiter begins in these bytes; -1 when it is not in them.
    qsizetype findDelimiter(const char* data, qsizetype size) const;

    QByteArray m_delimiter; // CR LF "--" boundary
    // Bytes not read yet: in the preamble and in a part's body, at most a
    // boundary's length that could begin one.
    QByteArray m_buffer;
    State m_state = State::Preamble;
    Part m_part = Part::Skip;
    QByteArray m_head;
    QString m_fieldName;
    QByteArray m_fieldValue;
    bool m_fileSeen = false;
};
