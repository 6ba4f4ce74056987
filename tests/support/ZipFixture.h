#pragma once
// Zip archives made for one test: files, folders and links, stored or deflated, each with or
// without the traditional password cipher (encrypted with the platform's cipher, so a reader
// test checks decryption against an independent writer: minizip's own framing and zlib).

#include <string>
#include <vector>

namespace kelotest {

struct ZipFixtureEntry {
    enum class Kind { File, Folder, Link };
    std::string name;
    std::string content;  // a link's target for a link
    Kind kind = Kind::File;
    bool deflate = true;
    // Empty: the entry is stored without the cipher.
    std::string password;
};

// Writes the archive; a test failure (and false) when it cannot.
bool writeZipFixture(const std::string& path, const std::vector<ZipFixtureEntry>& entries);

// The same files, every one deflated under one password (empty: none).
bool writePasswordZipFixture(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                             const std::string& password);

// The bytes as a gzip stream ("Content-Encoding: gzip"), for peers that send a compressed reply.
std::string gzipped(const std::string& bytes);

}  // namespace kelotest
