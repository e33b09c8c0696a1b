/*
 * Decodes a binary property list into QVariants. The trailer is read and checked first, since the
 * later bounds rest on it; then the object graph is walked from the top object with an explicit
 * stack of open containers. Objects are located through the offset table: scalars are decoded on
 * the spot, while containers gather their children in a frame and are handed to the parent when
 * complete. Finished objects are cached by index, and a running count limits how far shared
 * references may expand.
 */
#include "platform/core/BinaryPropertyListReader.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Milliseconds between 1970-01-01 and the property-list epoch 2001-01-01.
constexpr qint64 kPlistEpochMs = 978307200000;
// Dates further than this from the epoch (about 317,000 years) are refused.
constexpr double kMaxDateSeconds = 1e13;

// The caller checks that size bytes are there; size is at most 8. The bytes 01 02 give 0x0102,
// which is 258.
quint64 readBigEndian(const uchar* p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The variant's type depends on the value: 2147483647 is stored as int, 2147483648 as qint64.
QVariant integer(qint64 n)
{
    if (n >= INT32_MIN && n <= INT32_MAX)
        return QVariant(static_cast<int>(n));
    return QVariant(n);
}

// Keeps a bare pointer into the caller's bytes, which must outlive it. The cache and the count are
// not reset, so an instance serves one read.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_Data(reinterpret_cast<const uchar*>(bytes.constData())), m_Size(quint64(bytes.size()))
    {
    }

    std::optional<QVariant> read()
    {
        if (!readTrailer())
            return std::nullopt;
        // Sized after the trailer check, which bounds m_Count by the bytes of the offset table.
        m_Open.assign(m_Count, false);
        return walk();
    }

private:
    struct Object {
        int type = 0;
        quint64 length = 0; // the count of a container or string, the low nibble otherwise
        quint64 content = 0; // where its bytes or references start
        // 0xA and 0xC both become lists; 0xD becomes a map.
        bool container() const { return type == 0xA || type == 0xC || type == 0xD; }
    };
    // A finished object and what it costs each time it is referenced: itself plus everything
    // expanded below it.
    struct Done {
        QVariant value;
        quint64 expanded = 1;
    };
    // A container still being filled. next is the index of the next element or key/value pair;
    // expandedAtOpen is the running count from before the container itself was counted.
    struct Frame {
        quint64 object = 0;
        Object header;
        quint64 next = 0;
        quint64 expandedAtOpen = 0;
        QVariantList list;
        QVariantMap map;
        QString key; // of the value being read in a dictionary
    };

    bool readTrailer()
    {
        // The 8-byte magic and the 32-byte trailer must both fit, or the trailer pointer would
        // start too early.
        if (m_Size < 8 + 32)
            return false;
        const uchar* trailer = m_Data + m_Size - 32;
        m_OffsetSize = trailer[6];
        m_RefSize = trailer[7];
        m_Count = readBigEndian(trailer + 8, 8);
        m_Top = readBigEndian(trailer + 16, 8);
        m_TableAt = readBigEndian(trailer + 24, 8);
        const quint64 tableEnd = m_Size - 32;
        // Dividing avoids an overflow in count times offset size. In a 100-byte file with the
        // table at 50 and 1-byte offsets, the table ends at 68, so at most 18 objects pass.
        return m_OffsetSize >= 1 && m_OffsetSize <= 8 && m_RefSize >= 1 && m_RefSize <= 8 && m_Count > 0
               && m_Top < m_Count && m_TableAt >= 8 && m_TableAt <= tableEnd
               && m_Count <= (tableEnd - m_TableAt) / quint64(m_OffsetSize);
    }

    // The marker of an object and the bounds of what follows it; false when
    // they fall outside the object area.
    bool header(quint64 object, Object& o) const
    {
        // object must be below m_Count, which callers check first; the entry then lies inside the
        // table.
        const quint64 at = readBigEndian(m_Data + m_TableAt + object * quint64(m_OffsetSize), m_OffsetSize);
        if (at < 8 || at >= m_TableAt)
            return false;
        // The marker 0x53 means type 5 with length 3.
        o.type = m_Data[at] >> 4;
        o.length = m_Data[at] & 0xF;
        o.content = at + 1;
        // Bytes per counted element; a dictionary entry takes two references, one for its key and
        // one for its value.
        quint64 unit = 0;
        switch (o.type) {
        case 0x4: case 0x5: unit = 1; break;
        case 0x6: unit = 2; break;
        case 0xA: case 0xC: unit = quint64(m_RefSize); break;
        case 0xD: unit = 2 * quint64(m_RefSize); break;
        default: return true; // a scalar checks its own size
        }
        // A nibble of 0xF says that the real length follows as an integer object. After 0x5F, the
        // bytes 10 14 give a 1-byte length of 20, and content moves on by two.
        if (o.length == 0xF) {
            if (o.content >= m_TableAt || (m_Data[o.content] >> 4) != 0x1 || (m_Data[o.content] & 0xF) > 3)
                return false;
            const int size = 1 << (m_Data[o.content] & 0xF);
            if (o.content + 1 + quint64(size) > m_TableAt)
                return false;
            o.length = readBigEndian(m_Data + o.content + 1, size);
            o.content += 1 + quint64(size);
        }
        // content is at most m_TableAt here, so the subtraction cannot wrap, and dividing keeps a
        // huge length from overflowing a product.
        return o.length <= (m_TableAt - o.content) / unit;
    }

    bool fits(const Object& o, quint64 bytes) const { return bytes <= m_TableAt - o.content; }

    // Expects an object that header() accepted: string and data lengths were checked there, the
    // fixed-size types are checked here. Containers end in the default case.
    std::optional<QVariant> scalar(const Object& o) const
    {
        const uchar* p = m_Data + o.content;
        switch (o.type) {
        case 0x0:
            if (o.length == 0x8 || o.length == 0x9)
                return QVariant(o.length == 0x9);
            return std::nullopt;
        case 0x1: {
            // The nibble is an exponent: 0 to 4 stand for 1, 2, 4, 8 and 16 bytes.
            if (o.length > 4 || !fits(o, quint64(1) << o.length))
                return std::nullopt;
            const int size = 1 << o.length;
            // Shorter integers are unsigned and 8-byte ones signed: a single FF is 255, eight of
            // them are -1.
            if (size < 8)
                return integer(qint64(readBigEndian(p, size)));
            if (size == 8)
                return integer(qint64(readBigEndian(p, 8)));
            // 128 bits, signed: kept when the value fits 64 bits.
            const quint64 high = readBigEndian(p, 8);
            const quint64 low = readBigEndian(p + 8, 8);
            // Positive but too large for qint64, so it stays unsigned.
            if (high == 0 && low > quint64(INT64_MAX))
                return QVariant(low);
            // The high half must merely repeat the sign of the low half; all ones in both halves
            // is -1.
            if ((high == 0 && low <= quint64(INT64_MAX)) || (high == ~quint64(0) && low > quint64(INT64_MAX)))
                return integer(qint64(low));
            return std::nullopt;
        }
        case 0x2:
        case 0x3: {
            // A real may have 4 or 8 bytes, a date must have 8.
            const bool single = o.type == 0x2 && o.length == 2;
            if (!(single || o.length == 3) || !fits(o, single ? 4 : 8))
                return std::nullopt;
            double d = 0;
            if (single) {
                const quint32 bits = quint32(readBigEndian(p, 4));
                float f = 0;
                std::memcpy(&f, &bits, 4);
                d = f;
            } else {
                const quint64 bits = readBigEndian(p, 8);
                std::memcpy(&d, &bits, 8);
            }
            if (o.type == 0x2)
                return QVariant(d);
            // The limit keeps the milliseconds, at most about 1e16, well inside qint64; NaN and
            // infinity cannot be rounded.
            if (!std::isfinite(d) || std::fabs(d) > kMaxDateSeconds)
                return std::nullopt;
            return QVariant(QDateTime::fromMSecsSinceEpoch(kPlistEpochMs + std::llround(d * 1000.0), QTimeZone::utc()));
        }
        case 0x4:
            return QVariant(QByteArray(reinterpret_cast<const char*>(p), qsizetype(o.length)));
        case 0x5:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(o.length)));
        case 0x6: {
            // The length counts UTF-16 units, so a surrogate pair takes two.
            QString s(qsizetype(o.length), Qt::Uninitialized);
            for (quint64 i = 0; i < o.length; ++i)
                s[qsizetype(i)] = QChar(char16_t(readBigEndian(p + 2 * i, 2)));
            return QVariant(s);
        }
        case 0x8: {
            // Here the nibble is the size less one. The result is a qint64 even when small, unlike
            // what integer() gives.
            const quint64 size = o.length + 1;
            if (size > 8 || !fits(o, size))
                return std::nullopt;
            const quint64 uid = readBigEndian(p, int(size));
            if (uid > UINT32_MAX)
                return std::nullopt;
            return QVariant(qint64(uid));
        }
        default:
            return std::nullopt;
        }
    }

    quint64 reference(const Frame& f, quint64 index) const
    {
        return readBigEndian(m_Data + f.header.content + index * quint64(m_RefSize), m_RefSize);
    }

    // A scalar object, decoded once.
    const Done* scalarAt(quint64 object, const Object& o)
    {
        const auto value = scalar(o);
        if (!value)
            return nullptr;
        // The pointer leads into m_Done and holds only until the next insertion.
        return &*m_Done.insert(object, Done{*value, 1});
    }

    // Thirty nested lists, each but the last holding the next one twice, would expand to over a
    // billion objects from a few bytes; the count stops that.
    bool count(quint64 objects)
    {
        m_Expanded += objects;
        return m_Expanded <= BinaryPropertyListReader::kMaxExpandedObjects;
    }

    // Depth-first over the expanded tree with an explicit stack; finished
    // objects are kept by index, so a shared one is decoded once (and
    // still counted each time it is referenced).
    std::optional<QVariant> walk()
    {
        Object top;
        if (!header(m_Top, top))
            return std::nullopt;
        if (!top.container()) {
            const auto v = scalar(top);
            return v;
        }
        QList<Frame> stack;
        stack.append(Frame{m_Top, top, 0, 0, {}, {}, {}});
        m_Open[m_Top] = true;
        m_Expanded = 1;
        while (!stack.isEmpty()) {
            Frame& f = stack.last();
            const bool dict = f.header.type == 0xD;
            // Also true at once for an empty container.
            if (f.next == f.header.length) {
                // The difference includes the container itself: a list of two integers opened at a
                // count of 4 closes at 7 and costs 3.
                Done done{dict ? QVariant(f.map) : QVariant(f.list), m_Expanded - f.expandedAtOpen};
                m_Open[f.object] = false;
                // Copied because f dangles after removeLast().
                const quint64 object = f.object;
                stack.removeLast();
                if (stack.isEmpty())
                    return done.value;
                add(stack.last(), done.value);
                m_Done.insert(object, std::move(done));
                continue;
            }
            const quint64 index = f.next++;
            if (dict) {
                const quint64 keyObject = reference(f, index);
                if (keyObject >= m_Count)
                    return std::nullopt;
                // Keys share the cache with values but are not added to the expanded count.
                const Done* key = m_Done.contains(keyObject) ? &m_Done[keyObject] : nullptr;
                if (!key) {
                    Object k;
                    if (!header(keyObject, k) || (k.type != 0x5 && k.type != 0x6) || !(key = scalarAt(keyObject, k)))
                        return std::nullopt;
                }
                // A cached object may have been decoded as a value earlier, so its type is tested
                // again.
                if (key->value.typeId() != QMetaType::QString)
                    return std::nullopt;
                f.key = key->value.toString();
            }
            // A dictionary stores all its keys before its values: with 3 entries, entry 1 has its
            // key at reference 1 and its value at reference 4.
            const quint64 child = reference(f, dict ? f.header.length + index : index);
            if (child >= m_Count)
                return std::nullopt;
            const auto found = m_Done.constFind(child);
            if (found != m_Done.constEnd()) {
                // A shared object adds its whole expanded size, though it is not walked again.
                if (!count(found->expanded))
                    return std::nullopt;
                add(f, found->value);
                continue;
            }
            // An open child is an ancestor of this container or the container itself, so following
            // it would never end.
            if (m_Open[child] || !count(1))
                return std::nullopt;
            Object o;
            if (!header(child, o))
                return std::nullopt;
            if (o.container()) {
                if (stack.size() >= BinaryPropertyListReader::kMaxDepth)
                    return std::nullopt;
                m_Open[child] = true;
                // `f` is not used past this point: the append may move it.
                stack.append(Frame{child, o, 0, m_Expanded - 1, {}, {}, {}});
                continue;
            }
            const Done* value = scalarAt(child, o);
            if (!value)
                return std::nullopt;
            add(f, value->value);
        }
        return std::nullopt;
    }

    static void add(Frame& f, const QVariant& value)
    {
        // A repeated key replaces the value stored earlier.
        if (f.header.type == 0xD)
            f.map.insert(f.key, value);
        else
            f.list.append(value);
    }

    const uchar* m_Data;
    quint64 m_Size;
    int m_OffsetSize = 0;
    int m_RefSize = 0;
    quint64 m_Count = 0;
    quint64 m_Top = 0;
    quint64 m_TableAt = 0;
    // By object index: true while that container is on the stack.
    std::vector<bool> m_Open;
    QHash<quint64, Done> m_Done;
    quint64 m_Expanded = 0;
};

} // namespace

std::optional<QVariant> BinaryPropertyListReader::read(const QByteArray& bytes)
{
    if (!bytes.startsWith("bplist00"))
        return std::nullopt;
    return Reader(bytes).read();
}

} // namespace platform
