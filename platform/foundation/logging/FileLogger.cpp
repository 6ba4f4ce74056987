/*
 * Builds a file logger around spdlog's rotating sink, turning an empty path or a failure to open
 * into nullptr.
 */
#include "platform/foundation/logging/FileLogger.h"

#include <spdlog/sinks/rotating_file_sink.h>

#include <sys/stat.h>

#include <algorithm>
#include <exception>

namespace platform::log {

std::shared_ptr<FileLogger> FileLogger::loggerWithPath(const std::string& path, std::size_t maximumFileSize,
                                                       std::size_t maximumNumberOfFiles) {
    if (path.empty()) return nullptr;
    try {
        // The limits are forced into range: a size of 0 becomes 1024 bytes, a count of 0 becomes 1
        // and 500 becomes 100. Constructing the sink creates the file, so chmod has to follow.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            path, std::max<std::size_t>(maximumFileSize, 1024), std::clamp<std::size_t>(maximumNumberOfFiles, 1, 100));
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);  // logs are the user's alone, as every file the app writes
        return std::make_shared<FileLogger>(std::move(sink), path);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace platform::log
