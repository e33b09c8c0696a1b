/*
 * Hands out the in-memory body piece by piece; at or past the end, pieces are empty.
 */
#include "platform/core/HttpDataResponse.h"

namespace platform {

QByteArray HttpDataResponse::readDataOfLength(qint64 length)
{
    const qint64 n = std::clamp<qint64>(m_data.size() - m_offset, 0, length);
    const QByteArray piece = m_data.mid(m_offset, n);
    m_offset += n;
    return piece;
}

} // namespace platform
