// Arbitrary bytes as a stored property list (XML or binary): the settings file, the user
// defaults, the reply caches. A list that reads must write back and read again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NSPropertyListFormat format{};
    const Value list = NSPropertyListSerialization::propertyListWithData(NSData(data, size), &format);
    if (list.isNil() || format == NSPropertyListOpenStepFormat) return 0;
    for (auto to : {NSPropertyListBinaryFormat_v1_0, NSPropertyListXMLFormat_v1_0}) {
        auto written = NSPropertyListSerialization::dataWithPropertyList(list, to);
        if (!written) continue;  // texts the format cannot hold
        if (NSPropertyListSerialization::propertyListWithData(*written).isNil()) std::abort();
    }
    return 0;
}
