#pragma once
// Property lists: text, numbers (bool, integer and real kept apart), data, dates, arrays and
// dictionaries, read and written as XML 1.0 or binary property lists (libplist underneath).
//
// Nil, NSNull and other objects have no property-list form: a value holding one anywhere
// cannot be written (the reply caches rely on this to skip replies with nulls). Dates are
// kept to the second in XML (as the format has it) and to the microsecond in binary, between
// the years 1933 and 2069. Text holding a NUL character cannot be written either.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"

class NSError;

enum NSPropertyListFormat {
    NSPropertyListOpenStepFormat = 1,  // read only, and only a quoted string
    NSPropertyListXMLFormat_v1_0 = 100,
    NSPropertyListBinaryFormat_v1_0 = 200,
};

class NSPropertyListSerialization {
public:
    using ErrorOut = std::shared_ptr<NSError>*;

    // Nullopt (with an NSPropertyListWriteInvalidError) when the value is not a property list.
    static std::optional<NSData> dataWithPropertyList(const Value& plist, NSPropertyListFormat format,
                                                      ErrorOut error = nullptr);
    // XML or binary, told apart by the bytes; nil (with an NSPropertyListReadCorruptError)
    // when the data is neither. `format` receives the format found.
    static Value propertyListWithData(const NSData& data, NSPropertyListFormat* format = nullptr,
                                      ErrorOut error = nullptr);
    static bool propertyListIsValidForFormat(const Value& plist, NSPropertyListFormat format);
};

// The property list in a file. Besides XML and binary property lists, a file may hold JSON
// (resource lists ship that way); JSON null reads as NSNull. Nil when unreadable.
Value propertyListWithContentsOfFile(const std::string& path);
// The file's dictionary or array; nullopt when unreadable or of the other kind.
std::optional<ValueDictionary> dictionaryWithContentsOfFile(const std::string& path);
std::optional<ValueArray> arrayWithContentsOfFile(const std::string& path);
// Writes an XML property list; false when the value holds something that is not a
// property list (NSNull included) or the write fails.
bool writeToFile(const ValueDictionary& dictionary, const std::string& path, bool atomically);
bool writeToFile(const ValueArray& array, const std::string& path, bool atomically);
