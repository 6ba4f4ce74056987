#pragma once
// File reading and writing under the Foundation classes, with errors as NSError values of
// NSCocoaErrorDomain (the POSIX error rides along as NSUnderlyingError).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class NSData;
class NSError;

// NSCocoaErrorDomain codes for files.
enum : long {
    NSFileNoSuchFileError = 4,
    NSFileReadUnknownError = 256,
    NSFileReadNoPermissionError = 257,
    NSFileReadCorruptFileError = 259,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteInvalidFileNameError = 514,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
    NSPropertyListReadCorruptError = 3840,
    NSPropertyListWriteInvalidError = 3852,
};

inline constexpr const char* NSFilePathErrorKey = "NSFilePath";

namespace platform {

// What the app writes is its user's alone: files 0600, folders 0700 (the session token and
// the user's messages live in them).
inline constexpr unsigned kAppFileMode = 0600;
inline constexpr unsigned kAppFolderMode = 0700;

enum class FileAccess { Read, Write };

// An NSCocoaErrorDomain error for a failed POSIX call on `path`.
std::shared_ptr<NSError> fileError(int posixError, const std::string& path, FileAccess access);

std::optional<NSData> readFile(const std::string& path, std::shared_ptr<NSError>* error = nullptr);

// Writing a file safely: a file is never written in place where a reader (or the next run)
// may find half of it. It is written beside its target, under the target's name followed by
// kWritePartSuffix, and renamed to it once whole; a rename within a folder replaces the old
// file at once. A writer that may meet another of the same target takes a name of its own,
// "<name>.part-XXXXXX" (the atomic writes here); the streamed writer, one per target, uses
// "<name>.part". What each has on disk when it returns:
// - writeFile(…, atomically): the file flushed before the rename; the folder is not flushed,
//   so a power cut may still leave the old file (whole).
// - writeFileFlushingLater: neither yet; a background thread flushes the file and its folder.
// - DurableFileWriter (DurableFile.h), for a file written piece by piece as it arrives (a
//   download too long to hold in memory): the file flushed and renamed, or a failure; the
//   folder flushed after it, or (a disk error) the whole file kept and the failure logged.
// A part older than the process is what a killed write left: removeStaleTemporaryFiles sweeps
// them (the sandbox does at start).
inline constexpr const char* kWritePartSuffix = ".part";

// Atomic: a part beside `path` is written, flushed to disk and renamed over `path`; on any
// failure the part is removed and `path` is untouched. `mode` is the file's permission bits.
bool writeFile(const std::string& path, const void* bytes, std::size_t length, bool atomically,
               std::shared_ptr<NSError>* error = nullptr, unsigned mode = kAppFileMode);
bool writeFile(const std::string& path, const NSData& data, bool atomically,
               std::shared_ptr<NSError>* error = nullptr, unsigned mode = kAppFileMode);

// As an atomic writeFile, but the flush to disk is left to a background thread: when it
// returns, the new contents are the file's for every reader and outlive the app (the kernel
// holds them); they reach the disk a moment later. For the small records a phone hands to a
// system service (defaults, keychain, device identifiers), which are written on the main
// thread and must not wait for the disk there.
bool writeFileFlushingLater(const std::string& path, const NSData& data, std::shared_ptr<NSError>* error = nullptr,
                            unsigned mode = kAppFileMode);
bool writeFileFlushingLater(const std::string& path, const void* bytes, std::size_t length,
                            std::shared_ptr<NSError>* error = nullptr, unsigned mode = kAppFileMode);
// Waits until the flushes queued so far are done; returns how many were done since the start.
std::size_t waitForQueuedFlushes();

// Flushes everything written to the file system that holds `path` (syncfs): one call for many
// files written at once, where a flush of each would cost one each. False when it cannot.
bool syncFileSystem(const std::string& path);

// Creates the folder and every missing folder above it, each kAppFolderMode whatever the
// umask (folders that exist are left as they are). True when the folder exists afterwards;
// else `error` tells why.
bool createFolders(const std::string& path, std::error_code& error);

// Moves a file that cannot be read as what it should hold to "<path>.corrupt" (replacing an
// older one there), so that the next write starts afresh without losing it. Files that belong
// to it ("<path><suffix>", e.g. a database's "-wal") go along as "<path>.corrupt<suffix>"; an
// older set's companion this set has not is removed, so the set aside stays one set. Logs what
// it did, once, under `what` (the store's name) with `why` when given; false when the file
// could not be moved.
bool setAsideDamagedFile(const std::string& path, std::string_view what,
                         const std::vector<std::string>& companionSuffixes = {}, std::string_view why = {});

// Whether a file name is a write's part ("<name>.part", "<name>.part-XXXXXX", or an earlier
// version's ".<name>.tmp-XXXXXX").
bool isWritePartName(std::string_view name);
// Removes the parts that writes of an earlier run left behind when it was killed mid-write:
// those under `folder` last changed before this process started. Returns how many went.
std::size_t removeStaleTemporaryFiles(const std::string& folder);

// Test hook: while set, the rename step of atomic writes fails as a full disk would.
void setAtomicRenameFailsForTesting(bool fails);

// A flush to disk: a file's data, or a folder's entries (a rename or a removal in it).
enum class DiskFlush { File, Folder };
// fsync(fd) of `path` (EINTR retried); false with errno set when the disk refused it. Every
// flush of this layer (atomic writes, their later flushes, durable files) goes through here.
bool flushToDisk(int fd, DiskFlush kind, const std::string& path);
// Test hook, asked before each flushToDisk on the flushing thread: false makes that flush fail
// with EIO, as a failing disk would; it may also count them. nullptr: none.
using DiskFlushHook = std::function<bool(DiskFlush kind, const std::string& path)>;
void setDiskFlushHookForTesting(DiskFlushHook hook);

}  // namespace platform
