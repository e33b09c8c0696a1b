#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace platform {

// An HTTP/1.x message: a request being read line by line, or a response
// being composed. Header names compare without regard to case.
class HttpMessage {
public:
    // An empty request, to be filled with appendData.
    HttpMessage() = default;
    // A response with its status line.
    HttpMessage(int statusCode, const QByteArray& description, const QByteArray& version);

    // Takes one line of the head (request line or header, CR LF included).
    // False when the line cannot belong to a request head.
    bool appendData(const QByteArray& line);
    bool isHeaderComplete() const { return m_complete; }

    QByteArray method() const { return m_method; }
    // The request target as sent ("/a%20b?x=1").
    QByteArray url() const { return m_url; }
    QByteArray version() const { return m_version; }
    int statusCode() const { return m_statusCode; }

    // The first field of that name; null when absent.
    QByteArray headerField(const QByteArray& name) const;
    void setHeaderField(const QByteArray& name, const QByteArray& value);
    const QList<QPair<QByteArray, QByteArray>>& allHeaderFields() const { return m_fields; }

    // The serialised response head (status line, fields, blank line).
    QByteArray messageData() const;

    // The reason phrase of a status code ("Not Found").
    static QByteArray reasonPhrase(int statusCode);

private:
    QByteArray m_method, m_url, m_version, m_description;
    int m_statusCode = 0;
    bool m_haveRequestLine = false;
    bool m_complete = false;
    QList<QPair<QByteArray, QByteArray>> m_fields;
};

} // namespace platform
