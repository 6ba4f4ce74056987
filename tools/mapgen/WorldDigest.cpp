/*
 * Hashes what a world file holds rather than its bytes. canonicalDigest opens the file read-only,
 * walks the fixed table list and feeds WorldDigestHash the table's name, a mark for each row and
 * each value in a framed form. Changing the table list, the framing or the order of columns
 * therefore changes the digest of an unchanged world.
 */
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/mapgen/MapGen.h"

namespace mapgen {
namespace {

// Tables in a fixed order, each read in primary-key order.
constexpr const char* kWorldDigestTables[] = {"meta", "cities", "districts", "roads", "house_numbers", "nodes",
                                               "edges", "water", "parks", "blocks", "places"};

// Owns the OpenSSL context, which is created before the constructor body starts the hash. add()
// feeds raw bytes, value() feeds framed ones.
struct WorldDigestHash {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    WorldDigestHash() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
    void add(const void* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
    void add(const std::string& s) { add(s.data(), s.size()); }
    // A value with its type and length, so that no two rows hash alike by running together.
    void value(char type, const void* data, std::size_t size) {
        // The integer 42 goes in as I2:42. The texts "ab" and "c" give S2:abS1:c, while "a" and
        // "bc" give S1:aS2:bc, though their letters run together the same way.
        const std::string head = std::string(1, type) + std::to_string(size) + ":";
        add(head);
        add(data, size);
    }
    std::string hex() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        // This finishes the context, so hex() comes last and once; nothing can be added
        // afterwards.
        EVP_DigestFinal_ex(ctx.get(), out, &len);
        std::string text;
        char buf[3];
        for (unsigned int i = 0; i < len; ++i) {
            std::snprintf(buf, sizeof buf, "%02x", out[i]);
            text += buf;
        }
        return text;
    }
};

}  // namespace

std::optional<std::string> canonicalDigest(const std::string& worldPath, std::string* error) {
    sqlite3* db = nullptr;
    // Captures db by reference, so it closes the connection as it stands at the time of the call,
    // including a handle left by a failed open.
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        if (db) sqlite3_close(db);
        return std::nullopt;
    };
    if (sqlite3_open_v2(worldPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail("cannot open " + worldPath);
    WorldDigestHash hash;
    for (const char* table : kWorldDigestTables) {
        // The name goes in even for an empty table, so rows moved from one table to another change
        // the digest.
        hash.value('T', table, std::string(table).size());
        sqlite3_stmt* s = nullptr;
        // SQLite promises no row order without ORDER BY; the sort is on the first column.
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(s);
            // No value has the type letter R, so the mark shows where a row starts.
            hash.add("R", 1);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(s, c)) {
                    case SQLITE_INTEGER: {
                        const std::string v = std::to_string(sqlite3_column_int64(s, c));
                        hash.value('I', v.data(), v.size());
                        break;
                    }
                    case SQLITE_TEXT:
                        // The length comes from SQLite, not from a terminator, so a text with a
                        // zero byte inside is hashed whole.
                        hash.value('S', sqlite3_column_text(s, c), static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
                        break;
                    case SQLITE_BLOB:
                        hash.value('B', sqlite3_column_blob(s, c), static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
                        break;
                    case SQLITE_NULL:
                        hash.value('N', "", 0);
                        break;
                    default:
                        // Reals are never written; one here means the file is not the generator's.
                        sqlite3_finalize(s);
                        return fail(std::string("a real number in ") + table);
                }
            }
        }
        // Finalizing comes before any close, since sqlite3_close refuses a connection with open
        // statements. The loop also ends on an error, which only rc tells from the end of the
        // rows.
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return fail(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return hash.hex();
}

}  // namespace mapgen
