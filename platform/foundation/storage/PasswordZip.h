#pragma once
// Reading zip archives whose entries may be protected with the traditional PKWARE password
// cipher (the one every unzip tool reads): the entry list, one entry's bytes, and unpacking
// into a folder.
//
// minizip reads the archive's directory and each entry's raw bytes; decryption, inflating and
// the CRC check are done here (the system's minizip is built without its cipher). An entry is
// only handed out whole and checked: a wrong password, a damaged entry or a CRC mismatch is
// an error, never partial bytes.
//
// Unpacking checks every entry before it writes anything: names that are absolute, hold a
// ".." component or a backslash, links, and (when a prefix is given) entries outside the
// prefix are refused; then every entry is read and checked; only then are the files written.
// Sizes are bounded (kZipMaxEntryBytes, kZipMaxTotalBytes, kZipMaxEntries) so a small archive
// cannot fill the disk. Errors are NSCocoaErrorDomain file errors (NSFileReadCorruptFileError
// for a refused or damaged archive) with a description saying which entry and why.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/NSData.h"

class NSError;

namespace platform {

inline constexpr std::uint64_t kZipMaxEntryBytes = 32ull << 20;
inline constexpr std::uint64_t kZipMaxTotalBytes = 64ull << 20;
inline constexpr std::size_t kZipMaxEntries = 4096;

enum class ZipEntryKind { File, Folder, Link };

struct ZipEntry {
    std::string name;            // as stored ("jspatch.bundle/main.js", folders end in "/")
    std::uint64_t size = 0;      // uncompressed
    std::uint64_t compressedSize = 0;
    ZipEntryKind kind = ZipEntryKind::File;
    bool encrypted = false;
};

// The traditional PKWARE stream cipher (three keys updated by each plain byte).
class ZipCipher {
public:
    explicit ZipCipher(const std::string& password);
    std::uint8_t decrypt(std::uint8_t cipherByte);
    std::uint8_t encrypt(std::uint8_t plainByte);

private:
    std::uint8_t keyStream() const;
    void update(std::uint8_t plainByte);
    std::uint32_t keys_[3];
};

class PasswordZip {
public:
    // Opens the archive at `path` and reads its directory. nullptr (with the error) when the
    // file is missing or no zip, or when the password does not open its encrypted entries.
    static std::unique_ptr<PasswordZip> open(const std::string& path, const std::string& password,
                                             std::shared_ptr<NSError>* error = nullptr);
    ~PasswordZip();
    PasswordZip(const PasswordZip&) = delete;
    PasswordZip& operator=(const PasswordZip&) = delete;

    const std::vector<ZipEntry>& entries() const { return entries_; }
    // One entry's content (a file entry), decrypted, inflated and checked.
    std::optional<NSData> extract(const std::string& name, std::shared_ptr<NSError>* error = nullptr);

    // Whether an entry name may be written under a folder (not absolute, no "..", no "\",
    // no empty name) and lies under `requiredPrefix` (any when empty). Links never may.
    static bool isSafeEntryName(const std::string& name, const std::string& requiredPrefix);

    // Writes every entry under `folder` (created when missing), after all were checked (see
    // the top). False with the error when something was refused; nothing is written then.
    bool unpackTo(const std::string& folder, const std::string& requiredPrefix,
                  std::shared_ptr<NSError>* error = nullptr);

private:
    struct Impl;
    explicit PasswordZip(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::vector<ZipEntry> entries_;
};

}  // namespace platform
