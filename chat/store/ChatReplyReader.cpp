#include "chat/store/ChatReplyReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "core/api/ReceivedTexts.h"
#include "platform/foundation/values/Json.h"

namespace {

using CoreDataManager_Chat::ReceivedChatMessage;

// A file read through a buffer, counting what it handed out.
class FileBytes {
public:
    FileBytes(const std::string& path, std::uint64_t offset) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) close();
        position_ = offset;
    }
    ~FileBytes() { close(); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool opened() const { return fd_ >= 0 || at_ < end_; }
    // The next byte, or -1 at the end.
    int peek() {
        if (at_ == end_ && !fill()) return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    void next() {
        ++at_;
        ++position_;
    }
    // Of the next byte.
    std::uint64_t position() const { return position_; }

private:
    bool fill() {
        if (fd_ < 0) return false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close();
                return false;
            }
            at_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    std::array<char, 64 * 1024> buffer_{};
    std::size_t at_ = 0, end_ = 0;
    std::uint64_t position_ = 0;
};

// The input iterator the SAX parser reads through; a default one is the end.
class ByteIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    ByteIterator() = default;
    explicit ByteIterator(FileBytes* bytes) : bytes_(bytes) {}
    char operator*() const { return static_cast<char>(bytes_->peek()); }
    ByteIterator& operator++() {
        bytes_->next();
        return *this;
    }
    ByteIterator operator++(int) {
        ByteIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ByteIterator& other) const { return atEnd() == other.atEnd(); }
    bool operator!=(const ByteIterator& other) const { return !(*this == other); }

private:
    bool atEnd() const { return !bytes_ || bytes_->peek() < 0; }
    FileBytes* bytes_ = nullptr;
};

// The parts of a SAX handler that ignore what they are not asked for.
template <class Derived>
struct Sax {
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Derived& self() { return static_cast<Derived&>(*this); }
    bool null() { return self().value(Json()); }
    bool boolean(bool v) { return self().value(Json(v)); }
    bool number_integer(number_integer_t v) { return self().value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return self().value(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return self().value(Json(v)); }
    bool string(string_t& v) { return self().value(Json(std::move(v))); }
    bool binary(binary_t&) { return self().value(Json()); }
    // The depth, and the key of the last member at depth 1.
    int depth = 0;
    std::string field;
    bool key(string_t& k) {
        if (depth == 1) field = k;
        return true;
    }
    bool start_object(std::size_t) {
        ++depth;
        return true;
    }
    bool end_object() {
        --depth;
        return true;
    }
    bool start_array(std::size_t) {
        ++depth;
        return true;
    }
    bool end_array() {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// The whole body: status, and where each batch of "msg_list" starts.
struct ScanHandler : Sax<ScanHandler> {
    explicit ScanHandler(FileBytes& bytes) : bytes(bytes) {}

    FileBytes& bytes;
    ChatReplyReader::Scan result;
    Json status = Json::object();
    bool inList = false;   // within the top level's "msg_list"
    std::uint64_t batchStart = 0;

    bool value(Json v) {
        if (depth == 1) {
            if (field == "code") {
                status["code"] = std::move(v);
            } else if (field == "message") {
                if (v.is_string()) ReceivedTexts::cleanText(v.get_ref<std::string&>(), "message");
                status["message"] = std::move(v);
            } else if (field == "msg_list" && !v.is_null()) {
                result.mappable = false;
            }
        } else if (depth == 2 && inList) {
            result.mappable = false;  // an item that is not an object
        }
        return true;
    }
    bool start_object(std::size_t) {
        if (depth == 2 && inList) {
            // The '{' was the last byte the parser took.
            const std::uint64_t at = bytes.position() - 1;
            auto& batches = result.batches;
            if (batches.empty() || batches.back().count >= ChatReplyReader::kBatchMessages ||
                at - batchStart >= ChatReplyReader::kBatchBytes) {
                batches.push_back({at, 0});
                batchStart = at;
            }
            ++batches.back().count;
            ++result.count;
        } else if (depth == 1 && field == "msg_list") {
            result.mappable = false;
        }
        ++depth;
        return true;
    }
    bool start_array(std::size_t) {
        if (depth == 1 && field == "msg_list") inList = true;
        else if (depth == 2 && inList) result.mappable = false;
        ++depth;
        return true;
    }
    bool end_array() {
        --depth;
        if (depth == 1) inList = false;
        return true;
    }
};

// One message object: its three fields.
struct MessageHandler : Sax<MessageHandler> {
    ReceivedChatMessage message;

    bool value(Json v) {
        if (depth != 1) return true;
        if (field == "message") {
            if (v.is_string()) message.message = v.get<std::string>();
            else if (v.is_number()) message.message = v.dump();
        } else if (field == "msg_type") {
            if (v.is_number_integer()) {
                message.msgType = v.get<std::int64_t>();
            } else if (v.is_string()) {
                const auto& text = v.get_ref<const std::string&>();
                std::int64_t type = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), type);
                if (ec == std::errc() && end == text.data() + text.size()) message.msgType = type;
            }
        } else if (field == "timestamp") {
            if (v.is_string()) message.timestamp = v.get<std::string>();
            else if (v.is_number_integer()) message.timestamp = v.dump();
        }
        return true;
    }
};

}  // namespace

namespace ChatReplyReader {

Json status(const Scan& scan) {
    Json status = Json::parse(scan.status, nullptr, false);
    return status.is_object() ? status : Json::object();
}

Scan scan(const std::string& path, std::uint64_t offset) {
    FileBytes bytes(path, offset);
    ScanHandler handler(bytes);
    if (!bytes.opened()) return {};
    // Only an object is a reply.
    while (bytes.peek() == ' ' || bytes.peek() == '\t' || bytes.peek() == '\r' || bytes.peek() == '\n') bytes.next();
    if (bytes.peek() != '{') return {};
    handler.result.readable = Json::sax_parse(ByteIterator(&bytes), ByteIterator(), &handler);
    if (!handler.result.readable) return {};
    handler.result.status = handler.status.dump(-1, ' ', false, Json::error_handler_t::replace);
    return std::move(handler.result);
}

std::optional<std::vector<ReceivedChatMessage>> messages(const std::string& path, const Batch& batch) {
    FileBytes bytes(path, batch.offset);
    if (!bytes.opened()) return std::nullopt;
    std::vector<ReceivedChatMessage> out;
    out.reserve(batch.count);
    for (std::uint32_t i = 0; i < batch.count; ++i) {
        if (i > 0) {
            // The separator between two items.
            while (bytes.peek() == ' ' || bytes.peek() == '\t' || bytes.peek() == '\r' || bytes.peek() == '\n') bytes.next();
            if (bytes.peek() != ',') return std::nullopt;
            bytes.next();
            while (bytes.peek() == ' ' || bytes.peek() == '\t' || bytes.peek() == '\r' || bytes.peek() == '\n') bytes.next();
        }
        if (bytes.peek() != '{') return std::nullopt;
        MessageHandler handler;
        if (!Json::sax_parse(ByteIterator(&bytes), ByteIterator(), &handler, nlohmann::json::input_format_t::json, false))
            return std::nullopt;
        ReceivedTexts::cleanText(handler.message.message, "message");
        ReceivedTexts::cleanText(handler.message.timestamp, "timestamp");
        out.push_back(std::move(handler.message));
    }
    return out;
}

}  // namespace ChatReplyReader
