#pragma once
#include "platform/core/HttpResponse.h"

#include <QString>

namespace platform {

// A response whose body is a file on disk, served as it is. The file is
// opened when the response is made; isValid() tells whether that worked.
class HttpFileResponse : public HttpResponse {
public:
    explicit HttpFileResponse(const QString& path);
    ~HttpFileResponse() override;

    bool isValid() const { return m_fd >= 0; }
    QString filePath() const { return m_path; }

    qint64 contentLength() const override { return m_length; }
    qint64 offset() const override { return m_offset; }
    void setOffset(qint64 offset) override { m_offset = offset; }
    QByteArray readDataOfLength(qint64 length) override;
    bool isDone() const override { return m_offset >= m_length; }
    void connectionDidClose() override;
    int fileDescriptor() const override { return m_fd; }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_length = 0;
    qint64 m_offset = 0;
};

} // namespace platform
