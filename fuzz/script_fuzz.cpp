// Arbitrary text as a headless script (kelo --headless --script): read, and its hook steps
// checked against the registered commands. Running the steps needs a screen; reading them is
// what outside text reaches.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/logging/Log.h"
#include "platform/host/ScriptRunner.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = platform::parseScript(text, "fuzz.kelo");
    if (parsed.script.has_value() == !parsed.error.empty()) std::abort();  // exactly one of them
    if (parsed.script) (void)platform::checkScriptHooks(*parsed.script);
    return 0;
}
