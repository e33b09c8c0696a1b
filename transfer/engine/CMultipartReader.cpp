/*
 * Splits a multipart body, fed in pieces of any size, into its parts and passes fields and the
 * first file to callbacks. feed() searches the preamble and part bodies where the bytes lie;
 * boundary line ends, part headers and pieces too short for that go through feedBuffered(), which
 * collects them in m_buffer. Both advance m_state, which cycles through AfterBoundary, Headers and
 * Body until Done or Error, after which input is ignored. Pieces must arrive in order, because
 * m_buffer carries unfinished bytes over to the next call.
 */
#include "transfer/engine/CMultipartReader.h"

#include <QList>
#include <QStringDecoder>

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TARNVEL_WIDE_SEARCH 1
#endif

namespace {

#ifdef TARNVEL_WIDE_SEARCH
// The places where the needle's first and last bytes both match, 32 at a
// time; each such place is then compared whole. Goes through any bytes at
// the same speed: the C library's search skips by a table of byte pairs and
// slows to a third of its speed on data whose pairs fall into the
// delimiter's (a file of a repeating pattern, for one).
__attribute__((target("avx2"))) const char* findWide(const char* data, size_t size, const char* needle, size_t length)
{
    if (length < 2 || size < length)
        return nullptr;
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[length - 1]);
    size_t i = 0;
    // The tail load reads up to data + i + length - 1 + 32, so this bound keeps both loads inside
    // the buffer.
    for (; i + length - 1 + 32 <= size; i += 32) {
        const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + length - 1));
        auto candidates = unsigned(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(head, first), _mm256_cmpeq_epi8(tail, last))));
        while (candidates != 0) {
            const size_t at = i + size_t(__builtin_ctz(candidates));
            // The first and last bytes already match, so only the length - 2 bytes between them
            // are compared; for a needle of two bytes that is none.
            if (std::memcmp(data + at + 1, needle + 1, length - 2) == 0)
                return data + at;
            // Clears the lowest set bit, so places are tried in ascending order and the earliest
            // match is the one returned.
            candidates &= candidates - 1;
        }
    }
    // At most 31 starting places are left here, too few for another full load.
    for (; i + length <= size; ++i)
        if (data[i] == needle[0] && std::memcmp(data + i, needle, length) == 0)
            return data + i;
    return nullptr;
}

bool hasWideSearch()
{
    // Asked once per process; findWide() may run only where the processor has AVX2, as its
    // instructions would fault elsewhere.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

QString decodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

// The value of a parameter of a Content-Disposition header ("name",
// "filename"); null when absent.
QByteArray dispositionParameter(const QByteArray& header, const QByteArray& parameter)
{
    qsizetype i = header.indexOf(';');
    while (i >= 0 && i < header.size()) {
        ++i;
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
            ++i;
        const qsizetype eq = header.indexOf('=', i);
        if (eq < 0)
            return {};
        const QByteArray key = header.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QByteArray value;
        // Inside quotes a semicolon belongs to the value and a backslash takes the next byte
        // literally: "a;b" gives a;b, and "a\"b" gives a"b.
        if (j < header.size() && header[j] == '"') {
            ++j;
            while (j < header.size() && header[j] != '"') {
                if (header[j] == '\\' && j + 1 < header.size())
                    ++j;
                value.append(header[j++]);
            }
            ++j;
        } else {
            while (j < header.size() && header[j] != ';')
                value.append(header[j++]);
            value = value.trimmed();
        }
        // An empty value is returned as empty but not null, since beginPart() tells a file part by
        // a filename that is present, even if blank.
        if (key == parameter)
            return value.isNull() ? QByteArray("") : value;
        i = header.indexOf(';', j);
    }
    return {};
}

} // namespace

CMultipartReader::CMultipartReader(const QByteArray& boundary)
    : m_delimiter("\r\n--" + boundary)
    // The first delimiter may open the body without a CR LF before it.
    , m_buffer("\r\n")
{
}

void CMultipartReader::feed(const QByteArray& piece)
{
    feed(piece.constData(), piece.size());
}

void CMultipartReader::feed(const char* data, qsizetype size)
{
    // In the preamble and in a part's body the bytes are searched where they
    // lie: a large file part is not copied on its way through.
    const qsizetype d = m_delimiter.size();
    // Once a delimiter is found the state leaves these two, so the loop ends and the rest of the
    // piece goes to feedBuffered().
    while (size > 0 && (m_state == State::Preamble || m_state == State::Body)) {
        const bool inBody = m_state == State::Body;
        if (!m_buffer.isEmpty()) {
            // A delimiter that begins in the kept bytes ends within the
            // first d - 1 bytes of these.
            if (size < d - 1)
                break;
            QByteArray seam = m_buffer;
            seam.append(data, d - 1);
            const qsizetype found = findDelimiter(seam.constData(), seam.size());
            if (found >= 0 && found < m_buffer.size()) {
                // With delimiter "\r\n--X" (d = 5), kept bytes "b\r\n-" and a piece starting
                // "-X\r\n", the match is at 1: "b" is part data and 1 + 5 - 4 = 2 bytes of the
                // piece are used up.
                const qsizetype used = found + d - m_buffer.size();
                if (inBody) {
                    partData(m_buffer.constData(), found);
                    m_buffer.clear();
                    endPart();
                } else {
                    m_buffer.clear();
                }
                data += used;
                size -= used;
                m_state = State::AfterBoundary;
                break;
            }
            // No delimiter starts in the kept bytes, so they are all part data, and must go out
            // before the bytes of this piece.
            if (inBody)
                partData(m_buffer.constData(), m_buffer.size());
            m_buffer.clear();
        }
        const qsizetype found = findDelimiter(data, size);
        if (found < 0) {
            // Keep what could be the start of a delimiter.
            const qsizetype safe = std::max<qsizetype>(0, size - (d - 1));
            if (inBody)
                partData(data, safe);
            m_buffer.append(data + safe, size - safe);
            return;
        }
        if (inBody) {
            partData(data, found);
            endPart();
        }
        // The offset is past the delimiter; what follows it decides between another part and the
        // end.
        data += found + d;
        size -= found + d;
        m_state = State::AfterBoundary;
    }
    if (size > 0)
        feedBuffered(data, size);
}

qsizetype CMultipartReader::findDelimiter(const char* data, qsizetype size) const
{
#ifdef TARNVEL_WIDE_SEARCH
    if (hasWideSearch()) {
        const char* at = findWide(data, size_t(size), m_delimiter.constData(), size_t(m_delimiter.size()));
        return at ? at - data : -1;
    }
#endif
    // The C library's search goes through a file part about half again as
    // fast as a Boyer-Moore table.
    const void* at = ::memmem(data, size_t(size), m_delimiter.constData(), size_t(m_delimiter.size()));
    return at ? static_cast<const char*>(at) - data : -1;
}

void CMultipartReader::feedBuffered(const char* data, qsizetype size)
{
    if (m_state == State::Done || m_state == State::Error)
        return;
    // Callbacks made from here get pointers into m_buffer, good only during the call, because the
    // buffer is trimmed at the end.
    m_buffer.append(data, size);
    qsizetype pos = 0;
    for (;;) {
        if (m_state == State::Preamble || m_state == State::Body) {
            qsizetype found = findDelimiter(m_buffer.constData() + pos, m_buffer.size() - pos);
            if (found >= 0)
                found += pos;
            if (found < 0) {
                // Keep what could be the start of a delimiter.
                const qsizetype safe = std::max(pos, m_buffer.size() - m_delimiter.size() + 1);
                if (m_state == State::Body)
                    partData(m_buffer.constData() + pos, safe - pos);
                pos = safe;
                break;
            }
            if (m_state == State::Body) {
                partData(m_buffer.constData() + pos, found - pos);
                endPart();
            }
            pos = found + m_delimiter.size();
            m_state = State::AfterBoundary;
        } else if (m_state == State::AfterBoundary) {
            // Two bytes are needed to tell a closing "--" from a line end, so a lone "-" waits for
            // the next piece.
            if (m_buffer.size() - pos < 2)
                break;
            if (m_buffer[pos] == '-' && m_buffer[pos + 1] == '-') {
                m_state = State::Done;
                // Everything after the closing delimiter is dropped.
                pos = m_buffer.size();
                break;
            }
            // Transport padding may stand before the line end.
            const qsizetype eol = m_buffer.indexOf("\r\n", pos);
            if (eol < 0) {
                // Padding without a line end is limited, so that m_buffer cannot grow without
                // bound.
                if (m_buffer.size() - pos > 256)
                    m_state = State::Error;
                break;
            }
            // Anything but whitespace here is an error, for instance when the delimiter is only
            // the beginning of a longer word.
            if (!m_buffer.mid(pos, eol - pos).trimmed().isEmpty()) {
                m_state = State::Error;
                break;
            }
            pos = eol + 2;
            m_head.clear();
            m_state = State::Headers;
        } else if (m_state == State::Headers) {
            const qsizetype eol = m_buffer.indexOf("\r\n", pos);
            if (eol < 0) {
                // The unfinished line counts towards the limit too, so a header line that never
                // ends is stopped as well.
                if (m_head.size() + (m_buffer.size() - pos) > kHeadMax)
                    m_state = State::Error;
                break;
            }
            const QByteArray line = m_buffer.mid(pos, eol - pos);
            pos = eol + 2;
            if (!line.isEmpty()) {
                m_head += line + "\n";
                if (m_head.size() > kHeadMax) {
                    m_state = State::Error;
                    break;
                }
                continue;
            }
            // The blank line ends the headers; the part's kind must be settled before the first
            // partData() call.
            beginPart();
            m_state = State::Body;
        } else {
            break;
        }
    }
    if (m_state == State::Done || m_state == State::Error)
        m_buffer.clear();
    else
        m_buffer.remove(0, pos);
}

void CMultipartReader::beginPart()
{
    QByteArray disposition;
    // If the header is repeated, the last one counts.
    for (const QByteArray& line : m_head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Content-Disposition", Qt::CaseInsensitive) == 0)
            disposition = line.mid(colon + 1).trimmed();
    }
    m_fieldName = decodeUtf8(dispositionParameter(disposition, "name"));
    m_fieldValue.clear();
    const QByteArray fileName = dispositionParameter(disposition, "filename");
    const bool isFile = !fileName.isNull();
    if (!isFile) {
        // A field whose name is missing or not valid UTF-8 is skipped: its bytes are read past and
        // reach no callback.
        m_part = m_fieldName.isNull() ? Part::Skip : Part::Field;
    } else if (!m_fileSeen) {
        // Stays set for the rest of the body, so later file parts are skipped and the callbacks
        // see one file at most.
        m_fileSeen = true;
        m_part = Part::File;
        if (onFileBegin)
            onFileBegin(m_fieldName, decodeUtf8(fileName));
    } else {
        m_part = Part::Skip;
    }
}

void CMultipartReader::partData(const char* data, qsizetype size)
{
    if (size <= 0)
        return;
    if (m_part == Part::File) {
        if (onFileData)
            onFileData(data, size);
    } else if (m_part == Part::Field) {
        // A field is cut at kFieldMax bytes; the excess is dropped without an error, while file
        // data has no limit here.
        const qsizetype room = kFieldMax - m_fieldValue.size();
        if (room > 0)
            m_fieldValue.append(data, std::min(room, size));
    }
}

void CMultipartReader::endPart()
{
    // Reached only when the delimiter after the part is found, so a body that breaks off inside
    // the file never gives onFileEnd.
    if (m_part == Part::File) {
        if (onFileEnd)
            onFileEnd();
    } else if (m_part == Part::Field) {
        const QString value = decodeUtf8(m_fieldValue);
        // A value that is not valid UTF-8 decodes to null and is not reported.
        if (onField && !value.isNull())
            onField(m_fieldName, value);
    }
    m_part = Part::Skip;
}
