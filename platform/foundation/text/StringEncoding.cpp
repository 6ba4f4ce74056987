// NSString's encodings through ICU converters.

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "platform/foundation/text/NSString.h"

namespace {

// Codes for errors in NSCocoaErrorDomain; callers may compare against the numbers, so they must
// not change.
enum NSCocoaFileError : long {
    NSFileReadNoSuchFileError = 260,
    NSFileReadUnknownError = 256,
    NSFileReadInapplicableStringEncodingError = 261,
};

// The ICU converter of an encoding that is not one of the Unicode forms handled directly.
const char* converterName(NSStringEncoding encoding) {
    // Case labels must be constant expressions, so the CFString conversion has to stay constexpr.
    // A null result makes the callers return nullopt, which is how an unsupported encoding is
    // reported.
    switch (encoding) {
        case NSASCIIStringEncoding: return "US-ASCII";
        case NSISOLatin1StringEncoding: return "ISO-8859-1";
        case CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGB_18030_2000): return "gb18030";
        case CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGBK_95): return "GBK";
        case CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGB_2312_80): return "EUC-CN";
        default: return nullptr;
    }
}

// Owns one ICU converter for its lifetime. If opening fails the handle stays null and both
// conversions return nullopt, so callers need no separate check after construction. Copying is
// deleted because two owners would close the same handle twice.
class Converter {
public:
    explicit Converter(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        conv_ = ucnv_open(name, &status);
        if (U_FAILURE(status)) {
            conv_ = nullptr;
            return;
        }
        // Stop at the first character that has no mapping instead of substituting.
        ucnv_setFromUCallBack(conv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setToUCallBack(conv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    ~Converter() {
        if (conv_) ucnv_close(conv_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> fromUnicode(const std::u16string& s) {
        if (!conv_) return std::nullopt;
        // Empty text must return before the sizing call: with nothing to write ICU reports no
        // overflow, and the check after it would treat that as failure.
        if (s.empty()) return std::string();
        UErrorCode status = U_ZERO_ERROR;
        // Sizing pass: with no room ICU reports an overflow and returns the byte count needed, for
        // example 2 for "中" in GBK. Any other status, such as a character without a mapping, means
        // the text cannot be converted.
        int32_t n = ucnv_fromUChars(conv_, nullptr, 0, s.data(), static_cast<int32_t>(s.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) return std::nullopt;
        std::string out(static_cast<std::size_t>(n), '\0');
        status = U_ZERO_ERROR;
        ucnv_reset(conv_);
        // The buffer has exactly n bytes and no room for a terminator. ICU gives only a warning
        // for that, and U_FAILURE ignores warnings.
        ucnv_fromUChars(conv_, out.data(), n, s.data(), static_cast<int32_t>(s.size()), &status);
        if (U_FAILURE(status)) return std::nullopt;
        return out;
    }

    std::optional<std::u16string> toUnicode(std::string_view bytes) {
        if (!conv_) return std::nullopt;
        if (bytes.empty()) return std::u16string();
        // Keeps the input length and the slightly larger output capacity within int32_t, the type
        // ICU takes for both.
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX / 2)) return std::nullopt;
        // Every supported encoding yields at most one unit per byte, plus a pair per 4 bytes.
        std::u16string out(bytes.size() + 2, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(conv_, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
        // Malformed or cut sequences end up here because the callback stops on them, so no partial
        // text is returned.
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

private:
    UConverter* conv_ = nullptr;
};

// Writes each unit as two bytes in the chosen order; U+4E2D becomes 4E 2D big-endian and 2D 4E
// little-endian.
std::string utf16Bytes(const std::u16string& units, bool bigEndian, bool byteOrderMark) {
    std::string out;
    out.reserve(units.size() * 2 + 2);
    auto put = [&](char16_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    // The mark goes through the same writer as the text, so its bytes show the order used: FF FE
    // when little-endian.
    if (byteOrderMark) put(0xFEFF);
    for (char16_t u : units) put(u);
    return out;
}

// Reads UTF-16 bytes; nullopt for an odd length or an unpaired surrogate.
std::optional<std::string> fromUTF16Bytes(std::string_view bytes, bool bigEndian, bool honourMark) {
    if (bytes.size() % 2) return std::nullopt;
    std::size_t start = 0;
    // A mark overrides the bigEndian argument and is skipped. Without one the argument stands, and
    // when marks are not honoured the bytes FE FF remain in the text as U+FEFF.
    if (honourMark && bytes.size() >= 2) {
        auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFE && b1 == 0xFF) {
            bigEndian = true;
            start = 2;
        } else if (b0 == 0xFF && b1 == 0xFE) {
            bigEndian = false;
            start = 2;
        }
    }
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    // Reached with no units for empty input and for input that holds only a mark; both are valid
    // and give empty text.
    if (units.empty()) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    // Three bytes per unit is enough: a single unit needs at most three in UTF-8, and a surrogate
    // pair needs four for its two units.
    std::string out(units.size() * 3, '\0');
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, units.data(), static_cast<int32_t>(units.size()),
                &status);
    // An unpaired surrogate makes ICU fail here, which is how such input is refused.
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Stores the message and the path in the error's info, so whoever shows the error can name the
// file.
NSErrorPtr fileError(long code, const std::string& path, const std::string& message) {
    ValueDictionary info{{NSLocalizedDescriptionKey, message}, {"NSFilePath", path}};
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, std::move(info));
}

std::optional<std::string> readFile(const std::string& path, NSErrorPtr* error) {
    // Binary mode keeps the bytes as stored, which the decoders depend on for marks and two-byte
    // units.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The error pointer is optional throughout, so it is tested before each write.
        if (error) *error = fileError(NSFileReadNoSuchFileError, path, "The file couldn't be opened because there is no such file.");
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = fileError(NSFileReadUnknownError, path, "The file couldn't be read.");
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

// The Unicode forms are built directly; the rest go through an ICU converter made for this one
// call. NSUTF16StringEncoding writes little-endian with a mark, so "中" gives FF FE 2D 4E, while
// the two forms with a fixed order write no mark.
std::optional<NSData> NSString::dataUsingEncoding(std::string_view s, NSStringEncoding encoding) {
    switch (encoding) {
        // Input is passed through sanitizedUTF8, so this case gives data for any text and never
        // nullopt.
        case NSUTF8StringEncoding: return NSData::fromString(platform::sanitizedUTF8(s));
        case NSUTF16StringEncoding: return NSData::fromString(utf16Bytes(platform::utf16(s), false, true));
        case NSUTF16BigEndianStringEncoding: return NSData::fromString(utf16Bytes(platform::utf16(s), true, false));
        case NSUTF16LittleEndianStringEncoding: return NSData::fromString(utf16Bytes(platform::utf16(s), false, false));
        default: break;
    }
    const char* name = converterName(encoding);
    if (!name) return std::nullopt;
    Converter conv(name);
    auto bytes = conv.fromUnicode(platform::utf16(s));
    if (!bytes) return std::nullopt;
    return NSData::fromString(*bytes);
}

std::optional<std::string> NSString::initWithBytesEncoding(std::string_view bytes, NSStringEncoding encoding) {
    switch (encoding) {
        case NSUTF8StringEncoding:
            // Unlike the encoding direction, bad bytes are refused here, not repaired. Valid bytes
            // come back unchanged, including a leading UTF-8 mark.
            if (!platform::isValidUTF8(bytes)) return std::nullopt;
            return std::string(bytes);
        // Big-endian is only the fallback for input without a mark. Data written by
        // dataUsingEncoding in this encoding is little-endian but carries its mark, so it still
        // reads back correctly.
        case NSUTF16StringEncoding: return fromUTF16Bytes(bytes, true, true);
        case NSUTF16BigEndianStringEncoding: return fromUTF16Bytes(bytes, true, false);
        case NSUTF16LittleEndianStringEncoding: return fromUTF16Bytes(bytes, false, false);
        default: break;
    }
    const char* name = converterName(encoding);
    if (!name) return std::nullopt;
    Converter conv(name);
    auto units = conv.toUnicode(bytes);
    if (!units) return std::nullopt;
    return platform::utf8(*units);
}

// The view borrows the data's bytes only during the call; the decoded text is a separate string.
std::optional<std::string> NSString::initWithDataEncoding(const NSData& data, NSStringEncoding encoding) {
    return initWithBytesEncoding(
        std::string_view(reinterpret_cast<const char*>(data.bytes()), data.length()), encoding);
}

// Zero means either empty text or text that cannot be encoded, so callers that need to tell them
// apart should use dataUsingEncoding. For NSUTF16StringEncoding the count includes the mark: "a"
// gives 4.
NSUInteger NSString::lengthOfBytesUsingEncoding(std::string_view s, NSStringEncoding encoding) {
    if (encoding == NSUTF8StringEncoding) return platform::sanitizedUTF8(s).size();
    auto data = dataUsingEncoding(s, encoding);
    return data ? data->length() : 0;
}

std::optional<std::string> NSString::stringWithContentsOfFile(const std::string& path, NSStringEncoding encoding,
                                                              NSErrorPtr* error) {
    auto bytes = readFile(path, error);
    // readFile has already filled in the error, so it must not be replaced with the encoding error
    // below.
    if (!bytes) return std::nullopt;
    auto text = initWithBytesEncoding(*bytes, encoding);
    if (!text && error)
        *error = fileError(NSFileReadInapplicableStringEncodingError, path,
                           "The file couldn't be opened using the specified text encoding.");
    return text;
}

// Finds the encoding from the bytes: a mark decides first, then UTF-8 is tried, then GB18030.
// UTF-8 comes before GB18030 because plain ASCII is valid in both and is to be reported as UTF-8.
// The bytes D6 D0 are not valid UTF-8, so they fall through and read as "中".
std::optional<std::string> NSString::initWithContentsOfFile(const std::string& path, NSStringEncoding* usedEncoding,
                                                            NSErrorPtr* error) {
    auto bytes = readFile(path, error);
    if (!bytes) return std::nullopt;
    std::string_view b = *bytes;
    // Sets usedEncoding only together with returned text, so after a failure the caller's variable
    // keeps its old value.
    auto found = [&](NSStringEncoding encoding, std::optional<std::string> text) {
        if (text && usedEncoding) *usedEncoding = encoding;
        return text;
    };
    // The three mark bytes are cut off here because the UTF-8 decoder would keep them. Once a mark
    // matches, the later guesses are not tried, even if decoding fails.
    if (b.starts_with("\xEF\xBB\xBF")) {
        if (auto text = initWithBytesEncoding(b.substr(3), NSUTF8StringEncoding))
            return found(NSUTF8StringEncoding, std::move(text));
    } else if (b.starts_with("\xFE\xFF") || b.starts_with("\xFF\xFE")) {
        // The mark is passed along, since the UTF-16 decoder needs it to choose the byte order and
        // skips it itself.
        if (auto text = initWithBytesEncoding(b, NSUTF16StringEncoding))
            return found(NSUTF16StringEncoding, std::move(text));
    } else if (auto text = initWithBytesEncoding(b, NSUTF8StringEncoding)) {
        return found(NSUTF8StringEncoding, std::move(text));
    } else if (auto gb = initWithBytesEncoding(b, platform::kGB18030StringEncoding)) {
        return found(platform::kGB18030StringEncoding, std::move(gb));
    }
    // Reached when the text after a mark is malformed, or when unmarked bytes fit neither UTF-8
    // nor GB18030.
    if (error)
        *error = fileError(NSFileReadInapplicableStringEncodingError, path,
                           "The file couldn't be opened because the text encoding of its contents can't be determined.");
    return std::nullopt;
}
