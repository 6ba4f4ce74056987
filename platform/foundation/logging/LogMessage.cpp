/*
 * Gives levels their printable names and reduces a source path to a bare file name.
 */
#include "platform/foundation/logging/LogMessage.h"

namespace platform::log {

const char* levelName(Level level) {
    switch (level) {
        case Level::Error: return "error";
        case Level::Warn: return "warn";
        case Level::Info: return "info";
        case Level::Debug: return "debug";
        case Level::Verbose: return "verbose";
    }
    return "info";
}

std::string LogMessage::fileName() const {
    std::string name = file;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    // Only the last extension goes, so a.b.cpp becomes a.b; a dot in first place is kept, since
    // .profile would otherwise become empty.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace platform::log
