#pragma once
// Predicates from a format text and bound arguments. A placeholder is always bound as a value,
// never spliced into the text, so an argument cannot change the predicate's meaning.
//
// Grammar (keywords in any case):
//   predicate  := or
//   or         := and (("OR" | "||") and)*
//   and        := not (("AND" | "&&") not)*
//   not        := ("NOT" | "!") not | "(" predicate ")" | "TRUEPREDICATE" | "FALSEPREDICATE" | comparison
//   comparison := expression operator expression
//   operator   := ("=" | "==" | "!=" | "<>" | "<" | "<=" | "=<" | ">" | ">=" | "=>"
//                  | "BEGINSWITH" | "ENDSWITH" | "CONTAINS" | "MATCHES" | "IN") ["[c]" | "[d]" | "[cd]"]
//   expression := keypath | "SELF" | "quoted text" | 'quoted text' | integer | decimal
//                 | TRUE | FALSE | YES | NO | NIL | NULL | "{" expression, ... "}" | placeholder
//   placeholder:= %@ (the argument as it is) | %d %i %ld %lld %u %lu %llu (as an integer)
//                 | %f %lf (as a double) | %K (a key path named by the argument)
// A quoted placeholder ('%@') is refused: it would compare with the text "%@" itself.
//
// Comparing: numbers by value; texts by code point, a text that is a decimal number compares
// by value with a number (a text column of millisecond digits against 1453795200000);
// nil/null equal only each other. BEGINSWITH, ENDSWITH, CONTAINS and IN on a text never match
// an empty text. MATCHES is a whole-text ICU match.
//
// The same predicate compiles to an SQL expression with "?" parameters for the SQLite-backed
// stores. Text operations compile to instr()/substr() (no LIKE wildcards), [c]/[d] and MATCHES
// to functions that platform::registerPredicateSQLFunctions installs on the connection.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

struct sqlite3;

// A WHERE expression and the values for its "?" parameters, in order.
struct NSPredicateSQL {
    std::string where;
    std::vector<Value> parameters;
};

struct NSPredicateSQLOptions {
    // The SQL text of the column that holds a key; nullopt refuses the key (the compilation
    // fails). Unset: plain identifiers, double-quoted; "SELF" and key paths are refused.
    std::function<std::optional<std::string>(const std::string& key)> columnForKey;
    // Keys held as text that compare by value with number arguments (CAST AS NUMERIC).
    std::function<bool(const std::string& key)> comparesAsNumber;
};

class NSPredicate : public NSObject {
public:
    using KeyValueGetter = std::function<Value(const std::string& key)>;
    struct Node;

    // nullptr (and the error) when the format does not parse or the arguments do not fit it.
    static std::shared_ptr<NSPredicate> predicateWithFormatArgumentArray(std::string_view format,
                                                                        const ValueArray& arguments,
                                                                        NSErrorPtr* error = nullptr);
    template <class... Args>
        requires(std::is_constructible_v<Value, Args &&> && ...)
    static std::shared_ptr<NSPredicate> predicateWithFormat(std::string_view format, Args&&... args) {
        return predicateWithFormatArgumentArray(format, ValueArray{Value(std::forward<Args>(args))...});
    }
    static std::shared_ptr<NSPredicate> predicateWithValue(bool value);
    // NSCompoundPredicate's two forms, for refining a query.
    static std::shared_ptr<NSPredicate> andPredicateWithSubpredicates(
        const std::vector<std::shared_ptr<NSPredicate>>& subpredicates);
    static std::shared_ptr<NSPredicate> orPredicateWithSubpredicates(
        const std::vector<std::shared_ptr<NSPredicate>>& subpredicates);

    explicit NSPredicate(std::shared_ptr<const Node> root);

    // A dictionary's keys (key paths go into nested dictionaries); SELF is the value itself.
    bool evaluateWithObject(const Value& object) const;
    // Any object: each key (the first part of a key path) is asked of the getter; "SELF" asks
    // the getter for "SELF".
    bool evaluateWithObject(const KeyValueGetter& getter) const;

    // nullopt (and the error) when a key is refused or a form has no SQL equivalent.
    // The text is a WHERE condition: use it as a whole WHERE clause, or AND or OR it into one.
    // A comparison reached only through AND and OR stays bare so that an index can serve it,
    // which leaves the text NULL (not 0) for some rows where the predicate is false: in a WHERE
    // both reject the row. Never put it under a NOT, nor use it as a value (a selected column,
    // a CASE, a comparison, an ORDER BY): there a NULL column's row comes out wrong, silently.
    // To negate, negate the predicate and compile that.
    std::optional<NSPredicateSQL> sqlWhere(const NSPredicateSQLOptions& options = {},
                                           NSErrorPtr* error = nullptr) const;

    // The predicate as text, arguments written in ("friendCid == \"robot\"").
    std::string predicateFormat() const;
    std::string description() const override { return predicateFormat(); }
    // Every key path the predicate reads, in order of appearance (SELF not included).
    std::vector<std::string> referencedKeyPaths() const;

private:
    std::shared_ptr<const Node> root_;
};

namespace platform {

// Installs kl_fold(text, flags) and kl_matches(text, pattern, flags) on a connection; false
// when SQLite refuses them.
bool registerPredicateSQLFunctions(sqlite3* db);

ValueArray filteredArrayUsingPredicate(const ValueArray& array, const NSPredicate& predicate);

}  // namespace platform
