#include "platform/foundation/storage/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSPath.h"

namespace platform {

DurableFileWriter::DurableFileWriter(std::string path) : path_(std::move(path)) {}

DurableFileWriter::~DurableFileWriter() { discard(); }

bool DurableFileWriter::open() {
    if (fd_ >= 0) return true;
    if (failed_) return false;
    fd_ = ::open((path_ + kDurablePartSuffix).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kAppFileMode);
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    return true;
}

void DurableFileWriter::fail(int posixError) {
    if (!error_) error_ = fileError(posixError, path_, FileAccess::Write);
    failed_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    ::unlink((path_ + kDurablePartSuffix).c_str());
}

bool DurableFileWriter::append(const void* bytes, std::size_t length) {
    if (!open()) return false;
    auto p = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t n = ::write(fd_, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
        length_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool DurableFileWriter::finish() {
    if (!open()) return false;
    if (!flushToDisk(fd_, DiskFlush::File, path_)) {
        fail(errno);
        return false;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 || ::rename((path_ + kDurablePartSuffix).c_str(), path_.c_str()) != 0) {
        fail(errno);
        return false;
    }
    failed_ = true;  // done: nothing more goes into it
    // The file is whole under its name, every byte on disk; the folder's entry reaches the disk
    // with this. When it cannot, the name alone may not outlive a power cut until the folder's
    // next flush, but the file is what it should be for every reader and the next run: removing
    // it would throw away what is whole (a reply the server will not send again).
    const std::string folder = NSPath::stringByDeletingLastPathComponent(path_);
    if (!syncFolder(folder)) {
        const int err = errno;
        log::warn("file: {} is whole, but its folder could not be flushed after it: {}", path_, std::strerror(err));
    }
    return true;
}

void DurableFileWriter::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    failed_ = true;
    ::unlink((path_ + kDurablePartSuffix).c_str());
}

bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = flushToDisk(fd, DiskFlush::Folder, folder);
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

}  // namespace platform
