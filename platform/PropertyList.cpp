#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

namespace platform {

namespace {

// Seconds between 1970-01-01 and the property-list epoch 2001-01-01.
constexpr qint64 kPlistEpoch = 978307200;

struct NodeDeleter {
    void operator()(plist_t node) const { if (node) plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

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
        if (s >= INT32_MIN && s <= INT32_MAX)
            return QVariant(static_cast<int>(s));
        return QVariant(s);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_KEY)
            plist_get_key_val(node, &s);
        else
            plist_get_string_val(node, &s);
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

} // namespace

std::optional<QVariant> PropertyList::parse(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00")) {
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    } else {
        // libplist's XML reader wants a terminated buffer.
        const QByteArray z = bytes + '\0';
        plist_from_xml(z.constData(), static_cast<uint32_t>(bytes.size()), &root);
    }
    if (!root)
        return std::nullopt;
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
    if (!bytes)
        return false;
    return AtomicFile::write(path, *bytes);
}

} // namespace platform
