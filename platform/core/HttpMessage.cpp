/*
 * Reads a request head and composes a response head over one ordered list of fields. For a
 * request, appendData() goes through three states: the first line must be the request line, the
 * next ones are fields, and an empty line completes the head, after which every further line is
 * refused. For a response, the constructor sets the status, setHeaderField() fills the list and
 * messageData() writes it out in list order.
 */
#include "platform/core/HttpMessage.h"

#include <cctype>
#include <cstring>

namespace platform {

namespace {
bool isToken(const QByteArray& s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        // strchr() would also match the terminating NUL, but the first test has already refused
        // that byte.
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}
} // namespace

// Only a null description gets the standard phrase; an empty one that is not null stays empty.
HttpMessage::HttpMessage(int statusCode, const QByteArray& description, const QByteArray& version)
    : m_version(version)
    , m_description(description.isNull() ? reasonPhrase(statusCode) : description)
    , m_statusCode(statusCode)
{
}

bool HttpMessage::appendData(const QByteArray& data)
{
    if (m_complete)
        return false;
    QByteArray line = data;
    if (line.endsWith("\r\n"))
        line.chop(2);
    else if (line.endsWith('\n'))
        line.chop(1);
    // One line end was cut above, so any CR or LF left is inside the line and could make it pass
    // for two.
    if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
        return false;
    if (!m_haveRequestLine) {
        // Method SP request-target SP HTTP-version
        const QList<QByteArray> parts = line.split(' ');
        // split() keeps empty parts: "GET  / HTTP/1.1" with two spaces gives four and is refused.
        if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty())
            return false;
        const QByteArray& v = parts[2];
        // "HTTP/1.1" has 8 characters, with digits at 5 and 7 and the dot at 6.
        if (!v.startsWith("HTTP/") || v.size() != 8 || !std::isdigit(uchar(v[5])) || v[6] != '.'
            || !std::isdigit(uchar(v[7])))
            return false;
        for (char c : parts[1])
            if (uchar(c) <= 32 || uchar(c) == 127)
                return false;
        m_method = parts[0];
        m_url = parts[1];
        m_version = v;
        m_haveRequestLine = true;
        return true;
    }
    if (line.isEmpty()) {
        m_complete = true;
        return true;
    }
    if (line.startsWith(' ') || line.startsWith('\t'))
        return false; // folded lines are obsolete and refused
    const qsizetype colon = line.indexOf(':');
    // Refuses both a missing colon (-1) and an empty name (0).
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon);
    // A space is no token character, so "Host : x" is refused here.
    if (!isToken(name))
        return false;
    // Repeated names are kept as separate fields; headerField() returns the first.
    m_fields.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

QByteArray HttpMessage::headerField(const QByteArray& name) const
{
    for (const auto& f : m_fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return {};
}

void HttpMessage::setHeaderField(const QByteArray& name, const QByteArray& value)
{
    // Only the first match is changed, keeping its place and the spelling of its name.
    for (auto& f : m_fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0) {
            f.second = value;
            return;
        }
    m_fields.append({name, value});
}

QByteArray HttpMessage::messageData() const
{
    QByteArray out;
    out.reserve(256);
    out += m_version + ' ' + QByteArray::number(m_statusCode) + ' ' + m_description + "\r\n";
    for (const auto& f : m_fields)
        out += f.first + ": " + f.second + "\r\n";
    out += "\r\n";
    return out;
}

QByteArray HttpMessage::reasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 500: return "Internal Server Error";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    default: return "Unknown";
    }
}

} // namespace platform
