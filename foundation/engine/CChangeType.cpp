/*
 * Converts text between QString, UTF-8 and GB 18030, and adds or strips percent encoding. GB 18030
 * data passes through iconv with UTF-8 as the middle form, and decodeUtf8 is the strict last step
 * of the decoders, URLDecodedString included. A null result means the conversion failed, while
 * empty input to a decoder gives an empty, non-null text; ascillStrToUtf8Str depends on that
 * difference to choose its fallback.
 */
#include "foundation/engine/CChangeType.h"

#include <QStringDecoder>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// Converts between encodings with iconv; null on invalid or incomplete input.
QByteArray iconvConvert(const QByteArray& input, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as -1 cast to the handle type, not as a null handle.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    size_t used = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = static_cast<size_t>(out.size()) - used;
        const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // Taken before the resize below, which may move the buffer that dst points into; the next
        // round rebuilds dst from this offset. iconv has already advanced in and inLeft, so a
        // retry converts only the rest.
        used = static_cast<size_t>(dst - out.data());
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            ok = false; // EILSEQ or EINVAL
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return {};
    out.resize(static_cast<qsizetype>(used));
    // Null is reserved for failure, so an empty result must be made non-null.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

bool isUnreservedForUrl(char16_t c)
{
    // The percent sign is in this set, so a literal "%" is written as "%25" and URLDecodedString
    // gives it back unchanged.
    static const char16_t reserved[] = u"!*'();:@&=+$,/?%#[]";
    for (const char16_t* r = reserved; *r; ++r)
        if (*r == c)
            return false;
    // Printable ASCII outside the reserved set stays as it is (space included).
    return c >= 0x20 && c < 0x7f && c != u'"' && c != u'<' && c != u'>' && c != u'\\'
        && c != u'^' && c != u'`' && c != u'{' && c != u'|' && c != u'}';
}

} // namespace

QString CChangeType::decodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result is turned into a QString, so hasError() has to be asked
    // after this line.
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return {};
    if (s.isNull())
        s = QStringLiteral("");
    return s;
}

QString CChangeType::decodeGb18030(const QByteArray& bytes)
{
    const QByteArray utf8 = iconvConvert(bytes, "UTF-8", "GB18030");
    if (utf8.isNull())
        return {};
    return decodeUtf8(utf8);
}

QByteArray CChangeType::encodeGb18030(const QString& text)
{
    // toUtf8 would turn an unpaired surrogate into a replacement mark.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return {};
    }
    return iconvConvert(text.toUtf8(), "GB18030", "UTF-8");
}

QString CChangeType::charToStr(const char* bytes)
{
    if (!bytes)
        return {};
    return decodeGb18030(QByteArray(bytes, static_cast<qsizetype>(std::strlen(bytes))));
}

QString CChangeType::charToStrUtf8(const char* bytes)
{
    if (!bytes)
        return {};
    return decodeUtf8(QByteArray(bytes, static_cast<qsizetype>(std::strlen(bytes))));
}

QByteArray CChangeType::strToChar(const QString& text)
{
    return text.toUtf8();
}

QByteArray CChangeType::gbkToUtf8(const QByteArray& bytes)
{
    return iconvConvert(bytes, "UTF-8", "GB18030");
}

QByteArray CChangeType::utf8ToGbk(const QString& text)
{
    // Has no surrogate check, so unlike encodeGb18030 it does not return null for an unpaired
    // surrogate.
    return iconvConvert(text.toUtf8(), "GB18030", "UTF-8");
}

QByteArray CChangeType::utf8ToUtf8(const QString& text)
{
    return text.toUtf8();
}

std::wstring CChangeType::getWCharFromString(const QString& text)
{
    return text.toStdWString();
}

QString CChangeType::URLEncodedString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (isUnreservedForUrl(c)) {
            out.append(QChar(c));
            continue;
        }
        // Encode the whole code point (surrogate pairs together) as UTF-8.
        qsizetype len = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        const QByteArray utf8 = text.mid(i, len).toUtf8();
        // The first % of the pattern is literal and %1 is the placeholder: U+00E9 has the bytes C3
        // A9 and becomes "%C3%A9".
        for (char b : utf8)
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
        i += len - 1;
    }
    return out;
}

QString CChangeType::URLDecodedString(const QString& text)
{
    QByteArray bytes;
    const QByteArray src = text.toUtf8();
    for (qsizetype i = 0; i < src.size(); ++i) {
        const char c = src.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        if (i + 2 >= src.size())
            return {};
        bool ok = false;
        const int v = src.mid(i + 1, 2).toInt(&ok, 16);
        // toInt alone would also take a sign or a space, as in "%+5", so both characters must be
        // hex digits.
        if (!ok || !std::isxdigit(static_cast<unsigned char>(src.at(i + 1)))
            || !std::isxdigit(static_cast<unsigned char>(src.at(i + 2))))
            return {};
        bytes.append(static_cast<char>(v));
        i += 2;
    }
    // Decoded only once all bytes are gathered, because one character may span several escapes.
    return decodeUtf8(bytes);
}

QString CChangeType::ascillStrToUtf8Str(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text) {
        const char b = static_cast<char>(ch.unicode() & 0xff);
        // A character such as U+0100 also has a zero low byte and ends the text here.
        if (b == 0)
            break;
        bytes.append(b);
    }
    // UTF-8 goes first because its strict rules reject most GB 18030 text: D6 D0 is invalid as
    // UTF-8 and is then read as U+4E2D.
    QString s = decodeUtf8(bytes);
    if (!s.isNull())
        return s;
    return decodeGb18030(bytes);
}
