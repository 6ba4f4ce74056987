#pragma once
// A C stream that writes into memory, for code that writes to a FILE* (console loggers).

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelotest {

struct MemoryStream {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);

    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    ~MemoryStream() {
        if (file) std::fclose(file);
        std::free(buffer);
    }
    // What was written so far.
    std::string text() {
        std::fflush(file);
        return std::string(buffer, size);
    }
};

}  // namespace kelotest
