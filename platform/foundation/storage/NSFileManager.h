#pragma once
// File-system operations with NSError results. Paths are UTF-8, absolute or relative to the
// working folder. Every member is safe to call from any thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSError;

// Attribute keys (attributesOfItemAtPath / setAttributes).
inline constexpr const char* NSFileModificationDate = "NSFileModificationDate";  // NSDate
inline constexpr const char* NSFileSize = "NSFileSize";                          // integer, bytes
inline constexpr const char* NSFileType = "NSFileType";                          // one of the texts below
inline constexpr const char* NSFilePosixPermissions = "NSFilePosixPermissions";  // integer
inline constexpr const char* NSFileTypeDirectory = "NSFileTypeDirectory";
inline constexpr const char* NSFileTypeRegular = "NSFileTypeRegular";
inline constexpr const char* NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
inline constexpr const char* NSFileTypeUnknown = "NSFileTypeUnknown";

class NSFileManager : public NSObject {
public:
    using ErrorOut = std::shared_ptr<NSError>*;

    static std::shared_ptr<NSFileManager> defaultManager();

    bool fileExistsAtPath(const std::string& path) const;
    bool fileExistsAtPath(const std::string& path, bool* isDirectory) const;
    bool isReadableFileAtPath(const std::string& path) const;

    // Without intermediates the parent must exist. An existing folder is success only with
    // intermediates (as on the phone). Attributes: NSFilePosixPermissions.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                               const ValueDictionary& attributes = {}, ErrorOut error = nullptr) const;
    // Writes the file atomically, replacing one that exists. Nil contents make an empty file.
    bool createFileAtPath(const std::string& path, const std::optional<NSData>& contents,
                          const ValueDictionary& attributes = {}) const;
    std::optional<NSData> contentsAtPath(const std::string& path) const;

    // Removes a file or a whole folder.
    bool removeItemAtPath(const std::string& path, ErrorOut error = nullptr) const;
    // Files and folders; fails when the destination exists. Works across file systems.
    bool moveItemAtPath(const std::string& source, const std::string& destination, ErrorOut error = nullptr) const;
    // Files and folders (recursively); fails when the destination exists.
    bool copyItemAtPath(const std::string& source, const std::string& destination, ErrorOut error = nullptr) const;

    // Names of the entries of a folder, sorted, without "." and "..". Nullopt on error.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path,
                                                                      ErrorOut error = nullptr) const;
    // Relative paths of everything below a folder, sorted.
    std::optional<std::vector<std::string>> subpathsOfDirectoryAtPath(const std::string& path,
                                                                      ErrorOut error = nullptr) const;

    // NSFileModificationDate, NSFileSize, NSFileType, NSFilePosixPermissions.
    std::optional<ValueDictionary> attributesOfItemAtPath(const std::string& path, ErrorOut error = nullptr) const;
    // Sets NSFileModificationDate (the access time follows it) and NSFilePosixPermissions;
    // other keys are ignored.
    bool setAttributes(const ValueDictionary& attributes, const std::string& path, ErrorOut error = nullptr) const;

    std::string currentDirectoryPath() const;
};
