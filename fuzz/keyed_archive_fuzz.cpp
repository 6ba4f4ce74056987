// Arbitrary bytes as a keyed archive (the common configuration, the file cache, the request
// cache rows). Whatever unarchives must archive again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Value root = NSKeyedUnarchiver::unarchiveObjectWithData(NSData(data, size));
    if (root.isNil()) return 0;
    const NSData again = NSKeyedArchiver::archivedDataWithRootObject(root);
    if (!again.empty() && NSKeyedUnarchiver::unarchiveObjectWithData(again).isNil()) std::abort();
    return 0;
}
