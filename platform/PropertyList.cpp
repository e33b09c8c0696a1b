/*
 * Converts between QVariant trees and property lists through libplist. Reading checks the raw
 * structure first, binary or XML by the leading bytes, then lets libplist build its tree and
 * copies that into variants. Writing goes the other way and hands the finished bytes to
 * AtomicFile. The checks have to come before libplist's parser, because by then the nesting is
 * already being followed. Failures come back as nullopt or false.
 */
#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QTimeZone>

#include <plist/plist.h>

namespace platform {

namespace {

// Seconds between 1970-01-01 and the property-list epoch 2001-01-01.
constexpr qint64 kPlistEpoch = 978307200;

// Frees a whole tree from its root. Children belong to their container, so only a root may be held
// this way.
struct NodeDeleter {
    void operator()(plist_t node) const { if (node) plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Builds a node tree by recursion. `ok` must be true on entry and turns false at the first value
// of an unsupported type; each container on the way up then frees itself with the children it
// already holds, and nullptr is returned.
plist_t toNode(const QVariant& v, bool& ok)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        // The cast keeps a negative number's bits: -1 becomes 2^64 - 1, and the signed cast in
        // fromNode turns the same bits back into -1.
        const qint64 n = v.toLongLong();
        return plist_new_uint(static_cast<uint64_t>(n));
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return plist_new_uint(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QString:
        return plist_new_string(v.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), static_cast<uint64_t>(b.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kPlistEpoch * 1000;
        // Rounds down, also before 2001, so that the microseconds never come out negative: -1500
        // ms gives -2 s and 500000 us, while -1000 ms gives -1 s and 0 us.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const qint64 usec = (ms - sec * 1000) * 1000;
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec));
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            if (!it.value().isValid())
                continue; // a nil value is an absent key
            plist_t child = toNode(it.value(), ok);
            if (!ok) { plist_free(dict); return nullptr; }
            // The dictionary takes the child over, so it must not be freed separately from here
            // on.
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t arr = plist_new_array();
        const QVariantList l = v.toList();
        for (const QVariant& item : l) {
            plist_t child = toNode(item, ok);
            if (!ok) { plist_free(arr); return nullptr; }
            plist_array_append_item(arr, child);
        }
        return arr;
    }
    default:
        ok = false;
        return nullptr;
    }
}

// Copies a node and everything below it into variants; the tree stays with the caller. A node of a
// kind not handled here gives an invalid QVariant.
QVariant fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        uint64_t n = 0;
        plist_get_uint_val(node, &n);
        // libplist keeps integers as 64-bit; the sign lives in the bits.
        const qint64 s = static_cast<qint64>(n);
        // The type depends on the value, not on what was written: a qint64 of 5 comes back as an
        // int, 2147483648 as a qint64.
        if (s >= INT32_MIN && s <= INT32_MAX)
            return QVariant(static_cast<int>(s));
        return QVariant(s);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
    }
    case PLIST_STRING: {
        // By its length: a string may hold a NUL, which the copying getter
        // refuses with an assertion.
        uint64_t len = 0;
        const char* s = plist_get_string_ptr(node, &len);
        return QVariant(QString::fromUtf8(s ? s : "", s ? static_cast<qsizetype>(len) : 0));
    }
    case PLIST_KEY: {
        char* s = nullptr;
        plist_get_key_val(node, &s);
        QString out = QString::fromUtf8(s ? s : "");
        free(s);
        return QVariant(out);
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray out(d, static_cast<qsizetype>(len));
        free(d);
        return QVariant(out);
    }
    case PLIST_DATE: {
        // Adding 500 before the division rounds to the nearest millisecond: 122999 us gives 123499
        // / 1000 = 123 ms, where plain division would give 122.
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The stored double may come back a hair under the millisecond.
        const qint64 ms = (static_cast<qint64>(sec) + kPlistEpoch) * 1000 + (usec + 500) / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
    }
    case PLIST_DICT: {
        QVariantMap m;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            // A null value marks the end of the dictionary. The key is a copy made for the caller,
            // so it is freed on both ways out.
            if (!val) { free(key); break; }
            m.insert(QString::fromUtf8(key), fromNode(val));
            free(key);
        }
        free(it);
        return QVariant(m);
    }
    case PLIST_ARRAY: {
        QVariantList l;
        const uint32_t n = plist_array_get_size(node);
        l.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            l.append(fromNode(plist_array_get_item(node, i)));
        return QVariant(l);
    }
    case PLIST_UID: {
        uint64_t n = 0;
        plist_get_uid_val(node, &n);
        return QVariant(static_cast<qint64>(n));
    }
    default:
        return {};
    }
}

// Nesting deeper than this is refused: libplist and fromNode recurse.
constexpr int kMaxDepth = 512;
// Objects a binary list may expand to, shared references counted each time
// (libplist builds a tree, so a few arrays listing each other twice would
// otherwise grow without bound).
constexpr quint64 kMaxExpandedObjects = quint64(1) << 20;

// Reads the most significant byte first: 01 02 gives 1 * 256 + 2 = 258. Beyond 8 bytes the top
// ones would be shifted out.
quint64 readBigEndian(const uchar* p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Checks the trailer, the offset table and every array and dictionary of a
// binary list before libplist sees it: references in range, no container
// holding itself, bounded depth and size.
bool binaryStructureIsSound(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const quint64 size = quint64(bytes.size());
    // The smallest size that holds the 8-byte header and the 32-byte trailer; below it the
    // trailer's address would be wrong.
    if (size < 8 + 32)
        return false;
    const uchar* trailer = data + size - 32;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const quint64 count = readBigEndian(trailer + 8, 8);
    const quint64 top = readBigEndian(trailer + 16, 8);
    const quint64 tableAt = readBigEndian(trailer + 24, 8);
    const quint64 tableEnd = size - 32;
    // The order matters: tableAt is known to be at most tableEnd before the subtraction, which
    // would wrap otherwise. Dividing the room by the entry size avoids the product count *
    // offsetSize, which a huge count could overflow.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count || tableAt < 8
        || tableAt > tableEnd || count > (tableEnd - tableAt) / quint64(offsetSize))
        return false;
    const auto offsetOf = [&](quint64 object) { return readBigEndian(data + tableAt + object * quint64(offsetSize), offsetSize); };
    // The references of the container at `object`; false when it is not
    // one (empty list) or its bounds are broken.
    const auto references = [&](quint64 object, QList<quint64>& refs, bool& ok) {
        refs.clear();
        const quint64 at = offsetOf(object);
        // Objects lie between the header and the offset table; an offset outside that range breaks
        // the list.
        if (at < 8 || at >= tableAt) {
            ok = false;
            return;
        }
        const int type = data[at] >> 4;
        // The high four bits give the kind of object. Other kinds hold no references and return
        // with an empty list and `ok` unchanged, so the walk takes them for leaves.
        if (type != 0xA && type != 0xD && type != 0xB && type != 0xC)
            return;
        quint64 n = data[at] & 0xF;
        quint64 pos = at + 1;
        // A low half of 0xF means that the count follows as an integer of its own. For DF 11 01 00
        // the length is 1 << 1 = 2 bytes, n is 256, and the references start at at + 4.
        if (n == 0xF) {
            if (pos >= tableAt || (data[pos] >> 4) != 0x1 || (data[pos] & 0xF) > 3) {
                ok = false;
                return;
            }
            const int lengthSize = 1 << (data[pos] & 0xF);
            if (pos + 1 + quint64(lengthSize) > tableAt) {
                ok = false;
                return;
            }
            n = readBigEndian(data + pos + 1, lengthSize);
            pos += 1 + quint64(lengthSize);
        }
        // A dictionary lists a key and a value for each entry, so 256 entries make 512 references.
        const quint64 refsCount = type == 0xD ? n * 2 : n;
        // The first test rejects an n so large that doubling it would wrap; the second makes sure
        // that all references end before the offset table.
        if (n > tableAt || refsCount > (tableAt - pos) / quint64(refSize)) {
            ok = false;
            return;
        }
        for (quint64 i = 0; i < refsCount; ++i) {
            const quint64 ref = readBigEndian(data + pos + i * quint64(refSize), refSize);
            if (ref >= count) {
                ok = false;
                return;
            }
            refs.append(ref);
        }
    };
    // Depth-first over the expanded tree; `path` holds the open containers.
    struct OpenContainer {
        quint64 object;
        QList<quint64> refs;
        qsizetype next = 0;
    };
    QList<OpenContainer> path;
    // The top object counts as the first one.
    quint64 expanded = 1;
    bool ok = true;
    path.append(OpenContainer{top, {}});
    references(top, path.last().refs, ok);
    while (ok && !path.isEmpty()) {
        // Taken anew on each pass, because appending to `path` may move its elements.
        OpenContainer& open = path.last();
        // All children are done: the container is closed, and its parent goes on from its own
        // `next`.
        if (open.next == open.refs.size()) {
            path.removeLast();
            continue;
        }
        const quint64 child = open.refs[open.next++];
        // Counted per reference, not per object, so an array listed ten times adds its whole
        // content ten times. This bounds lists that are small in bytes but huge when expanded.
        if (++expanded > kMaxExpandedObjects)
            return false;
        QList<quint64> refs;
        references(child, refs, ok);
        // Leaves and empty containers are never opened. After a broken reference the loop
        // condition ends the walk.
        if (!ok || refs.isEmpty())
            continue;
        // A child that is still open would contain itself. The same object under two finished
        // branches is allowed.
        for (const OpenContainer& o : std::as_const(path))
            if (o.object == child)
                return false;
        if (path.size() >= kMaxDepth)
            return false;
        path.append(OpenContainer{child, std::move(refs)});
    }
    return ok;
}

// The nesting of arrays and dictionaries in an XML list stays bounded.
bool xmlNestingIsBounded(const QByteArray& bytes)
{
    int depth = 0;
    qsizetype i = 0;
    // Goes from one '<' to the next without parsing. Comments and CDATA are skipped as a whole, so
    // an "<array>" written inside them does not count.
    while ((i = bytes.indexOf('<', i)) >= 0) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(i);
        qsizetype end = -1;
        if (rest.startsWith("<!--"))
            end = bytes.indexOf("-->", i + 4);
        else if (rest.startsWith("<![CDATA["))
            end = bytes.indexOf("]]>", i + 9);
        else
            end = bytes.indexOf('>', i + 1);
        if (end < 0)
            return true; // unterminated: libplist refuses it
        const QByteArrayView tag = QByteArrayView(bytes).sliced(i, end - i + 1);
        // A self-closing <array/> has no closing tag to lower the depth again, so it must not
        // raise it.
        const bool empty = tag.endsWith("/>");
        if (!empty && (tag.startsWith("<array") || tag.startsWith("<dict"))) {
            if (++depth > kMaxDepth)
                return false;
        } else if (tag.startsWith("</array") || tag.startsWith("</dict")) {
            --depth;
        }
        i = end + 1;
    }
    return true;
}

} // namespace

std::optional<QVariant> PropertyList::parse(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00")) {
        if (!binaryStructureIsSound(bytes))
            return std::nullopt;
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    } else {
        if (!xmlNestingIsBounded(bytes))
            return std::nullopt;
        // libplist's XML reader wants a terminated buffer.
        const QByteArray z = bytes + '\0';
        plist_from_xml(z.constData(), static_cast<uint32_t>(bytes.size()), &root);
    }
    if (!root)
        return std::nullopt;
    // fromNode copies what it reads, so the tree can be freed on return.
    Node guard(root);
    return fromNode(root);
}

std::optional<QByteArray> PropertyList::serialize(const QVariant& object, Format format)
{
    bool ok = true;
    plist_t root = toNode(object, ok);
    if (!ok || !root)
        return std::nullopt;
    Node guard(root);
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary)
        plist_to_bin(root, &out, &len);
    else
        plist_to_xml(root, &out, &len);
    // libplist's return codes are not looked at; a buffer that stayed null is the sign of failure.
    if (!out)
        return std::nullopt;
    QByteArray bytes(out, static_cast<qsizetype>(len));
    free(out);
    return bytes;
}

std::optional<QVariant> PropertyList::readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(f.readAll());
}

bool PropertyList::writeFile(const QVariant& object, const QString& path, Format format)
{
    const auto bytes = serialize(object, format);
    // The bytes are complete before the file is touched, so an object that cannot be serialized
    // leaves the existing file alone.
    if (!bytes)
        return false;
    return AtomicFile::write(path, *bytes);
}

} // namespace platform
