#pragma once
// Keyed coding of objects: a class that adopts NSCoding writes its state into an NSCoder by
// key (encodeWithCoder) and is rebuilt from one (initWithCoder). NSKeyedArchiver and
// NSKeyedUnarchiver drive the coders; a class is found again by its registered name, so it
// is declared with KELO_CLASS (ClassRegistry.h) and can be made by its factory.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSCoder;

// Adopted next to NSObject: `class KLLocation : public NSObject, public NSCoding`.
class NSCoding {
public:
    virtual ~NSCoding() = default;
    virtual void encodeWithCoder(NSCoder& coder) = 0;
    // Called on a fresh instance made by the class's factory. Returns the decoded object:
    // usually self(), possibly another object, or nullptr to fail the whole decoding.
    virtual std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) = 0;
};

class NSCoder : public NSObject {
public:
    struct Context;

    bool allowsKeyedCoding() const { return true; }

    // Encoding. Values are the property-list types, NSNull and NSCoding objects (at any
    // depth inside arrays and dictionaries). A nil object leaves the key out.
    void encodeObject(const Value& object, std::string_view key);
    void encodeInteger(std::int64_t value, std::string_view key) { encodeObject(Value(value), key); }
    void encodeInt64(std::int64_t value, std::string_view key) { encodeObject(Value(value), key); }
    void encodeInt32(std::int32_t value, std::string_view key) { encodeObject(Value(value), key); }
    void encodeDouble(double value, std::string_view key) { encodeObject(Value(value), key); }
    void encodeFloat(float value, std::string_view key) { encodeObject(Value(value), key); }
    void encodeBool(bool value, std::string_view key) { encodeObject(Value(value), key); }

    // Decoding. A missing key gives nil / 0 / NO; numbers convert between integer, real
    // and bool; anything else asked for as a number reads as 0.
    bool containsValueForKey(std::string_view key) const;
    Value decodeObjectForKey(std::string_view key);
    template <class T>
    std::shared_ptr<T> decodeObjectOfClassForKey(std::string_view key) {
        return decodeObjectForKey(key).object<T>();
    }
    std::int64_t decodeIntegerForKey(std::string_view key) const;
    std::int64_t decodeInt64ForKey(std::string_view key) const { return decodeIntegerForKey(key); }
    std::int32_t decodeInt32ForKey(std::string_view key) const;
    double decodeDoubleForKey(std::string_view key) const;
    float decodeFloatForKey(std::string_view key) const { return static_cast<float>(decodeDoubleForKey(key)); }
    bool decodeBoolForKey(std::string_view key) const;

    // Used by the archivers: a coder over one object's fields.
    NSCoder(Context& context, bool decoding) : context_(context), decoding_(decoding) {}
    ValueDictionary& fields() { return fields_; }

private:
    const Value* encodedNumber(std::string_view key) const;

    Context& context_;
    bool decoding_;
    ValueDictionary fields_;  // key -> encoded form
};
