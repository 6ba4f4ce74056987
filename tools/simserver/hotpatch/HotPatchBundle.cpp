/*
 * Packs a folder of scripts into a numbered zip, signs it with Ed25519 and places the results in a
 * folder per app version. buildHotPatchBundle leads: it collects the files in memory, has
 * writePasswordZip write them to a partial file, signs the bytes read back from disk and then puts
 * the finished files in place. Mind the two meanings of an empty optional: from
 * buildHotPatchBundle and writePasswordZip it means success, with a message otherwise, while from
 * signEd25519, ed25519PublicKey and the local helpers it means failure. verifyEd25519 checks a
 * signature against the public key that ed25519PublicKey derives.
 */
#include "tools/simserver/hotpatch/HotPatchBundle.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/foundation/text/Base64.h"

namespace simserver {

namespace {

namespace fs = std::filesystem;

// Lets unique_ptr release the OpenSSL key, so the early returns below need no cleanup of their
// own.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Gives null for text that is no PEM private key and for keys of another type, so callers need a
// single check. The BIO reads pem's memory in place without copying it, so it is freed only after
// parsing.
Pkey readPrivateKey(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    Pkey key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    // The signing code passes no digest, which suits Ed25519; a key of another kind is stopped
    // here.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

// Replaces an existing file. A failed open leaves the stream in a failed state, in which write()
// does nothing, so the check at the end covers that case as well.
bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // An empty file inserts no characters and sets the failbit of text, but str() still gives "",
    // so only a file that cannot be opened yields nullopt.
    text << in.rdbuf();
    return text.str();
}

// The traditional PKWARE stream cipher of zip files.
class PkwareCipher {
public:
    // The password is never stored; its bytes only stir the starting keys. The state then moves on
    // with every byte, so each zip entry needs a fresh cipher.
    explicit PkwareCipher(const std::string& password) : table_(get_crc_table()) {
        for (char c : password) update(static_cast<unsigned char>(c));
    }
    unsigned char encrypt(unsigned char plain) {
        // The mask must be taken before update(), and the keys are stirred with the plain byte,
        // not the encrypted one. A reader recovers the plain byte first and can then make the same
        // step.
        const unsigned char mask = stream();
        update(plain);
        return static_cast<unsigned char>(plain ^ mask);
    }

private:
    // One table step of CRC-32, without the inversions that a complete checksum has at its start
    // and end.
    std::uint32_t crcByte(std::uint32_t crc, unsigned char b) const { return table_[(crc ^ b) & 0xff] ^ (crc >> 8); }
    void update(unsigned char c) {
        // The order matters: the second key takes the low byte of the new first key, and the third
        // takes the top byte of the new second key. The multiplication relies on unsigned
        // wrap-around at 32 bits.
        keys_[0] = crcByte(keys_[0], c);
        keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
        keys_[2] = crcByte(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
    }
    unsigned char stream() const {
        // t stays within 16 bits, so the product fits 32 bits. Low bits of 0x0100 make t 258; 258
        // * 259 is 66822, shifted right by 8 gives 261, and the low byte kept is 5.
        const std::uint32_t t = (keys_[2] & 0xffff) | 2;
        return static_cast<unsigned char>(((t * (t ^ 1)) >> 8) & 0xff);
    }

    const z_crc_t* table_;
    std::uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// A 12-byte header (random, ending in the CRC's high bytes, which readers check) and the data.
std::string pkwareEncrypt(const std::string& data, const std::string& password, unsigned long crc) {
    unsigned char header[12];
    RAND_bytes(header, 10);
    // For a CRC of 0xAABBCCDD, byte 10 becomes 0xBB and byte 11 becomes 0xAA.
    header[10] = static_cast<unsigned char>((crc >> 16) & 0xff);
    header[11] = static_cast<unsigned char>((crc >> 24) & 0xff);
    PkwareCipher cipher(password);
    std::string out;
    out.reserve(data.size() + sizeof header);
    // Header and data go through the same cipher in this order, because the key state left by the
    // header is the one the data starts from. The result is 12 bytes longer than the data.
    for (unsigned char h : header) out += static_cast<char>(cipher.encrypt(h));
    for (unsigned char c : data) out += static_cast<char>(cipher.encrypt(c));
    return out;
}

std::optional<std::string> deflateRaw(const std::string& bytes) {
    z_stream z{};
    // Negative window bits produce a bare deflate stream without zlib's header and checksum, the
    // form that zip entries hold.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // deflateBound gives the worst-case size for this stream's settings, so one deflate call with
    // Z_FINISH can take all the input; the surplus is cut off afterwards.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace

// Writes one entry per map item, in name order. An empty password gives plain deflated entries.
// Returns nullopt on success and a message on failure.
std::optional<std::string> writePasswordZip(const std::map<std::string, std::string>& files, const std::string& password,
                                            const std::string& zipPath) {
    zipFile zf = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return zipPath + ": cannot be created";
    for (const auto& [name, bytes] : files) {
        // Taken over the original bytes, before compression and encryption, because a reader
        // compares it with what it has unpacked.
        const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        auto deflated = deflateRaw(bytes);
        if (!deflated) {
            // Frees the handle before the early return; the file already begun stays at zipPath.
            zipClose(zf, nullptr);
            return zipPath + ": cannot compress " + name;
        }
        // Debian's minizip is built without encryption: the entries are written raw, already
        // deflated and encrypted here, with the encryption flag set by hand.
        const std::string stored = password.empty() ? *deflated : pkwareEncrypt(*deflated, password, crc);
        // Left at zero, so no date of the source files is carried into the entry.
        zip_fileinfo info{};
        // Bit 0 of the flag argument marks an entry as encrypted and must agree with how stored
        // was made. The password argument stays null because the bytes arrive already encrypted.
        int rc = zipOpenNewFileInZip4_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, /*raw=*/1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                         nullptr, 0, 0, password.empty() ? 0 : 1, 0);
        if (rc == ZIP_OK) rc = zipWriteInFileInZip(zf, stored.data(), static_cast<unsigned>(stored.size()));
        // In raw mode minizip cannot work out the original size and CRC from what was written, so
        // both are given here: the size is that of bytes, not of stored.
        if (rc == ZIP_OK) rc = zipCloseFileInZipRaw64(zf, bytes.size(), crc);
        if (rc != ZIP_OK) {
            zipClose(zf, nullptr);
            return zipPath + ": cannot write " + name;
        }
    }
    // Closing writes the zip's central directory, so a failure here means that the archive is
    // incomplete.
    if (zipClose(zf, nullptr) != ZIP_OK) return zipPath + ": cannot be closed";
    return std::nullopt;
}

// Gives the signature in base64, or nullopt when the key is unusable or OpenSSL fails.
std::optional<std::string> signEd25519(const std::string& bytes, const std::string& privateKeyPem) {
    Pkey key = readPrivateKey(privateKeyPem);
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
    std::size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // With a null buffer the call only reports the signature's length; the second call signs.
    // Ed25519 takes the whole message in one call, so there are no update steps.
    if (EVP_DigestSign(ctx.get(), nullptr, &length, data, bytes.size()) != 1) return std::nullopt;
    std::vector<unsigned char> signature(length);
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, data, bytes.size()) != 1) return std::nullopt;
    return platform::base64Encode(std::string_view(reinterpret_cast<const char*>(signature.data()), length));
}

// Takes the raw 32-byte public key and the 64-byte signature, both in base64. Bad base64 or a
// wrong length gives false before OpenSSL sees the data.
bool verifyEd25519(const std::string& bytes, const std::string& signatureBase64, const std::string& publicKeyBase64) {
    auto raw = platform::base64Decode(publicKeyBase64);
    auto signature = platform::base64Decode(signatureBase64);
    if (!raw || raw->length() != 32 || !signature || signature->length() != 64) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->bytes(), raw->length()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Compared with 1 because OpenSSL may report errors with negative values, which would count as
    // true if converted to bool.
    return EVP_DigestVerify(ctx.get(), signature->bytes(), signature->length(),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
}

// Derives the public half from the private key, in the base64 form that verifyEd25519 accepts.
std::optional<std::string> ed25519PublicKey(const std::string& privateKeyPem) {
    Pkey key = readPrivateKey(privateKeyPem);
    if (!key) return std::nullopt;
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw) return std::nullopt;
    return platform::base64Encode(std::string_view(reinterpret_cast<const char*>(raw), length));
}

// Returns nullopt on success, otherwise a message. The arguments and script files are checked
// before anything is created in outFolder.
std::optional<std::string> buildHotPatchBundle(const std::string& scriptFolder, int number, const std::string& appVersion,
                                               const std::string& outFolder, const std::string& password,
                                               const std::string& privateKeyPem, BundleFiles* written) {
    if (number < 1) return std::string("the bundle number must be 1 or more");
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error_code overloads report through ec instead of throwing, and ec is examined after the
    // loop. Only files directly in the folder are taken; subfolders are skipped.
    for (fs::directory_iterator it(scriptFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (name == "version") continue;  // the bundle number below is the one that counts
        auto bytes = readFile(it->path());
        if (!bytes) return it->path().string() + ": cannot be read";
        files["jspatch.bundle/" + name] = *bytes;
    }
    if (ec) return scriptFolder + ": cannot be read";
    if (!files.count("jspatch.bundle/main.js")) return scriptFolder + ": has no main.js";
    const std::string numberText = std::to_string(number);
    // The same text is later written beside the zip, so the number inside the bundle and the one
    // outside agree: bundle 7 has "7" in both.
    files["jspatch.bundle/version"] = numberText;

    const fs::path folder = fs::path(outFolder) / appVersion;
    fs::create_directories(folder, ec);
    if (ec) return folder.string() + ": cannot be made";
    const fs::path zipPath = folder / "jspatch.bundle.zip";
    // Built under another name in the same folder, so an earlier zip stays whole while this one is
    // written, and the rename stays within one folder.
    const fs::path partial = folder / "jspatch.bundle.zip.part";
    if (auto error = writePasswordZip(files, password, partial.string())) return error;
    // Reading the file back makes the signature cover the exact bytes on disk, including the
    // random encryption headers, which differ with each build.
    auto zipBytes = readFile(partial);
    auto signature = zipBytes ? signEd25519(*zipBytes, privateKeyPem) : std::nullopt;
    if (!signature) {
        fs::remove(partial, ec);
        return std::string("the key is no Ed25519 private key in PEM form");
    }
    // The signature first, then the zip, then the number: a client that sees the new number
    // finds the files it names.
    if (!writeFile(folder / "jspatch.bundle.zip.sig", *signature)) return folder.string() + ": cannot write the signature";
    fs::rename(partial, zipPath, ec);
    if (ec) return zipPath.string() + ": cannot be written";
    if (!writeFile(folder / "version", numberText)) return folder.string() + ": cannot write the version";
    // Filled only after complete success, and only if the caller asked for it. The paths are
    // assigned by position, so their order must match the fields of BundleFiles.
    if (written) *written = {zipPath.string(), (folder / "jspatch.bundle.zip.sig").string(), (folder / "version").string()};
    return std::nullopt;
}

}  // namespace simserver
