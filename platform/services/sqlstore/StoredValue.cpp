/*
 * Maps each stored type to its SQL column type and converts values in both directions.
 * coerceStoredValue is the strict side and refuses what does not fit the type, while
 * storedValueFromColumn is the lenient side and turns whatever a column holds into the type's
 * value or nil. compareStoredValues orders values by rank first and by content within a rank. The
 * functions keep no state.
 */
#include "platform/services/sqlstore/StoredValue.h"

#include <algorithm>
#include <cstring>

namespace platform {

const char* declaredSQLType(StoredType type) {
    switch (type) {
        // Exactly "INTEGER", so that an integer primary key becomes the row id.
        case StoredType::Integer: return "INTEGER";
        // SQLite derives affinity from the text of the declared type: BOOLEAN gets numeric
        // affinity, FLOAT and DOUBLE get real.
        case StoredType::Boolean: return "BOOLEAN";
        case StoredType::Float: return "FLOAT";
        case StoredType::Double: return "DOUBLE";
        case StoredType::Text: return "TEXT";
        // Seconds since 1970; the name keeps real affinity and tells dates from doubles.
        case StoredType::Date: return "DATE_REAL";
        case StoredType::Data: return "BLOB";
    }
    return "BLOB";
}

// Searches through declaredSQLType, so the two mappings cannot disagree. The match is exact,
// letter case included: "INTEGER" is found, while "integer" or "INT" gives nullopt. A new stored
// type must also be added to this list to be recognised.
std::optional<StoredType> storedTypeForDeclaredSQL(std::string_view declared) {
    for (StoredType t : {StoredType::Integer, StoredType::Boolean, StoredType::Float, StoredType::Double,
                         StoredType::Text, StoredType::Date, StoredType::Data}) {
        if (declared == declaredSQLType(t)) return t;
    }
    return std::nullopt;
}

std::string_view storedTypeName(StoredType type) {
    switch (type) {
        case StoredType::Integer: return "integer";
        case StoredType::Boolean: return "boolean";
        case StoredType::Float: return "float";
        case StoredType::Double: return "double";
        case StoredType::Text: return "text";
        case StoredType::Date: return "date";
        case StoredType::Data: return "data";
    }
    return "data";
}

Value zeroStoredValue(StoredType type) {
    switch (type) {
        case StoredType::Integer: return Value(std::int64_t{0});
        case StoredType::Boolean: return Value(false);
        case StoredType::Float:
        // Float shares the double zero, because float values are held as doubles throughout.
        case StoredType::Double: return Value(0.0);
        case StoredType::Text: return Value(std::string());
        case StoredType::Date: return Value(NSDate());
        case StoredType::Data: return Value(NSData());
    }
    return Value();
}

// The result has two levels: nullopt means refused, while an engaged optional holding nil means
// that nil was accepted.
std::optional<Value> coerceStoredValue(StoredType type, const Value& value, bool optional) {
    if (value.isNothing()) {
        if (optional) return Value();
        return std::nullopt;
    }
    // Strings count as numeric, so they are converted and not refused.
    const bool numeric = value.isNumber() || value.isString();
    switch (type) {
        case StoredType::Integer:
            if (!numeric) return std::nullopt;
            return Value(value.integerValue());
        case StoredType::Boolean:
            if (!numeric) return std::nullopt;
            return Value(value.boolValue());
        case StoredType::Float:
            if (!numeric) return std::nullopt;
            // The trip through float drops the precision that type cannot hold: 0.1 becomes about
            // 0.1000000015, still carried as a double.
            return Value(static_cast<double>(static_cast<float>(value.doubleValue())));
        case StoredType::Double:
            if (!numeric) return std::nullopt;
            return Value(value.doubleValue());
        case StoredType::Text:
            if (auto s = value.stringValue()) return Value(std::move(*s));
            return std::nullopt;
        case StoredType::Date:
            // Only a real date passes; a plain number is refused here, although reading a column
            // accepts one as seconds.
            if (value.date()) return value;
            return std::nullopt;
        case StoredType::Data:
            if (value.data()) return value;
            return std::nullopt;
    }
    return std::nullopt;
}

Value storedValueFromColumn(StoredType type, const Value& column) {
    if (column.isNothing()) return Value();
    switch (type) {
        case StoredType::Integer: return Value(column.integerValue());
        case StoredType::Boolean: return Value(column.boolValue());
        case StoredType::Float:
        case StoredType::Double: return Value(column.doubleValue());
        case StoredType::Text:
            if (column.isString()) return column;
            // Bytes found in a text column are read as a string, the mirror of the data case
            // below, which wraps a string's bytes.
            if (auto d = column.data()) return Value(d->string());
            return Value(column.stringValue().value_or(std::string()));
        case StoredType::Date:
            // The number is seconds since 1970, so 86400 gives the start of 2 January 1970 UTC.
            // Anything else in a date column reads as nil.
            if (column.isNumber()) return Value(NSDate::dateWithTimeIntervalSince1970(column.doubleValue()));
            return Value();
        case StoredType::Data:
            if (column.data()) return column;
            if (auto s = column.string()) return Value(NSData::fromString(*s));
            return Value();
    }
    return Value();
}

namespace {

// Follows SQLite's own order across storage classes: NULL, numbers, text, blobs. Dates rank with
// numbers because they are stored as seconds.
int rank(const Value& v) {
    switch (v.type()) {
        case Value::Type::Nil:
        case Value::Type::Null: return 0;
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Double:
        case Value::Type::Date: return 1;
        case Value::Type::String: return 2;
        case Value::Type::Data: return 3;
        default: return 4;
    }
}

// Puts a date on the same scale as its stored number, so the two can be compared.
double secondsOrNumber(const Value& v) {
    if (auto d = v.date()) return d->timeIntervalSince1970();
    return v.doubleValue();
}

int compareBytes(const void* a, std::size_t na, const void* b, std::size_t nb) {
    std::size_t n = std::min(na, nb);
    // Skips memcmp for zero bytes, where the pointers may be null.
    int c = n ? std::memcmp(a, b, n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    // With an equal common part the shorter one comes first: "ab" against "abc" compares two
    // bytes, finds them equal, and gives -1.
    return na < nb ? -1 : na > nb ? 1 : 0;
}

}  // namespace

int compareStoredValues(const Value& a, const Value& b) {
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 1: {
            // Two integers are compared as integers because doubles lose exactness above 2^53:
            // 9007199254740993 and 9007199254740992 would come out equal. Booleans join in as 0
            // and 1.
            const bool ia = a.type() == Value::Type::Integer || a.type() == Value::Type::Bool;
            const bool ib = b.type() == Value::Type::Integer || b.type() == Value::Type::Bool;
            if (ia && ib) {
                auto x = a.integerValue(), y = b.integerValue();
                return x < y ? -1 : x > y ? 1 : 0;
            }
            double x = secondsOrNumber(a), y = secondsOrNumber(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        // Equal ranks guarantee that both sides are strings here, and both data in the next case,
        // so the dereferences hold.
        case 2: return compareBytes(a.string()->data(), a.string()->size(), b.string()->data(), b.string()->size());
        case 3: return compareBytes(a.data()->bytes(), a.data()->length(), b.data()->bytes(), b.data()->length());
        // Two nils compare equal, and so do two values of the last rank, whatever they contain.
        default: return 0;
    }
}

}  // namespace platform
