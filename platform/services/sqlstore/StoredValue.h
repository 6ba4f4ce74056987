#pragma once
// The typed values the SQLite-backed stores keep in their columns, and the rules both stores
// share: what a written Value becomes, what a read column becomes, the declared SQL type of
// each kind, and the order SQLite sorts them in (so rows sorted in memory agree with rows
// sorted by ORDER BY).

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/Value.h"

namespace platform {

enum class StoredType { Integer, Boolean, Float, Double, Text, Date, Data };

// The declared column type. Each gives SQLite the fitting affinity and names the kind
// exactly, so an existing table tells which kind each column was made for.
const char* declaredSQLType(StoredType type);
std::optional<StoredType> storedTypeForDeclaredSQL(std::string_view declared);
std::string_view storedTypeName(StoredType type);

// The value a column of the type holds when nothing was given: 0, false, "", empty data,
// the 1970 date.
Value zeroStoredValue(StoredType type);

// What a written value becomes: numbers and number texts convert (NSString's reading rules),
// floats round to single precision, texts take numbers as NSNumber prints them, dates take
// only dates, data only data. Nil and NSNull become nil when the column is optional. Nullopt
// when the value cannot be stored (the write is then refused).
std::optional<Value> coerceStoredValue(StoredType type, const Value& value, bool optional);

// What a read column becomes (SQL NULL -> nil).
Value storedValueFromColumn(StoredType type, const Value& column);

// SQLite's order of stored values: nil first, then numbers (bools, dates as their seconds)
// by value, then texts by their bytes, then data by bytes. <0, 0, >0.
int compareStoredValues(const Value& a, const Value& b);

}  // namespace platform
