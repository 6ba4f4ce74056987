/*
 * Builds PNG bodies and streams them over HTTP in different ways, from a plain small picture to
 * data that does not end. The chunk helpers assemble PNG structure in memory, and the finished
 * pictures and the noise piece are built once and shared by later requests. serveTestPictures
 * checks the control switch and the kind, counts the request, then hands the server a provider
 * that is called again and again with the current offset. A callback at the end of each body
 * updates the counters that the counting address reports.
 */
#include "tools/simserver/media/TestPictures.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <thread>
#include <nlohmann/json.hpp>

#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/ServerContext.h"

namespace simserver {

namespace {

constexpr std::size_t kFatExtraBytes = 15 * 1024 * 1024;
// Both the largest single write and the length of the shared noise piece, so a write taken from
// that piece must not ask for more.
constexpr std::size_t kPieceBytes = 64 * 1024;

// PNG stores numbers with the highest byte first: 160 comes out as 00 00 00 a0.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// The length counts the data alone, while the checksum covers type and data together. The type
// must have at least four characters, since four are read.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// The signature and the header of an 8-bit RGB picture.
std::string pngStart(int width, int height) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length is needed because the literal holds zero bytes; without it the string
    // would end after the second byte.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    appendChunk(out, "IHDR", header);
    return out;
}

// The compressed rows of a picture of one colour.
std::string plainPixels(int width, int height) {
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, 0 meaning unfiltered. At 160 x 160 a row takes 1
        // + 480 bytes, 76960 in all.
        rows += '\0';
        for (int x = 0; x < width; ++x) rows += "\x5a\x8c\xc8";
    }
    // Starts as the worst-case size for the buffer; compress overwrites it with the real one, and
    // the string is then cut to that.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    return packed;
}

// Bytes that neither compress nor repeat.
std::string noise(std::size_t length, std::uint32_t seed) {
    // The seed must not be 0, or each step would yield 0 again. The same seed gives the same bytes
    // on each run.
    std::string out(length, '\0');
    for (char& c : out) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = static_cast<char>(seed);
    }
    return out;
}

// Made on the first call and kept for the life of the program, which lets a content provider refer
// to it after the handler has returned.
const std::string& ordinaryPicture() {
    static const std::string picture = [] {
        std::string out = pngStart(160, 160);
        appendChunk(out, "IDAT", plainPixels(160, 160));
        appendChunk(out, "IEND", "");
        return out;
    }();
    return picture;
}

const std::string& endlessPiece() {
    static const std::string piece = noise(kPieceBytes, 11);
    return piece;
}

void answerRefusal(httplib::Response& res, int status, int code, const std::string& message) {
    res.status = status;
    res.set_content(nlohmann::json{{"code", code}, {"message", message}}.dump(), "application/json; charset=utf-8");
}

}  // namespace

// Keep in step with the branches of serveTestPictures: a kind accepted here without a branch of
// its own there is sent as the ordinary picture.
bool isTestPictureKind(const std::string& kind) {
    return kind == "ordinary" || kind == "fat" || kind == "endless" || kind == "stalling" || kind == "trickling";
}

// The name has to consist of letters, digits, "_" and "-", or the route in serveTestPictures does
// not match it.
std::string testPictureUrl(const ServerContext& context, const std::string& kind, const std::string& name) {
    return context.apiBase + "/__sim/pictures/" + kind + "/" + name + ".png";
}

const std::string& fatTestPicture() {
    // Ancillary private chunks ("keLo") a decoder skips, then the real 16 x 16 picture.
    static const std::string picture = [] {
        std::string out = pngStart(16, 16);
        const std::size_t step = 1024 * 1024;
        // Fifteen rounds of 1 MiB with seeds 5 to 19, so the chunks differ from one another.
        for (std::size_t made = 0; made < kFatExtraBytes; made += step) appendChunk(out, "keLo", noise(step, 5 + made / step));
        appendChunk(out, "IDAT", plainPixels(16, 16));
        appendChunk(out, "IEND", "");
        return out;
    }();
    return picture;
}

std::string endlessTestPictureStart() {
    // Picture data that claims the longest chunk there is.
    std::string out = pngStart(16, 16);
    // Written by hand because appendChunk would take the length from its data and close the chunk
    // with a checksum; here the data follows in later writes.
    appendBigEndian(out, 0x7fffffffu);
    out += "IDAT";
    return out;
}

void serveTestPictures(ServerContext&, httplib::Server& server, bool control) {
    const char* const kOff = "the control interface is off (start the server with --control)";
    // Bodies asked for, and those sent whole or broken off.
    struct Counts {
        // Atomic because requests may be handled on several server threads at once.
        std::atomic<long long> asked{0};
        std::atomic<long long> ended{0};
        std::atomic<long long> ordinarySent{0};
    };
    // Shared ownership keeps the counters alive in the route handlers and body callbacks after
    // this function returns.
    auto counts = std::make_shared<Counts>();
    server.Get("/__sim/pictures", [control, counts, kOff](const httplib::Request&, httplib::Response& res) {
        if (!control) return answerRefusal(res, 403, kCodeControlOff, kOff);
        res.set_content(nlohmann::json{{"code", kCodeOk}, {"message", "ok"}, {"asked", counts->asked.load()}, {"ended", counts->ended.load()},
                                        {"ordinary_sent", counts->ordinarySent.load()}}.dump(),
                        "application/json; charset=utf-8");
    });
    server.Get(R"(/__sim/pictures/([a-z]+)/([0-9A-Za-z_-]+)\.png)", [control, counts, kOff](const httplib::Request& req, httplib::Response& res) {
        if (!control) return answerRefusal(res, 403, kCodeControlOff, kOff);
        const std::string kind = req.matches[1];
        if (!isTestPictureKind(kind)) return answerRefusal(res, 404, kCodeUnknownInterface, "no such picture");
        // Counted after the control and kind checks, so refused requests do not appear. Asked
        // minus ended gives the bodies still under way.
        ++counts->asked;
        auto ended = [counts](bool) { ++counts->ended; };
        if (kind == "endless") {
            res.set_chunked_content_provider(
                "image/png",
                [start = endlessTestPictureStart()](std::size_t offset, httplib::DataSink& sink) {
                    // The first call sends the PNG start, later ones repeat the noise. The
                    // provider does not signal an end, so the body runs until a write fails or the
                    // connection goes.
                    if (offset == 0) return sink.write(start.data(), start.size());
                    return sink.write(endlessPiece().data(), endlessPiece().size());
                },
                ended);
            return;
        }
        // A pause that ends early when the reader has gone; false then.
        const auto waitWhileRead = [](httplib::DataSink& sink, int tenths) {
            for (int i = 0; i < tenths; ++i) {
                if (sink.is_writable && !sink.is_writable()) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return true;
        };
        if (kind == "stalling") {
            res.set_content_provider(
                kStallingDeclaredBytes, "image/png",
                [waitWhileRead, start = endlessTestPictureStart()](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset == 0) return sink.write(start.data(), start.size());
                    if (offset < kStallingSentBytes) {
                        // The third limit stops this phase exactly at kStallingSentBytes. The
                        // start is 41 bytes, so after 254 full pieces the last one is cut to
                        // 65495.
                        return sink.write(endlessPiece().data(), std::min({length, kPieceBytes, kStallingSentBytes - offset}));
                    }
                    // Returning false when the reader has gone breaks the body off instead of
                    // waiting out the pause.
                    return waitWhileRead(sink, 100) && sink.write(endlessPiece().data(), 1);
                },
                ended);
            return;
        }
        if (kind == "trickling") {
            res.set_chunked_content_provider(
                "image/png",
                [waitWhileRead, start = endlessTestPictureStart()](std::size_t offset, httplib::DataSink& sink) {
                    if (offset == 0) return sink.write(start.data(), start.size());
                    return waitWhileRead(sink, 1) && sink.write(endlessPiece().data(), 8 * 1024);
                },
                ended);
            return;
        }
        const bool fat = kind == "fat";
        // Either function returns a static string, so the provider below may hold a reference to
        // it rather than a copy.
        const std::string& body = fat ? fatTestPicture() : ordinaryPicture();
        res.set_content_provider(
            body.size(), "image/png",
            [&body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(body.data() + offset, std::min(length, kPieceBytes));
            },
            [counts, fat](bool whole) {
                // Broken-off bodies count as ended too; the other counter takes just ordinary
                // pictures that went out whole.
                ++counts->ended;
                if (whole && !fat) ++counts->ordinarySent;
            });
    });
}

}  // namespace simserver
