/*
 * Builds the two body formats of the API and reads a query back into a dictionary. The form body
 * sorts its keys and escapes its values; the multipart body keeps the dictionary's order, escapes
 * nothing and puts its one binary value last. Both write values through formText, so types are
 * lost: decodeString gives back texts, and a list of one element returns as a plain text.
 */
#include "core/api/NSDictionary+URLEncoding.h"

#include <algorithm>
#include <vector>

#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "platform/foundation/text/NSString.h"

namespace {

NSData multipart(const ValueDictionary& dictionary, std::string_view fileName, std::string_view contentType) {
    const std::string boundary = KLBundleSettings::multipartBoundary();
    // The opening delimiter is written here, and each text part then adds the delimiter for the
    // part after it. The head therefore always ends ready for another part, which is where the
    // file goes.
    std::string head = "--" + boundary + "\r\n";
    const NSData* file = nullptr;
    std::string fileKey;
    for (const auto& [key, value] : dictionary) {
        if (const NSData* data = value.data()) {
            if (!file) {  // one file per body: the first binary value
                file = data;
                fileKey = key;
            }
            continue;
        }
        head += "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n";
        head += NSDictionary_URLEncoding::formText(value) + "\r\n";
        head += "--" + boundary + "\r\n";
    }
    NSData body = NSData::fromString(head);
    if (file) {
        std::string part = "Content-Disposition: form-data; name=\"" + fileKey + "\";filename=\"" +
                           std::string(fileName) + "\"\r\nContent-Type:\"" + std::string(contentType) + "\"\r\n\r\n";
        body.appendData(NSData::fromString(part));
        body.appendData(*file);
    }
    // The leading line break ends the file's bytes, which bring none of their own.
    body.appendData(NSData::fromString("\r\n--" + boundary + "--\r\n"));
    return body;
}

}  // namespace

namespace NSDictionary_URLEncoding {

std::string formText(const Value& value) {
    return value.description();
}

std::string encodeString(const ValueDictionary& dictionary) {
    // The entries in key order, without copying or looking a key up again. UTF-8 bytes sort as
    // code points, the order of a literal text comparison.
    std::vector<const ValueDictionary::Entry*> entries;
    // The pointers refer into the caller's dictionary, which must not change until the text is
    // built.
    entries.reserve(dictionary.size());
    for (const auto& entry : dictionary) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string out;
    auto append = [&](const std::string& key, const Value& element) {
        if (!out.empty()) out += '&';
        out += key;
        out += '=';
        out += NSString_Encoding::ulrEncodeString(formText(element));
    };
    for (const ValueDictionary::Entry* entry : entries) {
        // {"b": ["1", "2"], "a": "x y"} gives "a=x%20y&b=1&b=2". An empty list writes no pair at
        // all, so its key is missing from the body.
        if (const ValueArray* list = entry->second.array()) {
            for (const Value& element : *list) append(entry->first, element);
        } else {
            append(entry->first, entry->second);
        }
    }
    return out;
}

NSData formJPEGData(const ValueDictionary& dictionary) {
    return multipart(dictionary, "a.jpg", "image/jpeg");
}

NSData formAMRData(const ValueDictionary& dictionary) {
    return multipart(dictionary, "a.amr", "audio/amr");
}

ValueDictionary decodeString(std::string_view query) {
    ValueDictionary out;
    for (const std::string& part : NSString::componentsSeparatedByString(query, "&")) {
        // The value is everything after the first "=": values may hold "=" themselves.
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = part.substr(0, equals);
        const std::string raw = part.substr(equals + 1);
        // A value whose escapes cannot be read keeps its raw text. The key is not unescaped,
        // matching encodeString, which writes keys as they are.
        std::string value =
            NSString::stringByReplacingPercentEscapesUsingEncoding(raw, NSUTF8StringEncoding).value_or(raw);
        Value* existing = out.find(key);
        if (!existing) {
            out.set(key, value);
        } else if (ValueArray* list = existing->array()) {
            list->push_back(Value(value));
        } else {
            // For "a=1&a=2&a=3" the first pair stores the text "1", the second replaces it with
            // the list ["1", "2"], and the third is appended to that list.
            out.set(key, ValueArray{*existing, Value(value)});
        }
    }
    return out;
}

}  // namespace NSDictionary_URLEncoding
