/*
 * Builds zip archives and gzip streams for tests. Each zip entry is checksummed, deflated if
 * asked, then encrypted if it has a password; minizip receives the finished bytes raw and adds
 * only the framing around them.
 */
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include "platform/foundation/storage/PasswordZip.h"

namespace kelotest {

namespace {

std::string zipFixtureDeflate(const std::string& bytes) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and trailer, the form
    // a zip entry holds.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream; a buffer of that size lets one Z_FINISH call take
    // the whole input, and total_out then trims the rest.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Puts the cipher's 12-byte header before the data, so the result is 12 bytes longer than the
// input. One cipher object must encrypt header and data in order, because its keys change with
// each byte.
std::string zipFixtureEncrypt(const std::string& stored, const std::string& password, unsigned long crc) {
    platform::ZipCipher cipher(password);
    std::string out;
    // Fixed filler instead of random bytes keeps the output the same for the same input.
    for (int i = 0; i < 11; ++i) out += static_cast<char>(cipher.encrypt(static_cast<std::uint8_t>(0x5a + 7 * i)));
    // The last header byte is the top byte of the CRC, by which a reader can reject a wrong
    // password: 0x12345678 gives 0x12.
    out += static_cast<char>(cipher.encrypt(static_cast<std::uint8_t>((crc >> 24) & 0xff)));
    for (unsigned char c : stored) out += static_cast<char>(cipher.encrypt(c));
    return out;
}

}  // namespace

bool writeZipFixture(const std::string& path, const std::vector<ZipFixtureEntry>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        ADD_FAILURE() << "cannot create " << path;
        return false;
    }
    bool ok = true;
    for (const ZipFixtureEntry& entry : entries) {
        // Taken over the plain content, before deflating and encrypting, as the zip format
        // requires.
        const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()));
        // Folders and links are stored as they are, even though deflate defaults to true.
        const bool deflated = entry.deflate && entry.kind == ZipFixtureEntry::Kind::File;
        std::string stored = deflated ? zipFixtureDeflate(entry.content) : entry.content;
        if (!entry.password.empty()) stored = zipFixtureEncrypt(stored, entry.password, crc);
        zip_fileinfo info{};
        // Made on Unix (host 3): the mode sits in the upper half of the external attributes.
        std::uint32_t mode = 0100644;
        if (entry.kind == ZipFixtureEntry::Kind::Folder) mode = 0040755;
        if (entry.kind == ZipFixtureEntry::Kind::Link) mode = 0120777;
        // A plain file's 0100644 is 0x81a4, so the attributes become 0x81a40000.
        info.external_fa = static_cast<uLong>(mode) << 16;
        // No password goes to minizip, which would otherwise encrypt again; flag bit 0 alone marks
        // the entry as encrypted.
        int rc = zipOpenNewFileInZip4_64(zf, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         deflated ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION, /*raw=*/1, -MAX_WBITS,
                                         DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20,
                                         entry.password.empty() ? 0 : 1, 0);
        if (rc == ZIP_OK) rc = zipWriteInFileInZip(zf, stored.data(), static_cast<unsigned>(stored.size()));
        // A raw entry's plain size and CRC must be handed over, since minizip saw only the
        // processed bytes.
        if (rc == ZIP_OK) rc = zipCloseFileInZipRaw64(zf, entry.content.size(), crc);
        if (rc != ZIP_OK) {
            ADD_FAILURE() << "cannot write " << entry.name << " into " << path;
            ok = false;
            // Leaves only the loop, so the archive is still closed below.
            break;
        }
    }
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    return ok;
}

bool writePasswordZipFixture(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                             const std::string& password) {
    std::vector<ZipFixtureEntry> entries;
    for (const auto& [name, content] : files) entries.push_back({name, content, ZipFixtureEntry::Kind::File, true, password});
    return writeZipFixture(path, entries);
}

std::string gzipped(const std::string& bytes) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace kelotest
