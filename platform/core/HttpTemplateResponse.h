#pragma once
#include "platform/core/HttpDataResponse.h"

#include <QMap>
#include <QString>

namespace platform {

// A page made from a template file: every separator + key + separator in
// the file is replaced by the key's value (UTF-8); unknown keys stay as they
// are. Sent chunked when chunked coding is allowed, else with a length.
class HttpTemplateResponse : public HttpDataResponse {
public:
    HttpTemplateResponse(const QString& path, const QString& separator, const QMap<QString, QString>& replacements);

    bool isValid() const { return m_valid; }
    void setChunked(bool chunked) { m_chunked = chunked; }
    bool isChunked() const override { return m_chunked; }

    static QByteArray fill(const QByteArray& text, const QString& separator, const QMap<QString, QString>& replacements);

private:
    bool m_valid = false;
    bool m_chunked = true;
};

} // namespace platform
