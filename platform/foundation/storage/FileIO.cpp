/*
 * Reads and writes whole files through POSIX calls and turns errno values into NSError objects. An
 * atomic write goes to a uniquely named part beside the target and is renamed over it; its data is
 * either flushed before the rename or left to one background thread, which flushes the file and
 * then its folder. The sweep of stale parts knows them by name and age, so a change to how parts
 * are named has to be matched in isWritePartName. File and folder flushes go through flushToDisk,
 * where a test hook can make them fail, while syncFileSystem calls syncfs directly.
 */
#include "platform/foundation/storage/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fcntl.h>
#include "platform/foundation/logging/Log.h"
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/values/NSData.h"

namespace {

std::atomic<bool> renameFails{false};
std::mutex flushHookMutex;
// Guarded by flushHookMutex. Shared ownership lets flushToDisk copy the pointer and run the hook
// after unlocking, even if another thread replaces it meanwhile.
std::shared_ptr<const platform::DiskFlushHook> flushHook;
// When this process started, as the file system's clock tells it.
const auto kFileIOProcessStart = std::filesystem::file_time_type::clock::now();

std::string describe(int err, const std::string& path, platform::FileAccess access) {
    std::string name = NSPath::lastPathComponent(path);
    bool reading = access == platform::FileAccess::Read;
    switch (err) {
        case ENOENT: return "The file \u201c" + name + "\u201d couldn\u2019t be " + (reading ? "opened" : "saved") +
                            " because there is no such file.";
        case EACCES:
        case EPERM: return "You don\u2019t have permission to " + std::string(reading ? "open" : "save") +
                           " the file \u201c" + name + "\u201d.";
        case EEXIST: return "The file \u201c" + name + "\u201d already exists.";
        case ENOSPC: return "The file \u201c" + name + "\u201d couldn\u2019t be saved because there isn\u2019t enough space.";
        default: return "The file \u201c" + name + "\u201d couldn\u2019t be " + (reading ? "opened" : "saved") + ": " +
                        std::strerror(err) + ".";
    }
}

// Several errno values fold into one Cocoa code; fileError keeps the exact one as the underlying
// error. The cases that do not look at `reading` give a write code for either access.
long cocoaCode(int err, platform::FileAccess access) {
    bool reading = access == platform::FileAccess::Read;
    switch (err) {
        case ENOENT:
        case ENOTDIR: return reading ? NSFileReadNoSuchFileError : NSFileNoSuchFileError;
        case EACCES:
        case EPERM:
        case EROFS: return reading ? NSFileReadNoPermissionError : NSFileWriteNoPermissionError;
        case EEXIST:
        case ENOTEMPTY: return NSFileWriteFileExistsError;
        case ENOSPC:
        case EDQUOT: return NSFileWriteOutOfSpaceError;
        case ENAMETOOLONG: return NSFileWriteInvalidFileNameError;
        default: return reading ? NSFileReadUnknownError : NSFileWriteUnknownError;
    }
}

void setFileError(std::shared_ptr<NSError>* out, int err, const std::string& path, platform::FileAccess access) {
    if (out) *out = platform::fileError(err, path, access);
}

// Leaves errno from the failing write for the caller. A short write is not a failure: if 4 of 10
// bytes are taken, the next round starts at the fifth with 6 left.
bool writeAll(int fd, const void* bytes, std::size_t length) {
    auto p = static_cast<const char*>(bytes);
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a temporary file beside `path` (so the rename stays on one file system) and renames
// it over `path`; on any failure the temporary file goes and `path` is untouched. With
// `flush`, the data is on disk before the rename; without, the rename of a replaced file is
// still ordered after its data by ext4's default mount (auto_da_alloc), and the caller
// flushes later.
bool replaceAtomically(const std::string& path, const void* bytes, std::size_t length, unsigned mode, bool flush,
                       std::shared_ptr<NSError>* error) {
    std::string folder = NSPath::stringByDeletingLastPathComponent(path);
    std::string temp = (folder.empty() ? std::string(".") : folder) + "/" + NSPath::lastPathComponent(path) +
                       platform::kWritePartSuffix + "-XXXXXX";
    // mkostemp overwrites the six X's inside `temp`, so from here on the string holds the real
    // name that the rename and the unlink need.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setFileError(error, errno, path, platform::FileAccess::Write);
        return false;
    }
    // The chain stops at the first failure, so errno belongs to the step that failed. fchmod is
    // needed because mkostemp creates the file with mode 0600; unlike a mode given to open, it is
    // not cut by the umask.
    bool ok = writeAll(fd, bytes, length) && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && (!flush || platform::flushToDisk(fd, platform::DiskFlush::File, path));
    // Saved before close, which may change errno. The value means something only when `ok` is
    // false.
    int err = errno;
    // A failing close counts as a failed write, but does not hide an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        // The simulated failure skips the rename and then takes the same cleanup path as a real
        // one; callers see it as an out-of-space error.
        if (renameFails.load()) {
            ok = false;
            err = ENOSPC;
        } else if (::rename(temp.c_str(), path.c_str()) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        platform::log::warn("file: atomic write of {} failed: {}", path, std::strerror(err));
        setFileError(error, err, path, platform::FileAccess::Write);
    }
    return ok;
}

// One thread, started on first use and kept for the process, flushes the files written by
// writeFileFlushingLater (and their folders, for the renames) in the order they were written.
class Flusher {
public:
    static Flusher& shared() {
        static auto* flusher = new Flusher;  // never destroyed: the thread may outlive main()
        return *flusher;
    }

    // The thread starts with the first path, under the lock, so two first callers cannot start
    // two. A path queued twice is flushed and counted twice.
    void queue(std::string path) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(path));
        ++queued_;
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        wake_.notify_all();
    }

    std::size_t waitForQueued() {
        std::unique_lock lock(mutex_);
        // The target is fixed at the time of the call, so writes queued later do not prolong the
        // wait. With 5 queued and 3 flushed it waits for 5, even if a sixth arrives. The result is
        // the running total for the process and may already be past the target; with nothing ever
        // queued it is 0 at once.
        const std::size_t target = queued_;
        done_.wait(lock, [&] { return flushed_ >= target; });
        return flushed_;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !pending_.empty(); });
            std::string path = std::move(pending_.front());
            pending_.pop_front();
            // The lock is released during the disk work so that queue() does not wait for an
            // fsync.
            lock.unlock();
            // The file goes first, then the folder whose entry the rename changed.
            syncPath(path, O_RDONLY);
            syncPath(NSPath::stringByDeletingLastPathComponent(path), O_RDONLY | O_DIRECTORY);
            lock.lock();
            // Counts finished attempts, also when the file was gone or its flush failed; otherwise
            // waitForQueued would wait forever.
            ++flushed_;
            done_.notify_all();
        }
    }

    static void syncPath(const std::string& path, int flags) {
        // A file removed or replaced meanwhile needs nothing more from this flush.
        int fd = ::open(path.empty() ? "." : path.c_str(), flags | O_CLOEXEC);
        if (fd < 0) return;
        platform::flushToDisk(fd, flags & O_DIRECTORY ? platform::DiskFlush::Folder : platform::DiskFlush::File, path);
        ::close(fd);
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::string> pending_;
    // Both only grow, under mutex_. An empty pending_ does not mean the work is done, since a path
    // is popped before it is flushed; comparing these two does.
    std::size_t queued_ = 0, flushed_ = 0;
    bool started_ = false;
};

}  // namespace

namespace platform {

std::shared_ptr<NSError> fileError(int posixError, const std::string& path, FileAccess access) {
    auto underlying = NSError::errorWithDomain(NSPOSIXErrorDomain, posixError);
    return NSError::errorWithDomain(NSCocoaErrorDomain, cocoaCode(posixError, access),
                                    ValueDictionary{{NSLocalizedDescriptionKey, describe(posixError, path, access)},
                                                    {NSFilePathErrorKey, path},
                                                    {NSUnderlyingErrorKey, Value(underlying)}});
}

std::optional<NSData> readFile(const std::string& path, std::shared_ptr<NSError>* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setFileError(error, errno, path, FileAccess::Read);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A folder can be opened read-only, so it has to be refused here. If fstat itself failed,
        // `st` is still zeroed, S_ISDIR is false and errno is taken.
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        setFileError(error, err, path, FileAccess::Read);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    // The size is only a hint for the reservation. The loop reads to end of file, so a file that
    // grows meanwhile, or reports size 0 yet has content, is still read to its end.
    if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            setFileError(error, err, path, FileAccess::Read);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return NSData(std::move(bytes));
}

bool writeFile(const std::string& path, const void* bytes, std::size_t length, bool atomically,
               std::shared_ptr<NSError>* error, unsigned mode) {
    if (!atomically) {
        // The target is truncated before anything is written, so a failure can leave it empty or
        // partly written. Nothing is flushed, and `mode` matters only when the file is created,
        // less the umask's bits.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) {
            setFileError(error, errno, path, FileAccess::Write);
            return false;
        }
        bool ok = writeAll(fd, bytes, length);
        int err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (!ok) setFileError(error, err, path, FileAccess::Write);
        return ok;
    }

    return replaceAtomically(path, bytes, length, mode, true, error);
}

bool writeFile(const std::string& path, const NSData& data, bool atomically, std::shared_ptr<NSError>* error,
               unsigned mode) {
    return writeFile(path, data.bytes(), data.length(), atomically, error, mode);
}

bool writeFileFlushingLater(const std::string& path, const void* bytes, std::size_t length,
                            std::shared_ptr<NSError>* error, unsigned mode) {
    if (!replaceAtomically(path, bytes, length, mode, false, error)) return false;
    // Queued only after the rename, so that the thread opens the new file under this name. On
    // return readers see the new content, but it may not be on disk yet; waitForQueuedFlushes
    // waits for that.
    Flusher::shared().queue(path);
    return true;
}

bool writeFileFlushingLater(const std::string& path, const NSData& data, std::shared_ptr<NSError>* error,
                            unsigned mode) {
    return writeFileFlushingLater(path, data.bytes(), data.length(), error, mode);
}

std::size_t waitForQueuedFlushes() { return Flusher::shared().waitForQueued(); }

// Flushes the whole file system that holds `path`, not just that file.
bool syncFileSystem(const std::string& path) {
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool createFolders(const std::string& path, std::error_code& error) {
    namespace fs = std::filesystem;
    error.clear();
    fs::path target = fs::path(path).lexically_normal();
    if (!target.has_filename() && target.has_parent_path()) target = target.parent_path();  // "a/b/"
    // The missing levels, deepest first.
    std::vector<fs::path> missing;
    // Climbs until a level exists. For "/x/y/z" with only "/x" there, `missing` is z, y, and the
    // reverse loop below makes y, then z. A relative path ends at the empty parent, and the root,
    // being its own parent, at the break.
    for (fs::path level = target; !level.empty(); level = level.parent_path()) {
        std::error_code ignored;
        if (fs::exists(level, ignored)) break;
        missing.push_back(level);
        if (level == level.parent_path()) break;
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        // EEXIST is accepted because another thread or process may make the same level after the
        // check above.
        if (::mkdir(level->c_str(), kAppFolderMode) != 0 && errno != EEXIST) {
            error.assign(errno, std::generic_category());
            return false;
        }
        ::chmod(level->c_str(), kAppFolderMode);  // the umask may have taken bits away
    }
    std::error_code ec;
    // An existing plain file at the target also ends the climb with nothing to create; this check
    // turns that into an error.
    if (!fs::is_directory(target, ec)) {
        error = ec ? ec : std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

bool setAsideDamagedFile(const std::string& path, std::string_view what,
                         const std::vector<std::string>& companionSuffixes, std::string_view why) {
    const std::string aside = path + ".corrupt";
    const std::string reason = why.empty() ? std::string("unreadable") : "damaged (" + std::string(why) + ")";
    // The main file moves first, so when it cannot be moved its companions stay beside it
    // untouched. rename replaces an earlier ".corrupt" file.
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        platform::log::error("{}: {} is {} and cannot be moved aside: {}", what, path, reason, std::strerror(errno));
        return false;
    }
    for (const std::string& suffix : companionSuffixes) {
        const std::string companion = path + suffix, companionAside = aside + suffix;
        // A companion left beside a fresh file would be read as the fresh file's own.
        if (::rename(companion.c_str(), companionAside.c_str()) != 0) {
            // ENOENT means there was no such companion. Either way, one left by an earlier set is
            // removed next, since it does not belong to the file just moved.
            if (errno != ENOENT) ::unlink(companion.c_str());
            ::unlink(companionAside.c_str());
        }
    }
    platform::log::warn("{}: {} is {}; moved aside to {}", what, path, reason, aside);
    return true;
}

bool isWritePartName(std::string_view name) {
    // The length of the target's name before `marker` and mkstemp's six characters; 0 when the
    // name does not end so.
    const auto beforeUnique = [name](std::string_view marker) -> std::size_t {
        // Something must stand before the marker, and this check also keeps the offsets below
        // within the name. With ".part-", "a.part-Ab12Cd" has 13 characters and gives 13 - 6 - 6 =
        // 1, while ".part-Ab12Cd" has 12 and gives 0.
        if (name.size() <= marker.size() + 6) return 0;
        const std::size_t at = name.size() - 6 - marker.size();
        const bool unique = std::all_of(name.end() - 6, name.end(),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        return unique && name.substr(at, marker.size()) == marker ? at : 0;
    };
    const std::string_view part = kWritePartSuffix;
    if (name.size() > part.size() && name.ends_with(part)) return true;  // "<name>.part"
    if (beforeUnique(std::string(part) + "-") > 0) return true;            // "<name>.part-XXXXXX"
    // An earlier version's atomic writes: ".<name>.tmp-XXXXXX".
    return name.starts_with('.') && beforeUnique(".tmp-") > 1;
}

std::size_t removeStaleTemporaryFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::size_t removed = 0;
    if (folder.empty() || !fs::is_directory(folder, ec)) return 0;
    // The iterator's increment sets `ec` afresh, so an error from checking or removing one entry
    // does not end the walk; an error in the walk itself does.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !isWritePartName(it->path().filename().string())) continue;
        // Age decides because a part of this run may still be in use. A file whose time cannot be
        // read is kept.
        if (it->last_write_time(ec) >= kFileIOProcessStart || ec) continue;  // a write of this run
        if (fs::remove(it->path(), ec)) ++removed;
    }
    if (removed) platform::log::info("file: removed {} temporary file(s) an interrupted write left", removed);
    return removed;
}

bool flushToDisk(int fd, DiskFlush kind, const std::string& path) {
    std::shared_ptr<const DiskFlushHook> hook;
    {
        std::lock_guard lock(flushHookMutex);
        hook = flushHook;
    }
    // Called without the lock, so a hook may itself set another hook. Returning false stands for a
    // failed flush, and errno is set because callers report it.
    if (hook && *hook && !(*hook)(kind, path)) {
        errno = EIO;
        return false;
    }
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void setDiskFlushHookForTesting(DiskFlushHook hook) {
    std::lock_guard lock(flushHookMutex);
    // An empty function is stored as null, which removes the hook.
    flushHook = hook ? std::make_shared<const DiskFlushHook>(std::move(hook)) : nullptr;
}

void setAtomicRenameFailsForTesting(bool fails) {
    renameFails.store(fails);
}

}  // namespace platform

// These two pass no error pointer, so the caller learns only that the call failed, not why.
std::optional<NSData> NSData::dataWithContentsOfFile(const std::string& path) {
    return platform::readFile(path);
}

bool NSData::writeToFile(const std::string& path, bool atomically) const {
    return platform::writeFile(path, *this, atomically);
}
