#pragma once
#include <QByteArray>
#include <QVariant>
#include <optional>

namespace platform {

// Reads a binary property list ("bplist00") into the objects PropertyList
// describes, without recursion. Every offset, length and reference is
// checked against the bytes; a container that holds itself, nesting past
// the depth limit, a list that expands to too many objects, a key that is
// not a string and a number or date that has no exact value all give
// nullopt.
class BinaryPropertyListReader {
public:
    static constexpr int kMaxDepth = 512;
    // Objects a list may expand to, shared references counted each time.
    static constexpr quint64 kMaxExpandedObjects = quint64(1) << 20;

    static std::optional<QVariant> read(const QByteArray& bytes);
};

} // namespace platform
