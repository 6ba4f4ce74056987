#include "chat/store/ChatReplyReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/api/ReceivedTexts.h"
#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/JsonTextReader.h"

namespace {

using CoreDataManager_Chat::ReceivedChatMessage;
namespace jsontext = platform::jsontext;

// Member names are held to this: longer than any the reply is read by, so one cut never
// passes for one of them.
constexpr std::size_t kNameBytes = 64;
constexpr jsontext::Options kOptions{.replaceIllFormed = true};

// A body from an offset, read into a buffer of one piece (jsontext's source): from a file,
// kFilePiece bytes at a time, or from memory, `piece` bytes at a time, as a file that hands
// back short reads would (its buffer never smaller than kLeastPiece).
class PieceSource {
public:
    PieceSource(const std::string& path, std::uint64_t offset)
        : file_(true), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), base_(offset), piece_(kFilePiece), buffer_(kFilePiece) {
        if (fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) close();
        opened_ = fd_ >= 0;
    }
    PieceSource(std::string_view body, std::uint64_t offset, std::size_t piece)
        : memory_(body.substr(std::min<std::uint64_t>(offset, body.size()))), base_(offset), piece_(std::max<std::size_t>(piece, 1)),
          buffer_(std::max(piece_, ChatReplyReader::kLeastPiece)), opened_(offset <= body.size()) {}
    ~PieceSource() { close(); }
    PieceSource(const PieceSource&) = delete;
    PieceSource& operator=(const PieceSource&) = delete;

    bool opened() const { return opened_; }
    void range(const unsigned char*& p, const unsigned char*& end) const { p = end = buffer_.data(); }
    // A need beyond the buffer is not met (the reader asks for a few bytes at a time).
    bool more(const unsigned char*& p, const unsigned char*& end, std::size_t need) {
        const auto kept = static_cast<std::size_t>(end - p);
        base_ += static_cast<std::uint64_t>(p - buffer_.data());
        std::memmove(buffer_.data(), p, kept);
        std::size_t filled = kept;
        while (filled < need && filled < buffer_.size()) {
            const std::size_t n = read(buffer_.data() + filled, std::min(buffer_.size() - filled, piece_));
            if (n == 0) break;
            filled += n;
        }
        p = buffer_.data();
        end = p + filled;
        return filled >= need;
    }
    std::uint64_t position(const unsigned char* p) const { return base_ + static_cast<std::uint64_t>(p - buffer_.data()); }

private:
    static constexpr std::size_t kFilePiece = 64 * 1024;
    // Up to `length` bytes into `to`; 0 at the end (or on an error).
    std::size_t read(unsigned char* to, std::size_t length) {
        if (!file_) {
            const std::size_t n = std::min(length, memory_.size() - read_);
            if (n > 0) std::memcpy(to, memory_.data() + read_, n);
            read_ += n;
            return n;
        }
        while (true) {
            if (fd_ < 0) return 0;
            const ssize_t n = ::read(fd_, to, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close();
                return 0;
            }
            return static_cast<std::size_t>(n);
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool file_ = false;
    int fd_ = -1;
    std::string_view memory_;
    std::size_t read_ = 0;  // of memory_
    std::uint64_t base_ = 0;  // the offset of the buffer's first byte
    std::size_t piece_;
    std::vector<unsigned char> buffer_;
    bool opened_ = false;
};


// A handler for one value that tells its scalars at `depth` (Derived::scalar) and passes over
// everything else.
template <class Derived>
struct ScalarSax {
    int depth = 0;

    Derived& self() { return static_cast<Derived&>(*this); }
    bool null() { return self().scalar(Json()); }
    bool boolean(bool v) { return self().scalar(Json(v)); }
    bool number_integer(std::int64_t v) { return self().scalar(Json(v)); }
    bool number_unsigned(std::uint64_t v) { return self().scalar(Json(v)); }
    bool number_float(double v) { return self().scalar(Json(v)); }
    bool string(std::string& v) { return self().scalar(Json(std::move(v))); }
    // A number with no value (beyond the double range, or too long): what it is in does not
    // read it, and nothing else.
    bool number_unreadable() {
        self().unreadable();
        return true;
    }
    bool key(std::string& name) {
        self().named(name);
        return true;
    }
    bool start_object() {
        self().opens(true);
        ++depth;
        return true;
    }
    bool start_array() {
        self().opens(false);
        ++depth;
        return true;
    }
    bool end_object() {
        --depth;
        return true;
    }
    bool end_array() {
        --depth;
        return true;
    }
    void named(const std::string&) {}
    void opens(bool) {}
    void unreadable() {}
};

// A member of the reply's top: its value when it is a scalar and `wanted`.
struct StatusValue : ScalarSax<StatusValue> {
    explicit StatusValue(bool wanted) : wanted(wanted) {}
    bool wanted;
    std::optional<Json> value;

    std::size_t textBound(bool) const { return wanted && depth == 0 ? ChatReplyReader::kTextReadBytes : 0; }
    bool scalar(Json v) {
        if (wanted && depth == 0) value = std::move(v);
        return true;
    }
};

// One item of "msg_list": a message when it is one.
struct Item : ScalarSax<Item> {
    enum class Field { Other, Text, Type, Time };
    ReceivedChatMessage message;
    bool object = false;
    bool refused = false;  // a field of the message is a list or an object
    Field field = Field::Other;

    bool isMessage() const { return object && !refused; }
    // What the message holds in memory, at most (its texts cleaned stay within this).
    std::uint64_t held() const { return sizeof(ReceivedChatMessage) + message.message.size() + message.timestamp.size() + 64; }

    std::size_t textBound(bool key) const {
        if (depth != 1) return 0;
        if (key) return kNameBytes;
        return field == Field::Other ? 0 : ChatReplyReader::kTextReadBytes;
    }
    void named(const std::string& name) {
        if (depth != 1) return;
        field = name == "message" ? Field::Text : name == "msg_type" ? Field::Type : name == "timestamp" ? Field::Time : Field::Other;
    }
    void opens(bool isObject) {
        if (depth == 0) object = isObject;
        else if (depth == 1 && field != Field::Other) refused = true;
    }
    // A field of the message the record cannot read, as one of the wrong kind.
    void unreadable() {
        if (depth == 1 && field != Field::Other) refused = true;
    }
    bool scalar(const Json& v) {
        // A null reads as an absent field; scalars as the message record reads them.
        if (depth != 1 || v.is_null()) return true;
        namespace io = platform::model::io;
        switch (field) {
            case Field::Text: io::read(v, message.message); break;
            case Field::Type: io::read(v, message.msgType); break;
            case Field::Time: io::read(v, message.timestamp); break;
            case Field::Other: break;
        }
        return true;
    }
    void clean() {
        ReceivedTexts::cleanText(message.message, "message");
        ReceivedTexts::cleanText(message.timestamp, "timestamp");
    }
};

// After an item: true at the list's ',' (the space after it skipped), false at its ']'; nullopt
// when neither follows.
template <class Reader>
std::optional<bool> nextItem(Reader& in) {
    in.skipSpace();
    if (in.atEnd()) return std::nullopt;
    const unsigned char c = in.peek();
    in.advance();
    if (c == ']') return false;
    if (c != ',') return std::nullopt;
    in.skipSpace();
    return true;
}

// The reply's list, at its value: where its batches start. False when it does not read.
template <class Reader>
bool scanList(Reader& in, ChatReplyReader::Scan& result) {
    if (in.atEnd()) return false;
    if (in.peek() != '[') {
        StatusValue value(true);
        if (!in.value(value)) return false;
        result.mappable = value.value && value.value->is_null();
        return true;
    }
    in.advance();
    in.skipSpace();
    if (!in.atEnd() && in.peek() == ']') {
        in.advance();
        return true;
    }
    auto& batches = result.batches;
    std::uint64_t held = 0;
    while (true) {
        const std::uint64_t at = in.position();
        Item item;
        if (!in.value(item)) return false;
        if (item.isMessage()) {
            const std::uint64_t size = item.held();
            if (batches.empty() ||
                (batches.back().count > 0 && (batches.back().count >= ChatReplyReader::kBatchMessages ||
                                              held + size > ChatReplyReader::kBatchBytes))) {
                batches.push_back({at, 0, 0});
                held = 0;
            }
            ++batches.back().count;
            ++result.count;
            held += size;
        } else if (batches.empty()) {
            batches.push_back({at, 0, 0});
        }
        ++batches.back().items;
        const auto more = nextItem(in);
        if (!more) return false;
        if (!*more) return true;
    }
}

}  // namespace

namespace ChatReplyReader {

Json status(const Scan& scan) {
    Json status = Json::parse(scan.status, nullptr, false);
    return status.is_object() ? status : Json::object();
}

template <class Source>
Scan scanSource(Source& source) {
    jsontext::Reader<Source> in(source, kOptions);
    if (!in.skipByteOrderMark()) return {};
    in.skipSpace();
    // Only an object is a reply.
    if (in.atEnd() || in.peek() != '{') return {};
    in.advance();
    in.skipSpace();
    Scan result;
    Json status = Json::object();
    bool listRead = false;
    if (!in.atEnd() && in.peek() == '}') {
        in.advance();
    } else {
        while (true) {
            std::string name;
            if (!in.member(name, kNameBytes)) return {};
            if (name == "msg_list" && !listRead) {
                listRead = true;
                if (!scanList(in, result)) return {};
            } else {
                StatusValue value(name == "code" || name == "message");
                if (!in.value(value)) return {};
                if (value.value) {
                    if (name == "message" && value.value->is_string())
                        ReceivedTexts::cleanText(value.value->get_ref<std::string&>(), "message");
                    status[name] = std::move(*value.value);
                }
            }
            in.skipSpace();
            if (in.atEnd()) return {};
            const unsigned char c = in.peek();
            in.advance();
            if (c == '}') break;
            if (c != ',') return {};
            in.skipSpace();
        }
    }
    in.skipSpace();
    if (!in.atEnd()) return {};
    result.readable = true;
    result.status = status.dump(-1, ' ', false, Json::error_handler_t::replace);
    return result;
}

Scan scan(const std::string& path, std::uint64_t offset) {
    PieceSource source(path, offset);
    if (!source.opened()) return {};
    return scanSource(source);
}

Scan scan(std::string_view body) {
    jsontext::TextSource source(body);
    return scanSource(source);
}

Scan scanInPieces(std::string_view body, std::size_t piece) {
    PieceSource source(body, 0, piece);
    return scanSource(source);
}

template <class Source>
std::optional<std::vector<ReceivedChatMessage>> messagesOf(Source& source, const Batch& batch) {
    jsontext::Reader<Source> in(source, kOptions);
    std::vector<ReceivedChatMessage> out;
    out.reserve(batch.count);
    for (std::uint32_t i = 0; i < batch.items; ++i) {
        if (i > 0 && nextItem(in) != std::optional<bool>(true)) return std::nullopt;
        Item item;
        if (!in.value(item)) return std::nullopt;
        if (!item.isMessage()) continue;
        item.clean();
        out.push_back(std::move(item.message));
    }
    if (out.size() != batch.count) return std::nullopt;
    return out;
}

std::optional<std::vector<ReceivedChatMessage>> messages(const std::string& path, const Batch& batch) {
    PieceSource source(path, batch.offset);
    if (!source.opened()) return std::nullopt;
    return messagesOf(source, batch);
}

std::optional<std::vector<ReceivedChatMessage>> messagesInPieces(std::string_view body, const Batch& batch, std::size_t piece) {
    if (batch.offset > body.size()) return std::nullopt;
    if (piece == 0) {
        jsontext::TextSource source(body.substr(batch.offset));
        return messagesOf(source, batch);
    }
    PieceSource source(body, batch.offset, piece);
    return messagesOf(source, batch);
}

}  // namespace ChatReplyReader
