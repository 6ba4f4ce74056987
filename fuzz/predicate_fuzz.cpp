// Arbitrary text as a predicate format, with a few arguments bound: parsed, evaluated against
// a sample record, compiled to SQL and written back as text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/text/NSPredicate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view format(reinterpret_cast<const char*>(data), size);
    const ValueArray arguments{Value("robot"), Value(42), Value(3.5), Value("name")};
    auto predicate = NSPredicate::predicateWithFormatArgumentArray(format, arguments);
    if (!predicate) return 0;
    const Value record(ValueDictionary{{"name", "张三"},
                                       {"age", 42},
                                       {"tags", ValueArray{"a", "b"}},
                                       {"profile", ValueDictionary{{"city", "北京"}}},
                                       {"time", "1453795200000"}});
    (void)predicate->evaluateWithObject(record);
    (void)predicate->evaluateWithObject(Value("SELF text"));
    (void)predicate->sqlWhere();
    (void)predicate->predicateFormat();
    (void)predicate->referencedKeyPaths();
    return 0;
}
