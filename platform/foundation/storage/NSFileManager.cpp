/*
 * Carries out file and folder operations with POSIX calls and std::filesystem, turning failures
 * into a false or empty result plus an NSError where the caller passed a place for one. The
 * methods keep no state, so each call stands alone and looks at the disk afresh. Moving falls back
 * on copying when source and destination lie on different file systems, and creating a file hands
 * its attributes to the same setter callers use. Symbolic links are followed by some operations
 * and treated as items of their own by others.
 */
#include "platform/foundation/storage/NSFileManager.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include "platform/foundation/logging/Log.h"
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSPath.h"

namespace fs = std::filesystem;
using platform::FileAccess;

namespace {

// Always returns false, so a caller can report the error and give up in one statement.
bool fail(NSFileManager::ErrorOut out, int err, const std::string& path, FileAccess access) {
    if (out) *out = platform::fileError(err, path, access);
    return false;
}

// An error code of value 0 is reported as EIO, so that a failure never carries the number that
// means success.
bool fail(NSFileManager::ErrorOut out, const std::error_code& ec, const std::string& path, FileAccess access) {
    return fail(out, ec.value() ? ec.value() : EIO, path, access);
}

// lstat does not follow links, so a link whose target is gone still counts as existing here and
// can be removed or moved. fileExistsAtPath follows links and says false for the same path.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The mask keeps the nine permission bits and the setuid, setgid and sticky bits; a value that is
// not a number gives the fallback.
mode_t permissionsFrom(const ValueDictionary& attributes, mode_t fallback) {
    const Value& p = attributes[NSFilePosixPermissions];
    return p.isNumber() ? static_cast<mode_t>(p.integerValue() & 07777) : fallback;
}

}  // namespace

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
    // Stateless, so one shared instance serves every thread and needs no reset between tests.
    static const auto manager = std::make_shared<NSFileManager>();
    return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
    return fileExistsAtPath(path, nullptr);
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    struct stat st {};
    bool found = !path.empty() && ::stat(path.c_str(), &st) == 0;
    // Written on failure too, so the caller's flag never keeps an old value. A link to a folder
    // counts as a folder, since stat follows it.
    if (isDirectory) *isDirectory = found && S_ISDIR(st.st_mode);
    return found;
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const {
    return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          const ValueDictionary& attributes, ErrorOut error) const {
    if (path.empty()) return fail(error, ENOENT, path, FileAccess::Write);
    mode_t mode = permissionsFrom(attributes, platform::kAppFolderMode);
    if (!withIntermediateDirectories) {
        // A folder already there fails here with EEXIST. The umask may still take bits away from
        // `mode`.
        if (::mkdir(path.c_str(), mode) != 0) return fail(error, errno, path, FileAccess::Write);
        return true;
    }
    // Each missing level is made in turn so that a file in the way is reported, not skipped.
    std::string sofar;
    // For "a/b/c" this tries "a", then "a/b", then "a/b/c". Levels that exist keep their
    // permissions, and an error names the full path asked for, not the level that failed.
    for (const auto& part : NSPath::pathComponents(path)) {
        sofar = sofar.empty() ? part : NSPath::stringByAppendingPathComponent(sofar, part);
        struct stat st {};
        if (::stat(sofar.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return fail(error, ENOTDIR, path, FileAccess::Write);
            continue;
        }
        // EEXIST is let through because another thread or process may have made this level since
        // the stat above.
        if (::mkdir(sofar.c_str(), mode) != 0 && errno != EEXIST) return fail(error, errno, path, FileAccess::Write);
    }
    return true;
}

bool NSFileManager::createFileAtPath(const std::string& path, const std::optional<NSData>& contents,
                                     const ValueDictionary& attributes) const {
    static const NSData empty;
    if (!platform::writeFile(path, contents ? *contents : empty, true)) return false;
    // The file is already in place by now, so a false result from this step leaves the new
    // contents on disk.
    if (attributes.contains(NSFilePosixPermissions) || attributes.contains(NSFileModificationDate))
        return setAttributes(attributes, path);
    return true;
}

std::optional<NSData> NSFileManager::contentsAtPath(const std::string& path) const {
    return platform::readFile(path);
}

bool NSFileManager::removeItemAtPath(const std::string& path, ErrorOut error) const {
    // remove_all treats a missing path as success, so absence has to be detected beforehand. For a
    // link, the link itself is removed and not its target.
    if (path.empty() || !exists(path)) return fail(error, ENOENT, path, FileAccess::Write);
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return fail(error, ec, path, FileAccess::Write);
    return true;
}

bool NSFileManager::moveItemAtPath(const std::string& source, const std::string& destination, ErrorOut error) const {
    if (!exists(source)) return fail(error, ENOENT, source, FileAccess::Read);
    // rename would silently replace an existing file, hence the check before it.
    if (exists(destination)) return fail(error, EEXIST, destination, FileAccess::Write);
    if (::rename(source.c_str(), destination.c_str()) == 0) return true;
    // EXDEV alone leads on to the copy; other errors would not be helped by one.
    if (errno != EXDEV) return fail(error, errno, destination, FileAccess::Write);
    // Another file system: copy, then remove the source only once the copy is complete.
    if (!copyItemAtPath(source, destination, error)) return false;
    std::error_code ec;
    fs::remove_all(source, ec);
    // The destination is complete at this point, so the move still counts as done, with a leftover
    // source noted in the log.
    if (ec) platform::log::warn("file: moved {} but could not remove the source: {}", source, ec.message());
    return true;
}

bool NSFileManager::copyItemAtPath(const std::string& source, const std::string& destination, ErrorOut error) const {
    if (!exists(source)) return fail(error, ENOENT, source, FileAccess::Read);
    if (exists(destination)) return fail(error, EEXIST, destination, FileAccess::Write);
    std::error_code ec;
    // Links are copied as links, so a tree's links are not expanded into what they point to.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        // Clears away a partial copy. The destination did not exist at the check above, and a
        // separate error code keeps the original failure for the report.
        fs::remove_all(destination, ignored);
        return fail(error, ec, destination, FileAccess::Write);
    }
    return true;
}

namespace {

// The entries below a folder as paths relative to it, sorted; the iterator type decides
// whether sub-folders are entered.
template <class Iterator>
std::optional<std::vector<std::string>> listFolder(const std::string& given, NSFileManager::ErrorOut error) {
    const std::string path = NSPath::standardized(given);
    std::error_code ec;
    std::vector<std::string> entries;
    // The error-code forms of the constructor and increment keep a failure from throwing. An error
    // midway discards the entries gathered so far instead of returning a partial list.
    for (Iterator it(path, ec); !ec && it != Iterator(); it.increment(ec)) {
        // Below "/a", the entry "/a/b/c" becomes "b/c".
        entries.push_back(it->path().lexically_relative(path).string());
    }
    if (ec) {
        fail(error, ec, path, FileAccess::Read);
        return std::nullopt;
    }
    // Directory iteration has no specified order, so sorting makes the result repeatable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

std::optional<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                                 ErrorOut error) const {
    return listFolder<fs::directory_iterator>(path, error);
}

std::optional<std::vector<std::string>> NSFileManager::subpathsOfDirectoryAtPath(const std::string& path,
                                                                                 ErrorOut error) const {
    // By default this iterator lists a link to a folder without entering it, so a link pointing
    // back up cannot cause an endless walk.
    return listFolder<fs::recursive_directory_iterator>(path, error);
}

std::optional<ValueDictionary> NSFileManager::attributesOfItemAtPath(const std::string& path, ErrorOut error) const {
    struct stat st {};
    // Describes a link itself, not its target. With an empty path lstat is not called and errno
    // means nothing, so ENOENT is given instead.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        fail(error, path.empty() ? ENOENT : errno, path, FileAccess::Read);
        return std::nullopt;
    }
    const char* type = S_ISDIR(st.st_mode)   ? NSFileTypeDirectory
                       : S_ISREG(st.st_mode) ? NSFileTypeRegular
                       : S_ISLNK(st.st_mode) ? NSFileTypeSymbolicLink
                                             : NSFileTypeUnknown;
    // A double holds present-day times in steps of roughly a quarter of a microsecond, so the last
    // digits of the nanoseconds are lost.
    double mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    return ValueDictionary{{NSFileType, type},
                           {NSFileSize, static_cast<std::int64_t>(st.st_size)},
                           {NSFileModificationDate, NSDate::dateWithTimeIntervalSince1970(mtime)},
                           {NSFilePosixPermissions, static_cast<std::int64_t>(st.st_mode & 07777)}};
}

bool NSFileManager::setAttributes(const ValueDictionary& attributes, const std::string& path, ErrorOut error) const {
    // This check accepts a link without a target, but utimensat and chmod below follow links: they
    // change the target, or fail when there is none.
    if (path.empty() || !exists(path)) return fail(error, ENOENT, path, FileAccess::Write);
    if (const NSDate* date = attributes[NSFileModificationDate].date()) {
        double t = date->timeIntervalSince1970();
        // Rounding down keeps the nanoseconds non-negative for dates before 1970: -1.25 becomes -2
        // seconds plus 750000000 ns. The clamp keeps the result within the range utimensat
        // accepts.
        double whole = std::floor(t);
        struct timespec times[2];
        times[0].tv_sec = static_cast<time_t>(whole);
        times[0].tv_nsec = std::clamp(static_cast<long>((t - whole) * 1e9), 0L, 999999999L);
        times[1] = times[0];
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return fail(error, errno, path, FileAccess::Write);
    }
    if (attributes.contains(NSFilePosixPermissions)) {
        // The date is set before this, so a failed chmod leaves the new date in place. 0644
        // applies when the key is present but its value is not a number.
        if (::chmod(path.c_str(), permissionsFrom(attributes, 0644)) != 0)
            return fail(error, errno, path, FileAccess::Write);
    }
    return true;
}

std::string NSFileManager::currentDirectoryPath() const {
    std::error_code ec;
    auto p = fs::current_path(ec);
    // An empty string means the working folder could not be determined, for example because it was
    // deleted.
    return ec ? std::string() : p.string();
}
