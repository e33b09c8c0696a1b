// Property lists, binary and XML: whatever parses writes in both formats
// and those bytes parse again.
#include "fuzz/FuzzSupport.h"
#include "platform/core/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::start();
    // The array points at the fuzzer's buffer without copying it, which holds as long as data
    // stays valid, here the whole call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QVariant> object = platform::PropertyList::parse(bytes);
    if (!object)
        return 0;
    for (const auto format : {platform::PropertyList::Format::Binary, platform::PropertyList::Format::Xml}) {
        // A format may refuse an object that parsed; that is accepted, and only bytes really
        // written must parse again.
        const std::optional<QByteArray> written = platform::PropertyList::serialize(*object, format);
        if (written && !platform::PropertyList::parse(*written))
            fuzzsupport::fail("a property list written from one read does not read");
    }
    return 0;
}
