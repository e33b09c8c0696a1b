#pragma once
#include <QByteArray>
#include <QVariant>
#include <optional>

namespace platform {

// Reads an XML property list into the objects PropertyList describes,
// without recursion. Malformed XML, entity declarations, nesting past the
// depth limit, a key without a value and a number, date or data text that
// has no exact value all give nullopt.
class XmlPropertyListReader {
public:
    static constexpr int kMaxDepth = 512;

    static std::optional<QVariant> read(const QByteArray& bytes);
};

} // namespace platform
