#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// Property lists on libplist. A property-list object is a QVariant holding
// QVariantMap (dict), QVariantList (array), QString, bool, qint64/int
// (integer), double (real), QByteArray (data) or QDateTime (date). Types are
// kept exactly: a bool stays a boolean, an integer an integer.
class PropertyList {
public:
    enum class Format { Binary, Xml };

    // Parses any format (binary or XML); nullopt when the bytes do not parse.
    static std::optional<QVariant> parse(const QByteArray& bytes);
    // nullopt when the object holds something a property list cannot, or
    // something the written bytes would not give back equal (a string or key
    // holding U+0000 or a lone surrogate, an integer past 2^63 - 1, a date
    // past the writer's range, or in XML a character XML cannot hold).
    static std::optional<QByteArray> serialize(const QVariant& object, Format format = Format::Binary);

    static std::optional<QVariant> readFile(const QString& path);
    // Serialises and replaces the file atomically (temporary file, then rename);
    // false, with the file untouched, when serialize refuses the object.
    static bool writeFile(const QVariant& object, const QString& path, Format format = Format::Binary);
};

} // namespace platform
