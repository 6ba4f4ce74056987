#pragma once
// Archives of values and NSCoding objects in the project's own stable format: a binary
// property list whose nodes keep every type apart (text, integer, real, bool, data, date,
// array, dictionary with its key order, NSNull, objects by class name).
//
// Shared references are archived as separate copies, and a cycle of objects cannot be
// archived.

#include <memory>
#include <string>

#include "platform/foundation/storage/NSCoder.h"

class NSError;

class NSKeyedArchiver {
public:
    // Empty data (and a log line) when the value holds an object that does not adopt
    // NSCoding, or objects form a cycle.
    static NSData archivedDataWithRootObject(const Value& root, std::shared_ptr<NSError>* error = nullptr);
    // Written atomically; false when archiving or writing fails.
    static bool archiveRootObjectToFile(const Value& root, const std::string& path);
};

class NSKeyedUnarchiver {
public:
    // Nil for anything but a complete archive of this format, or when it names a class that
    // is not registered, or an object refuses its data. Never throws.
    static Value unarchiveObjectWithData(const NSData& data);
    static Value unarchiveObjectWithFile(const std::string& path);
};
