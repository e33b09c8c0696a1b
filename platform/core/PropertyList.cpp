/*
 * Converts between QVariant trees and property-list bytes, binary or XML. Writing builds a
 * libplist tree with toNode, lets libplist encode it, then parses the bytes again and compares
 * them with the original through readsBackAs, so an object that would come back different yields
 * nothing. Reading picks a parser by the leading signature. The file functions wrap these two and
 * report failure without saying which step failed. A type added to toNode also needs a case in
 * readsBackAs, or serialize refuses it.
 */
#include "platform/core/PropertyList.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/BinaryPropertyListReader.h"
#include "platform/core/XmlPropertyListReader.h"

#include <QDateTime>
#include <QFile>

#include <cmath>

#include <plist/plist.h>

namespace platform {

namespace {

// Seconds between 1970-01-01 and the property-list epoch 2001-01-01.
constexpr qint64 kPlistEpoch = 978307200;

// plist_free releases a node with everything below it, so holding the root is enough for a whole
// tree.
struct NodeDeleter {
    void operator()(plist_t node) const { if (node) plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Builds the tree recursively; a container owns the children added to it. On failure `ok` turns
// false and null is returned at each level, with the partly built container freed on the way up,
// so the caller has nothing to release.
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
        // The cast keeps the bits of a negative number: -1 goes in as 2^64 - 1. Whether it comes
        // out as -1 again is settled by the comparison in serialize.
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
        // Rounds down rather than toward zero, so the microseconds are never negative: ms = -1
        // gives sec = -1 and usec = 999000, while plain division would give second 0 and -1000.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const qint64 usec = (ms - sec * 1000) * 1000;
        // libplist keeps seconds in 32 bits (1933 to 2069).
        if (sec < INT32_MIN || sec > INT32_MAX) {
            ok = false;
            return nullptr;
        }
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec));
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            if (!it.value().isValid())
                continue; // a nil value is an absent key
            plist_t child = toNode(it.value(), ok);
            // The failed child is null and was never added, so freeing the dictionary releases all
            // that was built here.
            if (!ok) { plist_free(dict); return nullptr; }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t arr = plist_new_array();
        // toList turns a string list into a list of string variants, which lets both types share
        // this branch.
        const QVariantList l = v.toList();
        for (const QVariant& item : l) {
            plist_t child = toNode(item, ok);
            if (!ok) { plist_free(arr); return nullptr; }
            plist_array_append_item(arr, child);
        }
        return arr;
    }
    // An invalid variant ends here as well: a nil inside a list or at the root fails the whole
    // object, since dropping it from a list would shift the later items.
    default:
        ok = false;
        return nullptr;
    }
}

// Whether `read`, what the readers made of the bytes written from `given`,
// is the same object: integers of any width by value, a float as the double
// it is, a string list as a list, a nil dictionary value left out, every
// other type exactly. XML holds a date to the second (rounded down).
bool readsBackAs(const QVariant& given, const QVariant& read, PropertyList::Format format)
{
    switch (given.typeId()) {
    case QMetaType::Bool:
        return read.typeId() == QMetaType::Bool && read.toBool() == given.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const int t = read.typeId();
        if (t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::ULongLong)
            return false;
        // Signedness is compared apart from the bits, because 2^64 - 1 and -1 look alike once cast
        // to 64 signed bits. If the first is given and the second is read, r = -1 fails the r >= 0
        // test below and the object is refused.
        const bool givenUnsigned = given.typeId() == QMetaType::UInt || given.typeId() == QMetaType::ULong
                                   || given.typeId() == QMetaType::ULongLong || given.typeId() == QMetaType::UShort
                                   || given.typeId() == QMetaType::UChar;
        const bool readUnsigned = t == QMetaType::ULongLong;
        const qint64 g = given.toLongLong();
        const qint64 r = read.toLongLong();
        if (givenUnsigned && readUnsigned)
            return given.toULongLong() == read.toULongLong();
        if (givenUnsigned)
            return r >= 0 && quint64(r) == given.toULongLong();
        if (readUnsigned)
            return g >= 0 && quint64(g) == read.toULongLong();
        return g == r;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        if (read.typeId() != QMetaType::Double)
            return false;
        // Widened the same way as toNode does it, so a float such as 0.1f is compared with the
        // double that was really written.
        const double g = given.typeId() == QMetaType::Float ? double(given.toFloat()) : given.toDouble();
        const double r = read.toDouble();
        // NaN never equals itself, so two NaNs are matched explicitly.
        return g == r || (std::isnan(g) && std::isnan(r));
    }
    case QMetaType::QString:
        return read.typeId() == QMetaType::QString && read.toString() == given.toString();
    case QMetaType::QByteArray:
        return read.typeId() == QMetaType::QByteArray && read.toByteArray() == given.toByteArray();
    case QMetaType::QDateTime: {
        if (read.typeId() != QMetaType::QDateTime)
            return false;
        qint64 ms = given.toDateTime().toMSecsSinceEpoch();
        // Takes off the part beyond the whole second, also before 1970: for ms = -1 the remainder
        // is made 999, giving -1000, where a bare % would give 0.
        if (format == PropertyList::Format::Xml)
            ms -= ((ms % 1000) + 1000) % 1000;
        return read.toDateTime().toMSecsSinceEpoch() == ms;
    }
    case QMetaType::QVariantMap: {
        if (read.typeId() != QMetaType::QVariantMap)
            return false;
        const QVariantMap g = given.toMap();
        const QVariantMap r = read.toMap();
        qsizetype kept = 0;
        for (auto it = g.cbegin(); it != g.cend(); ++it) {
            if (!it.value().isValid())
                continue;
            ++kept;
            const auto found = r.constFind(it.key());
            if (found == r.cend() || !readsBackAs(it.value(), *found, format))
                return false;
        }
        // Each valid given key was found in `r`, so equal counts also prove that `r` holds no
        // extra key.
        return kept == r.size();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        if (read.typeId() != QMetaType::QVariantList)
            return false;
        const QVariantList g = given.toList();
        const QVariantList r = read.toList();
        if (g.size() != r.size())
            return false;
        // Order counts: items are compared position by position.
        for (qsizetype i = 0; i < g.size(); ++i) {
            if (!readsBackAs(g[i], r[i], format))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

std::optional<QVariant> PropertyList::parse(const QByteArray& bytes)
{
    // Both formats are read by our own readers: libplist's asserts on some
    // damaged input (a key holding U+0000) and keeps only 32-bit dates.
    if (bytes.startsWith("bplist00"))
        return BinaryPropertyListReader::read(bytes);
    if (bytes.isEmpty())
        return std::nullopt;
    return XmlPropertyListReader::read(bytes);
}

std::optional<QByteArray> PropertyList::serialize(const QVariant& object, Format format)
{
    bool ok = true;
    plist_t root = toNode(object, ok);
    if (!ok || !root)
        return std::nullopt;
    // Frees the tree on each return from here on; the failure return above has no tree to free.
    Node guard(root);
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary)
        plist_to_bin(root, &out, &len);
    else
        plist_to_xml(root, &out, &len);
    // `out` starts as null, so an encoder that produced nothing is noticed here.
    if (!out)
        return std::nullopt;
    // The constructor copies the bytes, so libplist's buffer can be freed right after.
    QByteArray bytes(out, static_cast<qsizetype>(len));
    free(out);
    // What is written must read back as the same object: libplist cuts
    // strings and keys at U+0000, turns a lone surrogate into U+FFFD, writes
    // integers past 2^63 - 1 as negative and puts characters into XML that
    // XML cannot hold. Such an object is refused rather than written changed.
    const std::optional<QVariant> back = parse(bytes);
    if (!back || !readsBackAs(object, *back, format))
        return std::nullopt;
    return bytes;
}

std::optional<QVariant> PropertyList::readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened and one that does not parse both give an empty optional.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(f.readAll());
}

bool PropertyList::writeFile(const QVariant& object, const QString& path, Format format)
{
    // Encoding and checking finish before the path is touched, so a refused object leaves an
    // existing file as it was.
    const auto bytes = serialize(object, format);
    if (!bytes)
        return false;
    return AtomicFile::write(path, *bytes);
}

} // namespace platform
