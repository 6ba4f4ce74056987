#pragma once
// Appends log lines to a file, rolling it over at a size limit (path, path.1 ... path.N).

#include <cstddef>
#include <memory>
#include <string>

#include "platform/foundation/logging/Logger.h"

namespace platform::log {

class FileLogger : public Logger {
public:
    // nullptr when the file cannot be opened (the folder is made when missing).
    static std::shared_ptr<FileLogger> loggerWithPath(const std::string& path,
                                                      std::size_t maximumFileSize = 5 * 1024 * 1024,
                                                      std::size_t maximumNumberOfFiles = 3);
    const std::string& path() const { return path_; }

    explicit FileLogger(std::shared_ptr<spdlog::sinks::sink> sink, std::string path)
        : Logger(std::move(sink)), path_(std::move(path)) {}

private:
    std::string path_;
};

}  // namespace platform::log
