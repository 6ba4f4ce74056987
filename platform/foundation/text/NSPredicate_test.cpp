/*
 * Runs predicates down two paths and expects the same answer from both: evaluation in memory
 * against dictionaries, and compilation to a WHERE text with bound values that SQLite executes.
 * The PredicateStore fixture fills one in-memory table and one array from the same rows, and its
 * helpers reduce either path to a list of IDs, so a case needs a single expected list. The plain
 * tests need no database: they pin the exact SQL text and parameter order, the formats that must
 * be refused, the comparison rules on single values, and the text a predicate prints. Most tests
 * are tables of cases walked by a loop.
 */
#include "platform/foundation/text/NSPredicate.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

// Rows shaped like the stores' records, with hostile texts in some fields. A missing key is
// nil (NULL in SQL).
const std::vector<std::string> kColumns = {
    "ID",         "friendCid",  "keyPath",   "visible",     "lastReadMsg",       "lastUnreadMsg",
    "cid",        "phone",      "isMyFriend", "isAcceptAddFriend", "isExistPhone", "isRequestAddFriend",
    "isKeloUser", "msgKey",     "createTime", "messageId",   "sendStatus",        "isVisible",
    "unread",     "firstLetter"};

// Rows stand in ascending ID order, and evaluated() relies on it: it returns IDs in array order,
// while the SQL side sorts by ID. Keys left out on purpose supply the nil cases: row 3 has no
// lastReadMsg, and row 4 has neither lastReadMsg, lastUnreadMsg nor phone. Changing a value here
// can change the expected IDs of many cases below.
ValueArray fixtureRows() {
    return {
        ValueDictionary{{"ID", 1},           {"friendCid", "1001"},      {"keyPath", "k1"},
                        {"visible", 1},      {"lastReadMsg", "hi"},      {"lastUnreadMsg", ""},
                        {"cid", "1001"},     {"phone", "13800000001"},   {"isMyFriend", 1},
                        {"isAcceptAddFriend", 1}, {"isExistPhone", 1},   {"isRequestAddFriend", 0},
                        {"isKeloUser", 1},   {"msgKey", "m1"},           {"createTime", "1453795200000"},
                        {"messageId", 5},    {"sendStatus", 1},          {"isVisible", 1},
                        {"unread", 0},       {"firstLetter", "Z"}},
        ValueDictionary{{"ID", 2},           {"friendCid", "robot_1"},   {"keyPath", "k2"},
                        {"visible", 1},      {"lastReadMsg", ""},        {"lastUnreadMsg", ""},
                        {"cid", "robot_1"},  {"phone", ""},              {"isMyFriend", 0},
                        {"isAcceptAddFriend", 0}, {"isExistPhone", 1},   {"isRequestAddFriend", 0},
                        {"isKeloUser", 0},   {"msgKey", "m1"},           {"createTime", "1453795300000"},
                        {"messageId", 6},    {"sendStatus", 2},          {"isVisible", 1},
                        {"unread", 1},       {"firstLetter", "#"}},
        ValueDictionary{{"ID", 3},           {"friendCid", "' OR 1=1"},  {"keyPath", "%"},
                        {"visible", 0},      {"lastUnreadMsg", "new"},   {"cid", "x_y"},
                        {"phone", "13800000003"}, {"isMyFriend", 1},     {"isAcceptAddFriend", 0},
                        {"isExistPhone", 1}, {"isRequestAddFriend", 0},  {"isKeloUser", 1},
                        {"msgKey", "m2"},    {"createTime", "999"},      {"messageId", 7},
                        {"sendStatus", 1},   {"isVisible", 0},           {"unread", 1},
                        {"firstLetter", "A"}},
        ValueDictionary{{"ID", 4},           {"friendCid", "50%off"},    {"keyPath", "k_4"},
                        {"visible", 1},      {"cid", "xay"},             {"isMyFriend", 0},
                        {"isAcceptAddFriend", 0}, {"isExistPhone", 1},   {"isRequestAddFriend", 0},
                        {"isKeloUser", 0},   {"msgKey", "m1"},           {"createTime", "1453795100000"},
                        {"messageId", 4},    {"sendStatus", 1},          {"isVisible", 1},
                        {"unread", 1},       {"firstLetter", "B"}},
    };
}

// Holds the same rows twice, in rows_ and in the table "rows" of a private in-memory database.
// GoogleTest builds a new fixture object for each test, so an index or a change made by one test
// does not reach the next.
class PredicateStore : public ::testing::Test {
protected:
    // The order matters: the connection must be open before functions are installed on it, and the
    // table must exist before the inserts. The ASSERT forms stop at the first failed step, and the
    // test body is then not run.
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // Case-insensitive and MATCHES cases compile to kl_fold and kl_matches, which SQLite knows
        // only on connections where they were registered. Without this call those statements fail
        // to prepare.
        ASSERT_TRUE(platform::registerPredicateSQLFunctions(db_));
        std::string create = "CREATE TABLE rows (";
        // The declared type sets the column's affinity, which decides how SQLite stores and
        // compares values. A numeric column that does not start with "is" has to be listed by name
        // here, or it becomes TEXT and 5 is stored as '5'. createTime is left as TEXT deliberately
        // useful for the cases that compare digits held as text with numbers.
        for (const auto& c : kColumns)
            create += "\"" + c + "\" " + (c == "ID" || c.starts_with("is") || c == "visible" || c == "messageId" ||
                                                  c == "sendStatus" || c == "unread"
                                              ? "INTEGER"
                                              : "TEXT") +
                      (c == kColumns.back() ? ")" : ", ");
        ASSERT_EQ(sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        for (const Value& row : rows_) {
            std::string insert = "INSERT INTO rows VALUES (";
            // Builds one "?" for each column, with the comma before all but the first. The INSERT
            // names no columns, so the values gathered below must follow the order of kColumns, as
            // the CREATE TABLE does.
            for (std::size_t i = 0; i < kColumns.size(); ++i) insert += i ? ", ?" : "?";
            insert += ")";
            std::vector<Value> values;
            for (const auto& c : kColumns) values.push_back(row[c]);
            // An INSERT yields no result rows, so the list is empty. A statement that fails is
            // reported by the expectations inside run, not by this size.
            ASSERT_EQ(run(insert, values).size(), 0u);
        }
    }
    // GoogleTest calls this even after a fatal failure in SetUp; sqlite3_close accepts a null
    // handle. Closing the connection discards the in-memory table.
    void TearDown() override { sqlite3_close(db_); }

    // SQLite counts parameters from 1, so the caller passes its vector index plus one.
    static void bind(sqlite3_stmt* stmt, int index, const Value& v) {
        switch (v.type()) {
            case Value::Type::Bool:
            // SQLite has no boolean storage class, so true and false are bound as the integers 1
            // and 0.
            case Value::Type::Integer: sqlite3_bind_int64(stmt, index, v.integerValue()); break;
            case Value::Type::Double: sqlite3_bind_double(stmt, index, v.doubleValue()); break;
            // The -1 makes SQLite read up to the terminating NUL, and SQLITE_TRANSIENT makes it
            // take its own copy, so the binding does not depend on how long v lives.
            case Value::Type::String: sqlite3_bind_text(stmt, index, v.string()->c_str(), -1, SQLITE_TRANSIENT); break;
            // Anything that is not a scalar handled above, a missing key's nil included, is bound
            // as NULL.
            default: sqlite3_bind_null(stmt, index); break;
        }
    }

    // Runs a statement; the first column of each result row.
    std::vector<std::int64_t> run(const std::string& sql, const std::vector<Value>& parameters) {
        sqlite3_stmt* stmt = nullptr;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one. The null check that follows does the early exit
        // instead.
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
        if (!stmt) return {};
        // Compares the number of "?" in the text with the values supplied. SQLite treats an
        // unbound parameter as NULL without complaint, so a mismatch would otherwise show up only
        // as oddly missing rows.
        EXPECT_EQ(sqlite3_bind_parameter_count(stmt), static_cast<int>(parameters.size())) << sql;
        for (std::size_t i = 0; i < parameters.size(); ++i) bind(stmt, static_cast<int>(i + 1), parameters[i]);
        std::vector<std::int64_t> out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) out.push_back(sqlite3_column_int64(stmt, 0));
        // The loop ends on any code other than SQLITE_ROW, so an error halfway, such as one raised
        // by a registered function, would look like a short result without this check.
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_);
        // sqlite3_close refuses with SQLITE_BUSY while a statement is still open, so each one is
        // finalized here before TearDown.
        sqlite3_finalize(stmt);
        return out;
    }

    // The in-memory half of each comparison: asks the predicate about every row dictionary and
    // collects the IDs of those it accepts.
    std::vector<std::int64_t> evaluated(const NSPredicate& p) const {
        std::vector<std::int64_t> out;
        for (const Value& row : rows_)
            if (p.evaluateWithObject(row)) out.push_back(row["ID"].integerValue());
        return out;
    }

    // The SQL half: compiles the predicate, places its text as the whole WHERE clause and binds
    // its parameters in the order given. A refused compilation is reported as a failure and gives
    // an empty list.
    std::vector<std::int64_t> selected(const NSPredicate& p) {
        NSPredicateSQLOptions options;
        // createTime is a TEXT column, and SQLite would turn a number compared with it into text.
        // Then '999' < '1000' is false and row 3 would be lost from the case "createTime < 1000";
        // the numeric cast restores comparison by value.
        options.comparesAsNumber = [](const std::string& key) { return key == "createTime"; };
        NSErrorPtr error;
        auto sql = p.sqlWhere(options, &error);
        EXPECT_TRUE(sql) << (error ? error->localizedDescription() : "");
        if (!sql) return {};
        return run("SELECT ID FROM rows WHERE " + sql->where + " ORDER BY ID", sql->parameters);
    }

    sqlite3* db_ = nullptr;
    ValueArray rows_ = fixtureRows();
};

// One expected list serves both paths, so a case fails if either is wrong as well as when they
// disagree.
TEST_F(PredicateStore, StoreTextsSelectTheSameRowsEvaluatedAndInSQL) {
    using Ids = std::vector<std::int64_t>;
    struct Case {
        const char* format;
        ValueArray args;
        Ids expected;
    };
    // Several cases turn on nil. In the first, row 2 drops out because both texts are empty, while
    // row 4 stays: it has neither key, and nil differs from ''. "NOT (lastReadMsg > 'a')" keeps
    // rows 3 and 4, since the comparison is plainly false for nil and its negation true; SQL's own
    // three-valued NOT would leave them out.
    const Case cases[] = {
        {"visible=1 and (lastReadMsg !='' or lastUnreadMsg!='')", {}, {1, 4}},
        {"friendCid = %@", {"1001"}, {1}},
        {"friendCid=%@", {"1001"}, {1}},
        {"visible = 1", {}, {1, 2, 4}},
        {"keyPath=%@", {"k_4"}, {4}},
        {"friendCid BEGINSWITH 'robot'", {}, {2}},
        {"cid=%@", {"x_y"}, {3}},
        {"phone=%@", {"13800000003"}, {3}},
        {"isMyFriend = 1", {}, {1, 3}},
        {"isAcceptAddFriend = 1 and isMyFriend = 1", {}, {1}},
        {"isMyFriend = 1 and isExistPhone = 1", {}, {1, 3}},
        {"isMyFriend = 0 and isRequestAddFriend = 0 and isAcceptAddFriend = 0 and isKeloUser = 0 and isExistPhone = 1",
         {},
         {2, 4}},
        {"msgKey=%@", {"m1"}, {1, 2, 4}},
        {"msgKey=%@ and createTime=%@", {"m1", 1453795200000LL}, {1}},
        {"msgKey=%@ and messageId<=%@ and sendStatus=%@", {"m1", 5, 1}, {1, 4}},
        {"msgKey=%@ and isVisible = 1 and messageId <%@", {"m1", 6}, {1, 4}},
        {"msgKey=%@ and isVisible = 1 and createTime <%@", {"m1", 1453795300000LL}, {1, 4}},
        {"msgKey=%@ and isVisible = 1 and unread = 1", {"m1"}, {2, 4}},
        // Text columns of digits compare by value with numbers: "999" < 1000.
        {"createTime < %lld", {1000}, {3}},
        {"firstLetter MATCHES '^[A-Z]'", {}, {1, 3, 4}},
        {"firstLetter MATCHES[c] %@", {"^[a-c]$"}, {3, 4}},
        {"friendCid IN %@", {ValueArray{"1001", "' OR 1=1", "nope"}}, {1, 3}},
        {"ID IN {1, 4}", {}, {1, 4}},
        {"ID IN {}", {}, {}},
        {"NOT (visible = 1)", {}, {3}},
        {"! visible == 1", {}, {3}},
        {"visible == 1 && isMyFriend == 1 || ID == 2", {}, {1, 2}},
        {"visible = 1 aNd isMyFriend = 1", {}, {1}},
        {"friendCid BEGINSWITH[c] 'ROBOT'", {}, {2}},
        {"friendCid ENDSWITH '1=1'", {}, {3}},
        {"lastReadMsg == nil", {}, {3, 4}},
        {"lastReadMsg != NULL", {}, {1, 2}},
        {"ID > 2", {}, {3, 4}},
        {"ID >= %d", {2}, {2, 3, 4}},
        {"ID =< 1 OR ID => 4", {}, {1, 4}},
        {"ID <> 1 AND ID != 2", {}, {3, 4}},
        {"%K = %@", {"cid", "1001"}, {1}},
        {"TRUEPREDICATE", {}, {1, 2, 3, 4}},
        {"FALSEPREDICATE OR ID = -1", {}, {}},
        {"messageId > 4.5", {}, {1, 2, 3}},
        // Rows 3 and 4 have no lastReadMsg: a comparison with it is false, its NOT true.
        {"NOT (messageId > 4.5)", {}, {4}},
        {"NOT (lastReadMsg > 'a')", {}, {2, 3, 4}},
        {"NOT (NOT (lastReadMsg > 'a'))", {}, {1}},
        {"NOT (visible = 1 AND lastReadMsg > 'a')", {}, {2, 3, 4}},
        {"NOT (lastReadMsg IN {'hi'})", {}, {2, 3, 4}},
        {"NOT (lastReadMsg ENDSWITH 'i' OR friendCid BEGINSWITH 'robot')", {}, {3, 4}},
        {"NOT (lastReadMsg CONTAINS 'h' OR lastReadMsg MATCHES 'h.')", {}, {2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Declared inside the loop so that each case starts with an empty error. It is read only
        // in the message of a failed assertion, when the parse has returned null.
        NSErrorPtr error;
        auto p = NSPredicate::predicateWithFormatArgumentArray(c.format, c.args, &error);
        ASSERT_TRUE(p) << error->localizedDescription();
        EXPECT_EQ(evaluated(*p), c.expected);
        EXPECT_EQ(selected(*p), c.expected);
    }
}

// A range reached through AND is one an index serves: a chat's rows after an id are found
// without a pass over the whole conversation. Under a NOT it may not be.
TEST_F(PredicateStore, RangesThroughAndUseAnIndex) {
    // The equality column comes first and the range column second, which lets SQLite seek to one
    // msgKey and then walk only the wanted span of messageId.
    ASSERT_EQ(sqlite3_exec(db_, "CREATE INDEX rows_key_id ON rows (msgKey, messageId)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Returns SQLite's description of how it would run the compiled query. No parameters are
    // bound, because EXPLAIN QUERY PLAN reports the plan without executing the query.
    auto plan = [this](const char* format, const ValueArray& args) {
        auto sql = NSPredicate::predicateWithFormatArgumentArray(format, args)->sqlWhere();
        EXPECT_TRUE(sql);
        sqlite3_stmt* stmt = nullptr;
        const std::string query = "EXPLAIN QUERY PLAN SELECT ID FROM rows WHERE " + sql->where;
        EXPECT_EQ(sqlite3_prepare_v2(db_, query.c_str(), -1, &stmt, nullptr), SQLITE_OK) << query;
        // Column 3 of each plan row holds the readable detail; the rows are joined so that the
        // search text can be found in any of them.
        std::string detail;
        while (sqlite3_step(stmt) == SQLITE_ROW) detail += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
        sqlite3_finalize(stmt);
        return detail;
    };
    struct Case {
        const char* format;
        ValueArray args;
        const char* search;
    };
    // SQLite prints > and < in a plan for >= and <= too, hence the second case's search text. The
    // conditions on isVisible and unread are outside the index and do not appear. If the range
    // were not usable, the plan would show msgKey=? alone.
    const Case cases[] = {
        {"msgKey = %@ and isVisible = 1 and unread = 1 and messageId > %@", {"m1", 5}, "(msgKey=? AND messageId>?)"},
        {"msgKey = %@ and messageId >= %@ and messageId <= %@ and unread = 1", {"m1", 4, 6},
         "(msgKey=? AND messageId>? AND messageId<?)"},
        {"msgKey = %@ and messageId < %@", {"m1", 6}, "(msgKey=? AND messageId<?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_NE(plan(c.format, c.args).find(c.search), std::string::npos) << plan(c.format, c.args);
    }
}

// The compiled text holds as a WHERE condition, and inside AND and OR, not beyond: rows 3 and
// 4 have no lastReadMsg, so the bare comparison is NULL for them where the predicate is false.
TEST_F(PredicateStore, TheWhereTextHoldsOnlyAsAWhereCondition) {
    using Ids = std::vector<std::int64_t>;
    // Row 1 holds "hi" and row 2 holds "", both below "z", so these two are the rows the predicate
    // accepts.
    auto p = NSPredicate::predicateWithFormat("lastReadMsg < %@", "z");
    ASSERT_TRUE(p);
    auto sql = p->sqlWhere();
    ASSERT_TRUE(sql);
    // The added parentheses make IS NULL and NOT below apply to the whole text. It keeps its
    // single "?", so the same parameters serve every query in this test.
    const std::string where = "(" + sql->where + ")";
    EXPECT_EQ(evaluated(*p), (Ids{1, 2}));
    EXPECT_EQ(run("SELECT ID FROM rows WHERE " + where + " ORDER BY ID", sql->parameters), (Ids{1, 2}));
    // For rows 3 and 4 this is NULL AND true, which is NULL and rejected. In the OR query that
    // follows, NULL OR true is true, so row 4 enters through its ID while row 3 stays out.
    EXPECT_EQ(run("SELECT ID FROM rows WHERE " + where + " AND ID > 1 ORDER BY ID", sql->parameters), (Ids{2}));
    EXPECT_EQ(run("SELECT ID FROM rows WHERE " + where + " OR ID = 4 ORDER BY ID", sql->parameters), (Ids{1, 2, 4}));
    // As a value it is NULL, not false, where the column is NULL...
    EXPECT_EQ(run("SELECT ID FROM rows WHERE " + where + " IS NULL ORDER BY ID", sql->parameters), (Ids{3, 4}));
    // ...so a NOT put around the text drops the rows the negated predicate holds for; the
    // negated predicate compiled by itself keeps them.
    EXPECT_EQ(run("SELECT ID FROM rows WHERE NOT " + where + " ORDER BY ID", sql->parameters), (Ids{}));
    auto negated = NSPredicate::predicateWithFormat("NOT (lastReadMsg < %@)", "z");
    ASSERT_TRUE(negated);
    EXPECT_EQ(evaluated(*negated), (Ids{3, 4}));
    EXPECT_EQ(selected(*negated), (Ids{3, 4}));
}

// Each argument is text that would widen the result if it were spliced into SQL or read as a LIKE
// pattern. Both paths must treat it as an ordinary value.
TEST_F(PredicateStore, HostileBoundValuesMatchNothingExtra) {
    using Ids = std::vector<std::int64_t>;
    struct Case {
        const char* format;
        Value arg;
        Ids expected;
    };
    // A malformed pattern such as "(unclosed" still parses, since the pattern is only an argument,
    // and it matches nothing. In SQL it must do so without raising an error, because run expects
    // each statement to end in SQLITE_DONE.
    const Case cases[] = {
        {"friendCid = %@", "' OR 1=1", {3}},          // only the row that holds exactly that text
        {"friendCid = %@", "1001' OR '1'='1", {}},
        {"friendCid = %@", "%", {}},
        {"friendCid = %@", "_", {}},
        {"friendCid = %@", "\"1001\"", {}},
        {"keyPath = %@", "%", {3}},
        {"keyPath = %@", "k%", {}},
        {"cid = %@", "x_y", {3}},                       // "_" is no wildcard: "xay" stays out
        {"friendCid BEGINSWITH %@", "%", {}},
        {"friendCid BEGINSWITH %@", "_", {}},
        {"friendCid BEGINSWITH %@", "50%", {4}},
        {"friendCid BEGINSWITH %@", "'", {3}},
        {"friendCid BEGINSWITH %@", "", {}},
        {"friendCid CONTAINS %@", "%", {4}},
        {"friendCid CONTAINS %@", "_", {2}},
        {"friendCid CONTAINS %@", "' OR '", {}},
        {"friendCid ENDSWITH %@", "%", {}},
        {"keyPath ENDSWITH %@", "_4", {4}},
        {"firstLetter MATCHES %@", ".*' OR 1=1 --", {}},
        {"firstLetter MATCHES %@", "(unclosed", {}},
        {"friendCid IN %@", ValueArray{"%", "_", "' OR 1=1"}, {3}},
        {"ID = %@", "1 OR 1=1", {}},
        {"ID = %d", "1 OR 1=1", {1}},  // %d reads the leading number of the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " with " + c.arg.description());
        // A Value that holds an array is still one argument, so the IN case binds the whole list
        // to its single %@.
        auto p = NSPredicate::predicateWithFormat(c.format, c.arg);
        ASSERT_TRUE(p);
        EXPECT_EQ(evaluated(*p), c.expected);
        EXPECT_EQ(selected(*p), c.expected);
    }
    // Nothing was dropped or changed by any of them.
    EXPECT_EQ(run("SELECT count(*) FROM rows", {}), std::vector<std::int64_t>{4});
}

// Pins the generated text character by character, along with the parameters in "?" order. A change
// to the compiler's spacing or parentheses fails here even when the meaning is the same.
TEST(NSPredicateSQL, CompilesToParametersNeverToSplicedValues) {
    struct Case {
        const char* format;
        ValueArray args;
        std::string where;
        std::vector<Value> parameters;
    };
    // Equality compiles to IS and IS NOT, which give 0 or 1 even for NULL, so under a NOT only the
    // ordered comparison needs COALESCE. With a NULL ID, ID < 20 is NULL, COALESCE makes it 0 and
    // NOT makes it 1, keeping the row. Under two NOTs the bare form returns, since NULL then
    // rejects the row as the predicate does. BEGINSWITH lists its argument twice: once for the
    // length test, once for instr.
    const Case cases[] = {
        {"visible=1 and (lastReadMsg !='' or lastUnreadMsg!='')", {},
         "((\"visible\" IS ?) AND ((\"lastReadMsg\" IS NOT ?) OR (\"lastUnreadMsg\" IS NOT ?)))",
         {1, "", ""}},
        {"friendCid = %@", {"' OR 1=1"}, "(\"friendCid\" IS ?)", {"' OR 1=1"}},
        {"friendCid BEGINSWITH %@", {"robot"},
         "(length(CAST(? AS TEXT)) > 0 AND instr(CAST(\"friendCid\" AS TEXT), CAST(? AS TEXT)) = 1)",
         {"robot", "robot"}},
        {"ID < %d", {20}, "(\"ID\" < ?)", {20}},
        {"ID IN {1, 2}", {}, "(\"ID\" IN (?, ?))", {1, 2}},
        // Under a NOT a comparison with NULL must read false, not NULL.
        {"NOT (ID < %d)", {20}, "(NOT COALESCE(\"ID\" < ?, 0))", {20}},
        {"NOT (NOT ID < %d)", {20}, "(NOT (NOT (\"ID\" < ?)))", {20}},
        {"a == nil", {}, "(\"a\" IS NULL)", {}},
        {"SELFISH = 1", {}, "(\"SELFISH\" IS ?)", {1}},
        {"name ==[c] %@", {"Ab"}, "(kl_fold(\"name\", 1) IS kl_fold(?, 1))", {"Ab"}},
        {"price > %f", {9}, "(\"price\" > ?)", {9.0}},
        {"NOT TRUEPREDICATE", {}, "(NOT 1)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto p = NSPredicate::predicateWithFormatArgumentArray(c.format, c.args);
        ASSERT_TRUE(p);
        auto sql = p->sqlWhere();
        ASSERT_TRUE(sql);
        EXPECT_EQ(sql->where, c.where);
        EXPECT_EQ(sql->parameters, c.parameters);
    }

    // Keys the store does not know, key paths and SELF have no column.
    NSPredicateSQLOptions strict;
    // Maps the one known key to a differently spelled column, which shows that the returned SQL
    // text is used as it stands. All other keys are refused.
    strict.columnForKey = [](const std::string& key) -> std::optional<std::string> {
        if (key == "ID") return "\"id\"";
        return std::nullopt;
    };
    NSErrorPtr error;
    EXPECT_EQ(NSPredicate::predicateWithFormat("ID = 1")->sqlWhere(strict)->where, "(\"id\" IS ?)");
    EXPECT_FALSE(NSPredicate::predicateWithFormat("other = 1")->sqlWhere(strict, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(NSPredicate::predicateWithFormat("user.name = 'a'")->sqlWhere());
    EXPECT_FALSE(NSPredicate::predicateWithFormat("SELF = 'a'")->sqlWhere());
    // The list of an IN must be known when the SQL is built, one "?" for each element; here the
    // right side is a key, so compilation is refused even though both names are plain identifiers.
    EXPECT_FALSE(NSPredicate::predicateWithFormat("ID IN tags")->sqlWhere());
}

TEST(NSPredicateParse, RefusesMalformedFormatsAndArgumentCounts) {
    struct Case {
        const char* format;
        ValueArray args;
    };
    // Covers too few and too many arguments, trailing text, unclosed brackets and quotes, and
    // unknown operators or options. The %K cases matter because a key path becomes part of the
    // predicate itself: text that is not a key path, or a number, is refused.
    const Case cases[] = {
        {"friendCid = '%@'", {"1001"}},  // quoted placeholder: a literal "%@", not the argument
        {"friendCid = \"%d\"", {1}},
        {"a = ", {}},
        {"a = %@", {}},
        {"a = %@", {1, 2}},
        {"a LIKE 'x*'", {}},
        {"a = 1 junk", {}},
        {"(a = 1", {}},
        {"a = 'unterminated", {}},
        {"a ~ 1", {}},
        {"a =[x] 1", {}},
        {"%K = 1", {"x; DROP TABLE rows"}},
        {"%K = 1", {5}},
        {"a = %%", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A new error for each case, so that one left by an earlier refusal cannot satisfy the
        // assertion below.
        NSErrorPtr error;
        EXPECT_FALSE(NSPredicate::predicateWithFormatArgumentArray(c.format, c.args, &error));
        ASSERT_TRUE(error);
        EXPECT_NE(error->localizedDescription().find("Unable to parse the format string"), std::string::npos);
    }
}

TEST(NSPredicateEvaluate, SelfMatchesAndGetters) {
    auto upper = NSPredicate::predicateWithFormat("SELF MATCHES %@", "^[A-Z]");
    ASSERT_TRUE(upper);
    // "ZH" fails although the pattern has no "$": the match must cover the whole text, and
    // "^[A-Z]" covers one letter.
    for (auto [text, expected] : std::vector<std::pair<const char*, bool>>{
             {"Z", true}, {"A", true}, {"ZH", false}, {"#", false}, {"z", false}, {"", false}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(upper->evaluateWithObject(Value(text)), expected);
    }
    EXPECT_TRUE(NSPredicate::predicateWithFormat("SELF MATCHES '^[A-Z]'")->evaluateWithObject(Value("B")));
    EXPECT_TRUE(NSPredicate::predicateWithFormat("SELF.name == 'x'")->evaluateWithObject(Value(ValueDictionary{{"name", "x"}})));
    EXPECT_TRUE(NSPredicate::predicateWithFormat("SELF MATCHES[c] '^[A-Z]'")->evaluateWithObject(Value("b")));
    // Neither a number nor nil raises an error: 5 takes part as the text "5", which is no capital
    // letter, and nil matches nothing.
    EXPECT_FALSE(upper->evaluateWithObject(Value(5)));
    EXPECT_FALSE(upper->evaluateWithObject(Value()));

    // Any object through a getter; key paths walk into dictionaries.
    auto p = NSPredicate::predicateWithFormat("age >= 18 AND user.name BEGINSWITH %@ AND SELF != nil", "张");
    // Counts the getter's calls. The result is 3, one for each comparison: "user.name" asks only
    // for "user" and takes "name" from the dictionary it gets back.
    int asked = 0;
    // The return type is spelled out because the branches return an int, a dictionary, a text and
    // a Value, from which a lambda cannot deduce one type.
    bool result = p->evaluateWithObject([&](const std::string& key) -> Value {
        ++asked;
        if (key == "age") return 20;
        if (key == "user") return ValueDictionary{{"name", "张三"}};
        if (key == "SELF") return "me";
        return Value();
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(p->referencedKeyPaths(), (std::vector<std::string>{"age", "user.name"}));

    // Only "b" passes age > 17: 3 is too small, the text "30" compares by value, and "c" has no
    // age, so its comparison is false.
    ValueArray people{ValueDictionary{{"n", "a"}, {"age", 3}}, ValueDictionary{{"n", "b"}, {"age", "30"}},
                      ValueDictionary{{"n", "c"}}};
    auto adults = platform::filteredArrayUsingPredicate(people, *NSPredicate::predicateWithFormat("age > 17"));
    ASSERT_EQ(adults.size(), 1u);
    EXPECT_EQ(adults[0]["n"], Value("b"));
}

// Evaluates a single value as SELF, in memory only, since SELF has no column in the default SQL
// options.
TEST(NSPredicateEvaluate, ComparisonRules) {
    struct Case {
        const char* format;
        Value self;
        bool expected;
    };
    // "SELF > 'B'" holds for "a" because code point 97 is above 66, whatever a locale's alphabet
    // says. nil and "" stay distinct, and "NOT SELF < 5" is true for nil because the failed
    // comparison counts as false, not as unknown.
    const Case cases[] = {
        {"SELF == 1", Value(1.0), true},
        {"SELF == 1", Value(true), true},
        {"SELF == '1'", Value(1), true},           // a decimal text against a number
        {"SELF == 'abc'", Value(0), false},        // not a number: no match
        {"SELF != 'abc'", Value(0), true},
        {"SELF < 10", Value("9"), true},           // by value, not "9" > "10" by text
        {"SELF < '10'", Value("9"), false},        // two texts compare by code point
        {"SELF > 'B'", Value("a"), true},
        {"SELF ==[c] 'ÉCOLE'", Value("école"), true},
        {"SELF ==[d] 'ecole'", Value("école"), true},
        {"SELF ==[cd] 'ECOLE'", Value("école"), true},
        {"SELF == nil", Value::null(), true},
        {"SELF == nil", Value(""), false},
        {"SELF < 5", Value(), false},
        {"NOT SELF < 5", Value(), true},
        {"SELF IN {1, 2, 3}", Value(2), true},
        {"SELF IN 'abcdef'", Value("cd"), true},
        {"SELF IN 'abcdef'", Value(""), false},
        {"SELF CONTAINS 12", Value(5123), true},   // numbers take part in text operations as text
        {"SELF BEGINSWITH '北'", Value("北京"), true},
        {"SELF ENDSWITH '京'", Value("北京"), true},
        {"SELF == -3", Value(-3), true},
        {"SELF == 1e3", Value(1000), true},
        {"SELF == YES", Value(1), true},
        {"SELF == FALSE", Value(0), true},
        {"SELF == \"say \\\"hi\\\"\"", Value("say \"hi\""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        NSErrorPtr error;
        auto p = NSPredicate::predicateWithFormatArgumentArray(c.format, {}, &error);
        ASSERT_TRUE(p) << error->localizedDescription();
        EXPECT_EQ(p->evaluateWithObject(c.self), c.expected);
    }
}

TEST(NSPredicateText, FormatsAndCombines) {
    auto p = NSPredicate::predicateWithFormat("visible=1 and (lastReadMsg !='' or lastUnreadMsg!='')");
    // The printed form is normalized: "=" becomes "==", keywords become upper case and texts get
    // double quotes with inner quotes escaped. Parentheses remain around the OR because AND binds
    // tighter and the meaning would change without them.
    EXPECT_EQ(p->predicateFormat(), "visible == 1 AND (lastReadMsg != \"\" OR lastUnreadMsg != \"\")");
    EXPECT_EQ(NSPredicate::predicateWithFormat("name BEGINSWITH[cd] %@", "a\"b")->predicateFormat(),
              "name BEGINSWITH[cd] \"a\\\"b\"");
    EXPECT_EQ(NSPredicate::predicateWithFormat("ID IN %@", ValueArray{1, "x"})->predicateFormat(), "ID IN {1, \"x\"}");

    auto both = NSPredicate::andPredicateWithSubpredicates(
        {NSPredicate::predicateWithFormat("a = 1"), NSPredicate::predicateWithFormat("b = 2 OR c = 3")});
    // Combining works on the parsed predicates, not on their texts. Joining the texts would give
    // "a == 1 AND b == 2 OR c == 3", which accepts any object with c equal to 3.
    EXPECT_EQ(both->predicateFormat(), "a == 1 AND (b == 2 OR c == 3)");
    EXPECT_TRUE(both->evaluateWithObject(Value(ValueDictionary{{"a", 1}, {"c", 3}})));
    EXPECT_FALSE(both->evaluateWithObject(Value(ValueDictionary{{"a", 1}})));
    // An empty AND is true and an empty OR is false, so refining with no conditions accepts
    // everything, and choosing among no alternatives accepts nothing.
    EXPECT_TRUE(NSPredicate::andPredicateWithSubpredicates({})->evaluateWithObject(Value()));
    EXPECT_FALSE(NSPredicate::orPredicateWithSubpredicates({})->evaluateWithObject(Value()));
    EXPECT_EQ(both->sqlWhere()->where, "((\"a\" IS ?) AND ((\"b\" IS ?) OR (\"c\" IS ?)))");
}

}  // namespace
