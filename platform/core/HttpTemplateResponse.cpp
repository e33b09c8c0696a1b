/*
 * Reads a template file once, at construction, and puts the filled text into the inherited body. A
 * file that cannot be opened leaves that body empty and the response invalid.
 */
#include "platform/core/HttpTemplateResponse.h"

#include <QFile>

namespace platform {

HttpTemplateResponse::HttpTemplateResponse(const QString& path, const QString& separator,
                                           const QMap<QString, QString>& replacements)
    : HttpDataResponse({})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_data = fill(file.readAll(), separator, replacements);
    m_valid = true;
}

QByteArray HttpTemplateResponse::fill(const QByteArray& text, const QString& separator,
                                      const QMap<QString, QString>& replacements)
{
    const QByteArray sep = separator.toUtf8();
    // An empty separator would match at every position and the loop would never advance.
    if (sep.isEmpty())
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(sep, pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(sep, open + sep.size());
        if (close < 0)
            break;
        const QString key = QString::fromUtf8(text.mid(open + sep.size(), close - open - sep.size()));
        const auto it = replacements.constFind(key);
        if (it == replacements.constEnd()) {
            // Not a placeholder: keep the first separator and look again after it.
            out += text.mid(pos, open + sep.size() - pos);
            // The second separator may open a real key: in "50%% %%N%%" with "%%", the key " " is
            // unknown, but the next search finds N.
            pos = open + sep.size();
            continue;
        }
        out += text.mid(pos, open - pos);
        // Values go straight to the output and are not scanned again, so a separator inside one
        // stays text.
        out += it.value().toUtf8();
        pos = close + sep.size();
    }
    out += text.mid(pos);
    return out;
}

} // namespace platform
