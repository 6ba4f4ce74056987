#include "platform/foundation/storage/NSKeyedArchiver.h"

#include <algorithm>
#include "platform/foundation/logging/Log.h"
#include <vector>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/text/UTF16.h"

// The archive is a binary property list:
//   { "$archiver": "KeloKeyedArchive", "$version": 1, "$top": <node> }
// A node is a plain property-list node for text (valid UTF-8 without NUL), integers, reals,
// bools, data and arrays. Everything else is a dictionary tagged by "$t":
//   {"$t": "nil"}  {"$t": "null"}  {"$t": "date", "v": <seconds since 1970>}
//   {"$t": "text", "v": <data>}                        text that is not plain UTF-8
//   {"$t": "dict", "k": [<node>...], "v": [<node>...]}  keys and values in order
//   {"$t": "obj", "c": <class name>, "k": [...], "v": [...]}
// Plain dictionaries never appear untagged, so no key of the app can be mistaken for a tag.

namespace {

constexpr const char* kArchiverName = "KeloKeyedArchive";
constexpr std::int64_t kVersion = 1;
// Each level of values takes two levels of the property list (a tagged node and its array),
// which must stay within what the property-list reader accepts.
constexpr int kArchiveMaxDepth = 100;

// Text a property-list string node carries unchanged.
bool isPlainText(const std::string& s) {
    return s.find('\0') == std::string::npos && platform::isValidUTF8(s);
}

Value tagged(const char* tag) {
    return Value(ValueDictionary{{"$t", tag}});
}

}  // namespace

struct NSCoder::Context {
    bool failed = false;
    std::string failure;
    int depth = 0;
    std::vector<const NSObject*> encoding;  // objects whose encodeWithCoder is running

    Value fail(std::string why) {
        if (!failed) {
            failed = true;
            failure = std::move(why);
        }
        return Value();
    }

    Value encode(const Value& v);
    Value decode(const Value& node);
    Value encodeObject(const std::shared_ptr<NSObject>& object);
    Value decodeObject(const ValueDictionary& node);
};

namespace {

// Depth guard for one level of nesting.
struct Level {
    explicit Level(int& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
    int& depth;
};

// Splits keys and values of an encoded dictionary or object; false when malformed.
bool keysAndValues(const ValueDictionary& node, const ValueArray*& keys, const ValueArray*& values) {
    keys = node["k"].array();
    values = node["v"].array();
    return keys && values && keys->size() == values->size();
}

}  // namespace

Value NSCoder::Context::encode(const Value& v) {
    if (failed) return Value();
    Level level(depth);
    if (depth > kArchiveMaxDepth) return fail("nesting too deep");
    switch (v.type()) {
        case Value::Type::Nil: return tagged("nil");
        case Value::Type::Null: return tagged("null");
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Double:
        case Value::Type::Data: return v;
        case Value::Type::String:
            if (isPlainText(*v.string())) return v;
            return Value(ValueDictionary{{"$t", "text"}, {"v", NSData::fromString(*v.string())}});
        case Value::Type::Date:
            return Value(ValueDictionary{{"$t", "date"}, {"v", v.date()->timeIntervalSince1970()}});
        case Value::Type::Array: {
            ValueArray out;
            out.reserve(v.array()->size());
            for (const auto& e : *v.array()) out.push_back(encode(e));
            return failed ? Value() : Value(std::move(out));
        }
        case Value::Type::Dictionary: {
            ValueArray keys, values;
            for (const auto& [k, e] : *v.dictionary()) {
                keys.push_back(encode(Value(k)));
                values.push_back(encode(e));
            }
            if (failed) return Value();
            return Value(ValueDictionary{{"$t", "dict"}, {"k", std::move(keys)}, {"v", std::move(values)}});
        }
        case Value::Type::Object: return encodeObject(v.object());
    }
    return fail("unknown value type");
}

Value NSCoder::Context::encodeObject(const std::shared_ptr<NSObject>& object) {
    auto coding = std::dynamic_pointer_cast<NSCoding>(object);
    if (!coding) return fail("object of class " + object->className() + " does not adopt NSCoding");
    if (std::find(encoding.begin(), encoding.end(), object.get()) != encoding.end())
        return fail("objects of class " + object->className() + " form a cycle");
    encoding.push_back(object.get());
    NSCoder coder(*this, false);
    coding->encodeWithCoder(coder);
    encoding.pop_back();
    if (failed) return Value();
    ValueArray keys, values;
    for (const auto& [k, e] : coder.fields()) {
        keys.push_back(encode(Value(k)));
        values.push_back(e);
    }
    return Value(ValueDictionary{
        {"$t", "obj"}, {"c", object->className()}, {"k", std::move(keys)}, {"v", std::move(values)}});
}

Value NSCoder::Context::decode(const Value& node) {
    if (failed) return Value();
    Level level(depth);
    if (depth > kArchiveMaxDepth) return fail("nesting too deep");
    switch (node.type()) {
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Double:
        case Value::Type::Data:
        case Value::Type::String:
        case Value::Type::Date: return node;
        case Value::Type::Array: {
            ValueArray out;
            out.reserve(node.array()->size());
            for (const auto& e : *node.array()) {
                out.push_back(decode(e));
                if (failed) return Value();
            }
            return Value(std::move(out));
        }
        case Value::Type::Dictionary: break;
        default: return fail("unexpected node");
    }
    const ValueDictionary& d = *node.dictionary();
    const std::string* tag = d["$t"].string();
    if (!tag) return fail("untagged dictionary");
    if (*tag == "nil") return Value();
    if (*tag == "null") return Value::null();
    if (*tag == "date") {
        if (!d["v"].isNumber()) return fail("malformed date");
        return Value(NSDate::dateWithTimeIntervalSince1970(d["v"].doubleValue()));
    }
    if (*tag == "text") {
        const NSData* bytes = d["v"].data();
        if (!bytes) return fail("malformed text");
        return Value(bytes->string());
    }
    if (*tag == "dict") {
        const ValueArray *keys = nullptr, *values = nullptr;
        if (!keysAndValues(d, keys, values)) return fail("malformed dictionary");
        ValueDictionary out;
        for (std::size_t i = 0; i < keys->size(); ++i) {
            Value key = decode((*keys)[i]);
            if (failed) return Value();
            if (!key.isString()) return fail("dictionary key is not text");
            out.set(*key.string(), decode((*values)[i]));
            if (failed) return Value();
        }
        return Value(std::move(out));
    }
    if (*tag == "obj") return decodeObject(d);
    return fail("unknown tag " + *tag);
}

Value NSCoder::Context::decodeObject(const ValueDictionary& node) {
    const std::string* className = node["c"].string();
    const ValueArray *keys = nullptr, *values = nullptr;
    if (!className || !keysAndValues(node, keys, values)) return fail("malformed object");
    Class cls = NSClassFromString(*className);
    if (!cls) return fail("unknown class " + *className);
    auto coding = std::dynamic_pointer_cast<NSCoding>(cls->create());
    if (!coding) return fail("class " + *className + " does not adopt NSCoding");
    NSCoder coder(*this, true);
    for (std::size_t i = 0; i < keys->size(); ++i) {
        Value key = decode((*keys)[i]);
        if (failed) return Value();
        if (!key.isString()) return fail("field key is not text");
        coder.fields().set(*key.string(), (*values)[i]);
    }
    auto result = coding->initWithCoder(coder);
    if (failed) return Value();
    if (!result) return fail("class " + *className + " refused its data");
    return Value(result);
}

// NSCoder

void NSCoder::encodeObject(const Value& object, std::string_view key) {
    if (decoding_) {
        platform::log::warn("archive: encodeObject called while decoding (key {})", key);
        return;
    }
    if (object.isNil()) {
        fields_.erase(key);
        return;
    }
    fields_.set(key, context_.encode(object));
}

bool NSCoder::containsValueForKey(std::string_view key) const {
    return fields_.contains(key);
}

Value NSCoder::decodeObjectForKey(std::string_view key) {
    if (!decoding_) return Value();
    const Value* node = fields_.find(key);
    if (!node) return Value();
    return context_.decode(*node);
}

const Value* NSCoder::encodedNumber(std::string_view key) const {
    const Value* node = decoding_ ? fields_.find(key) : nullptr;
    return node && node->isNumber() ? node : nullptr;
}

std::int64_t NSCoder::decodeIntegerForKey(std::string_view key) const {
    const Value* n = encodedNumber(key);
    return n ? n->integerValue() : 0;
}

std::int32_t NSCoder::decodeInt32ForKey(std::string_view key) const {
    const Value* n = encodedNumber(key);
    return n ? n->intValue() : 0;
}

double NSCoder::decodeDoubleForKey(std::string_view key) const {
    const Value* n = encodedNumber(key);
    return n ? n->doubleValue() : 0.0;
}

bool NSCoder::decodeBoolForKey(std::string_view key) const {
    const Value* n = encodedNumber(key);
    return n && n->boolValue();
}

// Archivers

NSData NSKeyedArchiver::archivedDataWithRootObject(const Value& root, std::shared_ptr<NSError>* error) {
    NSCoder::Context context;
    Value top = context.encode(root);
    std::optional<NSData> data;
    if (!context.failed) {
        ValueDictionary archive{{"$archiver", kArchiverName}, {"$version", kVersion}, {"$top", std::move(top)}};
        data = NSPropertyListSerialization::dataWithPropertyList(Value(std::move(archive)),
                                                                 NSPropertyListBinaryFormat_v1_0, error);
        if (!data) context.fail("property list refused");
    }
    if (context.failed) {
        platform::log::warn("archive: cannot archive: {}", context.failure);
        if (error && !*error)
            *error = NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListWriteInvalidError,
                                              "The value cannot be archived: " + context.failure);
        return NSData();
    }
    return std::move(*data);
}

bool NSKeyedArchiver::archiveRootObjectToFile(const Value& root, const std::string& path) {
    std::shared_ptr<NSError> error;
    NSData data = archivedDataWithRootObject(root, &error);
    if (error) return false;
    return platform::writeFile(path, data, true);
}

Value NSKeyedUnarchiver::unarchiveObjectWithData(const NSData& data) {
    if (data.empty()) return Value();
    NSPropertyListFormat format{};
    Value plist = NSPropertyListSerialization::propertyListWithData(data, &format);
    const Value& top = plist["$top"];
    if (format != NSPropertyListBinaryFormat_v1_0 || !plist["$archiver"].isString() ||
        *plist["$archiver"].string() != kArchiverName || !plist["$version"].isNumber() ||
        plist["$version"].integerValue() > kVersion || top.isNil()) {
        platform::log::warn("archive: data is not an archive");
        return Value();
    }
    NSCoder::Context context;
    Value result = context.decode(top);
    if (context.failed) {
        platform::log::warn("archive: cannot unarchive: {}", context.failure);
        return Value();
    }
    return result;
}

Value NSKeyedUnarchiver::unarchiveObjectWithFile(const std::string& path) {
    auto data = platform::readFile(path);
    return data ? unarchiveObjectWithData(*data) : Value();
}
