#pragma once
// A file written piece by piece that appears under its name only once it is whole and on disk:
// the pieces go to "<path>.part", and finish() flushes it, renames it to `path` and flushes
// the folder, so that a process ended at any moment leaves either no file at `path` or the
// whole one. The part's name follows the rule of FileIO.h: a part an ended process left is
// swept at the next start, and a caller that reads its folder meanwhile (a journal) may
// remove it sooner.
//
// Not thread-safe: one thread at a time (the load's events come one at a time).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/FileIO.h"

namespace platform {

inline constexpr const char* kDurablePartSuffix = kWritePartSuffix;

class DurableFileWriter {
public:
    explicit DurableFileWriter(std::string path);
    ~DurableFileWriter();  // an unfinished part is removed
    DurableFileWriter(const DurableFileWriter&) = delete;
    DurableFileWriter& operator=(const DurableFileWriter&) = delete;

    // False (with the error) when the part cannot be made or written; every later call fails too.
    bool append(const void* bytes, std::size_t length);
    // Flushes the part, renames it to `path` and flushes the folder. False (with the error) when
    // the part cannot be flushed or renamed: then neither the part nor the file is left. Once
    // renamed the file is whole and stays: a folder that cannot be flushed after it is logged,
    // and finish() is still true. The file is there for every reader
    // and for the next run; only its name may not outlive a power cut until the folder's next
    // flush (which a caller that must survive one makes before it relies on the file).
    bool finish();
    // Drops what was written.
    void discard();

    std::uint64_t length() const { return length_; }
    const NSErrorPtr& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    bool open();
    void fail(int posixError);

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
    std::uint64_t length_ = 0;
    NSErrorPtr error_;
};

// Flushes a folder's entries (a rename or a removal in it) to disk; false (errno set) when it
// cannot.
bool syncFolder(const std::string& folder);

}  // namespace platform
