/*
 * Turns a zip archive into checked bytes or files. Opening walks the directory once, filling the
 * entry list and a private record list that share the same indices, then tries the password on the
 * encrypted entries. Extraction looks up an index by name, pulls the raw bytes through minizip,
 * decrypts, inflates and verifies them; unpacking refuses bad names first, extracts all files into
 * memory and writes last. Every read moves the current entry of one shared minizip handle, so
 * calls on the same object must not overlap.
 */
#include "platform/foundation/storage/PasswordZip.h"

#include <unzip.h>
#include <zlib.h>

#include <filesystem>
#include <system_error>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/FileIO.h"

namespace platform {

namespace {

constexpr std::uint32_t kZipUnixHost = 3;
constexpr std::uint32_t kZipTypeMask = 0170000;
constexpr std::uint32_t kZipTypeLink = 0120000;
constexpr std::uint32_t kZipTypeFolder = 0040000;
constexpr std::uint32_t kZipDosFolderAttribute = 0x10;
constexpr std::size_t kZipCipherHeaderBytes = 12;

std::shared_ptr<NSError> zipError(const std::string& what) {
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadCorruptFileError, what);
}

void setZipError(std::shared_ptr<NSError>* out, std::shared_ptr<NSError> error) {
    if (out) *out = std::move(error);
}

// One table step of CRC-32 without the usual inversion before and after, which is why zlib's
// crc32() cannot stand in for it. For example, crcStep(0, 1) is table[1], 0x77073096.
std::uint32_t crcStep(std::uint32_t crc, std::uint8_t byte) {
    static const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xff] ^ (crc >> 8));
}

}  // namespace

// ---- Cipher -------------------------------------------------------------------------------------

ZipCipher::ZipCipher(const std::string& password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
    // Each byte changes the keys that the next one meets, so the order of the bytes matters. The
    // object is good for one pass only: decrypting another entry needs a fresh cipher.
    for (unsigned char c : password) update(c);
}

// Derives the next key byte without advancing the state, so update() must follow each use. With
// the starting keys, 0x7890 | 2 gives 0x7892, and 0x7892 * 0x7893 shifted right by 8 ends in 0xAB.
// The product of two 16-bit values fits in 32 bits.
std::uint8_t ZipCipher::keyStream() const {
    const std::uint32_t temp = (keys_[2] & 0xffffu) | 2u;
    return static_cast<std::uint8_t>(((temp * (temp ^ 1u)) >> 8) & 0xffu);
}

void ZipCipher::update(std::uint8_t plainByte) {
    // The three lines are a chain: the second key uses the new first key, and the third uses the
    // new second key. The multiplication is meant to wrap modulo 2^32.
    keys_[0] = crcStep(keys_[0], plainByte);
    keys_[1] = (keys_[1] + (keys_[0] & 0xffu)) * 134775813u + 1u;
    keys_[2] = crcStep(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

std::uint8_t ZipCipher::decrypt(std::uint8_t cipherByte) {
    // The key byte must be taken before the update. The keys are fed the recovered plain byte, not
    // the cipher byte, which keeps them in step with the side that encrypted.
    const std::uint8_t plain = cipherByte ^ keyStream();
    update(plain);
    return plain;
}

std::uint8_t ZipCipher::encrypt(std::uint8_t plainByte) {
    const std::uint8_t out = plainByte ^ keyStream();
    update(plainByte);
    return out;
}

// ---- Archive ------------------------------------------------------------------------------------

struct PasswordZip::Impl {
    // What reading an entry needs beyond its public ZipEntry; records[i] belongs to entries_[i].
    struct Record {
        unz64_file_pos position{};
        std::uint32_t crc = 0;
        std::uint32_t dosDate = 0;
        std::uint32_t flag = 0;
        std::uint32_t method = 0;
    };

    unzFile file = nullptr;
    std::string path;
    std::string password;
    std::vector<Record> records;

    // Also closes the archive on each early return from open(); the handle is null when unzOpen64
    // failed.
    ~Impl() {
        if (file) unzClose(file);
    }

    // The raw (still encrypted and compressed) bytes of entry i, at most `limit` of them.
    std::optional<std::string> rawBytes(std::size_t i, std::uint64_t limit) {
        unz64_file_pos position = records[i].position;
        // Moves the handle's current entry, so this must not run in the middle of a directory
        // walk.
        if (unzGoToFilePos64(file, &position) != UNZ_OK) return std::nullopt;
        int method = 0, level = 0;
        if (unzOpenCurrentFile2(file, &method, &level, /*raw=*/1) != UNZ_OK) return std::nullopt;
        std::string raw;
        char buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0) {
            raw.append(buffer, static_cast<std::size_t>(n));
            // Reads come in blocks of up to 16384 bytes and may overshoot: a limit of 12 can leave
            // thousands of bytes in `raw`, which the resize below cuts back to 12.
            if (raw.size() >= limit) break;
        }
        // Closed before the read result is judged, so a failed read does not leave the entry open.
        unzCloseCurrentFile(file);
        if (n < 0) return std::nullopt;
        if (raw.size() > limit) raw.resize(limit);
        return raw;
    }

    // The check byte the cipher header ends in: the CRC's high byte, or the time's when the
    // sizes follow the data.
    std::uint8_t checkByte(std::size_t i) const {
        // Flag bit 3 means the CRC was not yet known when the header was written. A CRC of
        // 0x12345678 gives 0x12; with the bit set, a dosDate of 0x5A8B6C20 gives 0x6C, the high
        // byte of its time half.
        const Record& r = records[i];
        return static_cast<std::uint8_t>((r.flag & 0x8u) ? (r.dosDate >> 8) & 0xffu : (r.crc >> 24) & 0xffu);
    }

    // Cheap test on the cipher header alone. It compares one byte, so about one wrong password in
    // 256 matches by chance; the CRC check in extract() settles it.
    bool passwordOpens(std::size_t i) {
        auto head = rawBytes(i, kZipCipherHeaderBytes);
        if (!head || head->size() < kZipCipherHeaderBytes) return false;
        ZipCipher cipher(password);
        std::uint8_t last = 0;
        for (char c : *head) last = cipher.decrypt(static_cast<std::uint8_t>(c));
        return last == checkByte(i);
    }
};

PasswordZip::PasswordZip(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
PasswordZip::~PasswordZip() = default;

std::unique_ptr<PasswordZip> PasswordZip::open(const std::string& path, const std::string& password,
                                               std::shared_ptr<NSError>* error) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->password = password;
    impl->file = unzOpen64(path.c_str());
    if (!impl->file) {
        std::error_code ec;
        // Tells a missing file from one that is no zip. This overload does not throw; a failed
        // lookup counts as missing.
        const bool exists = std::filesystem::exists(path, ec);
        setZipError(error, exists ? zipError("not a zip archive: " + path) : fileError(ENOENT, path, FileAccess::Read));
        return nullptr;
    }
    std::vector<ZipEntry> entries;
    int rc = unzGoToFirstFile(impl->file);
    while (rc == UNZ_OK) {
        // Tested before adding, so 4096 entries pass and the 4097th is refused.
        if (entries.size() >= kZipMaxEntries) {
            setZipError(error, zipError("the archive holds too many entries"));
            return nullptr;
        }
        unz_file_info64 info{};
        char name[1024];
        // A name that fills the buffer is refused rather than cut, so the longest accepted one has
        // 1023 bytes.
        if (unzGetCurrentFileInfo64(impl->file, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            setZipError(error, zipError("an entry of the archive cannot be read"));
            return nullptr;
        }
        Impl::Record record;
        unzGetFilePos64(impl->file, &record.position);
        record.crc = static_cast<std::uint32_t>(info.crc);
        record.dosDate = static_cast<std::uint32_t>(info.dosDate);
        record.flag = static_cast<std::uint32_t>(info.flag);
        record.method = static_cast<std::uint32_t>(info.compression_method);

        ZipEntry entry;
        // Copied by length, not up to a terminator, so a NUL inside the name survives for
        // isSafeEntryName to find.
        entry.name.assign(name, info.size_filename);
        entry.size = info.uncompressed_size;
        entry.compressedSize = info.compressed_size;
        entry.encrypted = (info.flag & 0x1u) != 0;
        const auto unixMode = static_cast<std::uint32_t>(info.external_fa >> 16);
        const bool unixHost = ((info.version >> 8) & 0xffu) == kZipUnixHost;
        // Links are tested first, so one whose name ends in "/" is still a link and unpackTo
        // refuses it. For example, external_fa 0xA1FF0000 gives mode 0120777, whose type bits are
        // 0120000.
        if (unixHost && (unixMode & kZipTypeMask) == kZipTypeLink) {
            entry.kind = ZipEntryKind::Link;
        } else if ((!entry.name.empty() && entry.name.back() == '/') ||
                   (unixHost && (unixMode & kZipTypeMask) == kZipTypeFolder) ||
                   (!unixHost && (info.external_fa & kZipDosFolderAttribute))) {
            entry.kind = ZipEntryKind::Folder;
        }
        impl->records.push_back(record);
        entries.push_back(std::move(entry));
        rc = unzGoToNextFile(impl->file);
    }
    // Only the end-of-list code means the walk saw the whole directory; other codes stopped it
    // early.
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        setZipError(error, zipError("the archive's directory is damaged"));
        return nullptr;
    }
    // Waits until the walk is over because passwordOpens moves the current entry. Entries that are
    // not encrypted are skipped, so an archive without encrypted ones opens with any password.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].encrypted && !impl->passwordOpens(i)) {
            setZipError(error, zipError("the password does not open " + entries[i].name));
            return nullptr;
        }
    }
    // The constructor is private, so make_unique cannot call it.
    auto zip = std::unique_ptr<PasswordZip>(new PasswordZip(std::move(impl)));
    zip->entries_ = std::move(entries);
    return zip;
}

std::optional<NSData> PasswordZip::extract(const std::string& name, std::shared_ptr<NSError>* error) {
    std::size_t index = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // If a name occurs twice, the first entry wins.
        if (entries_[i].name == name) {
            index = i;
            break;
        }
    }
    if (index == entries_.size()) {
        setZipError(error, fileError(ENOENT, name, FileAccess::Read));
        return std::nullopt;
    }
    const ZipEntry& entry = entries_[index];
    const Impl::Record& record = impl_->records[index];
    auto fail = [&](const std::string& why) {
        setZipError(error, zipError(entry.name + ": " + why));
        return std::nullopt;
    };
    if (entry.kind != ZipEntryKind::File) return fail("not a file");
    // Checked before anything is allocated from the declared size; it also keeps the later casts
    // to uInt in range.
    if (entry.size > kZipMaxEntryBytes) return fail("too large");
    if (record.method != 0 && record.method != Z_DEFLATED) return fail("unknown compression");

    // The compressed bytes cannot sensibly exceed the bound either (plus the cipher header).
    auto raw = impl_->rawBytes(index, kZipMaxEntryBytes + kZipCipherHeaderBytes + 1);
    // Data beyond the limit comes back cut, not as nullopt. A stored encrypted entry cut that way
    // leaves 33554433 bytes after its header and fails the size check below.
    if (!raw) return fail("cannot be read");
    std::size_t start = 0;
    if (entry.encrypted) {
        if (raw->size() < kZipCipherHeaderBytes) return fail("damaged");
        ZipCipher cipher(impl_->password);
        std::uint8_t last = 0;
        // Header and data go through one cipher in one pass, since the data's keys depend on the
        // header bytes. The check byte is the one at i = 11.
        for (std::size_t i = 0; i < raw->size(); ++i) {
            const auto plain = cipher.decrypt(static_cast<std::uint8_t>((*raw)[i]));
            (*raw)[i] = static_cast<char>(plain);
            if (i + 1 == kZipCipherHeaderBytes) last = plain;
        }
        if (last != impl_->checkByte(index)) return fail("wrong password");
        start = kZipCipherHeaderBytes;
    }

    std::vector<std::uint8_t> out;
    if (record.method == 0) {
        out.assign(raw->begin() + static_cast<std::ptrdiff_t>(start), raw->end());
    } else {
        z_stream stream{};
        // Negative window bits select raw deflate, as zip entries carry no zlib header or trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return fail("cannot be inflated");
        stream.next_in = reinterpret_cast<Bytef*>(raw->data() + start);
        stream.avail_in = static_cast<uInt>(raw->size() - start);
        // The spare byte gives an empty entry a real output buffer and exposes a wrong declared
        // size. With 5 declared, 6 actual bytes fail the size check, and 7 fill the buffer before
        // the stream can end.
        out.resize(static_cast<std::size_t>(entry.size) + 1);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&stream, Z_FINISH);
        const auto produced = static_cast<std::size_t>(stream.total_out);
        inflateEnd(&stream);
        if (rc != Z_STREAM_END) return fail("damaged");
        out.resize(produced);
    }
    if (out.size() != entry.size) return fail("size mismatch");
    // Runs over the plain, inflated bytes; for an empty entry the result is 0.
    const auto crc = crc32(0L, out.data(), static_cast<uInt>(out.size()));
    if (static_cast<std::uint32_t>(crc) != record.crc) return fail("checksum mismatch");
    return NSData(std::move(out));
}

bool PasswordZip::isSafeEntryName(const std::string& name, const std::string& requiredPrefix) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos || (name.size() > 1 && name[1] == ':')) {
        return false;
    }
    std::size_t begin = 0;
    // Checks one component per turn. The `<=` admits the empty component after a trailing slash:
    // "a/" has a last turn with begin = 2, then begin = 3 ends the loop.
    while (begin <= name.size()) {
        std::size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        if (name.compare(begin, end - begin, "..") == 0 && end - begin == 2) return false;
        begin = end + 1;
    }
    // A plain text match, so a folder prefix should end in "/": "jspatch.bundle" alone would also
    // admit "jspatch.bundle2/main.js".
    return requiredPrefix.empty() || name.compare(0, requiredPrefix.size(), requiredPrefix) == 0;
}

bool PasswordZip::unpackTo(const std::string& folder, const std::string& requiredPrefix,
                           std::shared_ptr<NSError>* error) {
    for (const ZipEntry& entry : entries_) {
        if (entry.kind == ZipEntryKind::Link) {
            setZipError(error, zipError(entry.name + ": links are not unpacked"));
            return false;
        }
        if (!isSafeEntryName(entry.name, requiredPrefix)) {
            setZipError(error, zipError(entry.name + ": a name outside the destination"));
            return false;
        }
    }
    std::uint64_t total = 0;
    // Holds all contents until the write stage, with pointers into entries_, which does not change
    // after open().
    std::vector<std::pair<const ZipEntry*, NSData>> files;
    for (const ZipEntry& entry : entries_) {
        if (entry.kind != ZipEntryKind::File) continue;
        // Adds declared sizes, so the limit stops the run before the entry that crosses it is
        // read; extract() then insists that the real size equals the declared one.
        total += entry.size;
        if (total > kZipMaxTotalBytes) {
            setZipError(error, zipError("the archive unpacks to too many bytes"));
            return false;
        }
        auto bytes = extract(entry.name, error);
        if (!bytes) return false;
        files.emplace_back(&entry, std::move(*bytes));
    }

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(folder);
    createFolders(root.string(), ec);
    if (ec) {
        setZipError(error, fileError(ec.value(), folder, FileAccess::Write));
        return false;
    }
    for (const ZipEntry& entry : entries_) {
        if (entry.kind != ZipEntryKind::Folder) continue;
        createFolders((root / entry.name).string(), ec);
        if (ec) {
            setZipError(error, fileError(ec.value(), (root / entry.name).string(), FileAccess::Write));
            return false;
        }
    }
    for (const auto& [entry, bytes] : files) {
        const fs::path target = root / entry->name;
        // An archive may list a file without listing its folder, so the parent is created here as
        // well.
        createFolders(target.parent_path().string(), ec);
        if (ec || !writeFile(target.string(), bytes, false, error)) {
            // writeFile was handed `error` itself; only a failed folder creation still needs
            // reporting.
            if (ec) setZipError(error, fileError(ec.value(), target.string(), FileAccess::Write));
            return false;
        }
    }
    return true;
}

}  // namespace platform
