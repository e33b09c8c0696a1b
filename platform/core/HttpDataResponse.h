#pragma once
#include "platform/core/HttpResponse.h"

namespace platform {

// A response whose body is held in memory.
class HttpDataResponse : public HttpResponse {
public:
    explicit HttpDataResponse(const QByteArray& data) : m_data(data) {}

    qint64 contentLength() const override { return m_data.size(); }
    qint64 offset() const override { return m_offset; }
    void setOffset(qint64 offset) override { m_offset = offset; }
    QByteArray readDataOfLength(qint64 length) override;
    bool isDone() const override { return m_offset >= m_data.size(); }

    // Extra header fields sent with the body.
    void addHeader(const QByteArray& name, const QByteArray& value) { m_headers.append({name, value}); }
    QList<QPair<QByteArray, QByteArray>> httpHeaders() const override { return m_headers; }

protected:
    QByteArray m_data;
    qint64 m_offset = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

} // namespace platform
