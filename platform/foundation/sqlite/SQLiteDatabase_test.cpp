/*
 * Runs the SQLite wrapper against a real database file in a temporary folder and checks what
 * callers may rely on: typed values surviving a round trip, transactions and savepoints, error
 * codes, the stored user version, thread ownership and use after close. GoogleTest builds a new
 * fixture for each test, so SetUp starts from an empty schema and no rows carry over. Within a
 * test the steps build on one another: row counts and the shared error slot reflect what ran
 * before.
 */
#include "platform/foundation/sqlite/SQLiteDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/sqlite/SQLiteStatement.h"
#include "tests/support/Sandbox.h"

namespace {

using platform::SQLiteDatabase;
using platform::SQLiteStatement;
using platform::SQLiteStep;
using platform::SQLiteTransaction;

class SQLiteTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use db without a
    // null check.
    void SetUp() override {
        db = SQLiteDatabase::open(dir.file("tamu.sqlite"), &error);
        ASSERT_TRUE(db) << error->localizedDescription();
        ASSERT_TRUE(db->exec("CREATE TABLE LOCALDATA (key TEXT PRIMARY KEY, value BLOB, time REAL, n INTEGER);"
                             "CREATE TABLE DATAVERSION (name TEXT, version INTEGER);",
                             &error));
    }
    // The table name is pasted because SQLite cannot bind identifiers; callers pass literals. A
    // failed query gives -1, which cannot be mistaken for an empty table.
    std::int64_t count(const char* table) {
        auto rows = db->query(std::string("SELECT COUNT(*) AS n FROM ") + table);
        return rows ? rows->at(0)["n"].integerValue() : -1;
    }

    // Members are destroyed in reverse order, so the fixture lets go of db before dir goes away.
    kelotest::TempDir dir;
    std::shared_ptr<SQLiteDatabase> db;
    std::shared_ptr<NSError> error;
};

TEST_F(SQLiteTest, BindByIndexAndNameThenReadColumns) {
    // SQLite numbers the parameters from left to right: ?1 is 1, :value 2, @time 3 and $n 4. The
    // second insert below binds the same four by number.
    auto insert = db->prepare("INSERT INTO LOCALDATA (key, value, time, n) VALUES (?1, :value, @time, $n)", &error);
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert.parameterCount(), 4);
    ASSERT_TRUE(insert.bind(1, "city_list"));
    // The explicit length 3 matters: the literal starts with a NUL byte, so without it the string
    // would be empty.
    ASSERT_TRUE(insert.bind(":value", NSData::fromString(std::string("\0\1\2", 3))));
    ASSERT_TRUE(insert.bind("time", 1450000000.5));  // a bare name finds "@time"
    // This is 2^53 + 1, which a double cannot hold. A detour through double would come back as
    // 9007199254740992.
    ASSERT_TRUE(insert.bind("$n", std::int64_t{9007199254740993}));
    ASSERT_EQ(insert.step(&error), SQLiteStep::Done);
    EXPECT_EQ(db->changes(), 1);
    EXPECT_EQ(db->lastInsertRowId(), 1);

    // The statement runs again with new bindings after a reset.
    ASSERT_TRUE(insert.reset());
    // Clearing follows the reset because SQLite refuses new bindings on a statement that has been
    // stepped and not reset.
    ASSERT_TRUE(insert.clearBindings());
    ASSERT_TRUE(insert.bindText(1, "empty"));
    ASSERT_TRUE(insert.bindBlob(2, NSData()));
    ASSERT_TRUE(insert.bindNull(3));
    ASSERT_TRUE(insert.bind(4, true));
    ASSERT_TRUE(insert.run(&error));

    // Rowids grow in insertion order here, so the "city_list" row comes first and the "empty" row
    // second.
    auto select = db->prepare("SELECT key, value, time, n FROM LOCALDATA ORDER BY rowid");
    ASSERT_EQ(select.step(), SQLiteStep::Row);
    EXPECT_EQ(select.columnCount(), 4);
    EXPECT_EQ(select.columnName(2), "time");
    EXPECT_EQ(select.columnIndex("n"), 3);
    EXPECT_EQ(select.columnIndex("nothing"), -1);
    EXPECT_EQ(select.columnText(0), "city_list");
    EXPECT_EQ(select.columnBlob(1), NSData::fromString(std::string("\0\1\2", 3)));
    EXPECT_EQ(select.columnDouble(2), 1450000000.5);
    EXPECT_EQ(select.columnInt64(3), 9007199254740993);
    EXPECT_EQ(select.columnType(1), platform::SQLiteColumnType::Blob);

    ASSERT_EQ(select.step(), SQLiteStep::Row);
    EXPECT_EQ(select.columnType(1), platform::SQLiteColumnType::Blob);  // empty, but not NULL
    EXPECT_TRUE(select.columnIsNull(2));
    EXPECT_TRUE(select.columnValue(2).isNull());
    // The bool bound to n comes back as the integer 1, since SQLite has no boolean storage type.
    // The NULL time keeps its key in the dictionary.
    EXPECT_EQ(select.rowDictionary(),
              (ValueDictionary{{"key", "empty"}, {"value", NSData()}, {"time", Value::null()}, {"n", 1}}));
    EXPECT_EQ(select.step(), SQLiteStep::Done);
}

TEST_F(SQLiteTest, HostileTextIsBoundNeverPasted) {
    // Quotes, comment markers, LIKE wildcards, an embedded NUL and non-ASCII text. The NUL string
    // needs its length, 3 + 1 + 6 = 10, or it would end after "nul".
    const std::string hostile[] = {
        "' OR 1=1 --",
        "x'); DROP TABLE LOCALDATA; --",
        "100%_",
        std::string("nul\0inside", 10),
        "中文 \U0001F600",
        "\"quoted\"",
    };
    for (const auto& text : hostile)
        ASSERT_TRUE(db->execute("INSERT INTO LOCALDATA (key, value) VALUES (?, ?)", {text, text}, &error))
            << error->localizedDescription();
    EXPECT_TRUE(db->tableExists("LOCALDATA"));
    EXPECT_EQ(count("LOCALDATA"), 6);
    for (const auto& text : hostile) {
        // Equality treats % and _ as plain characters, so "100%_" finds just its own row.
        auto rows = db->query("SELECT key, value FROM LOCALDATA WHERE key = ?", {text});
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 1u) << text;
        EXPECT_EQ((*rows)[0]["key"], Value(text));
    }
    // Without an ESCAPE clause a backslash is an ordinary character in LIKE. The pattern therefore
    // wants a real backslash after "100", which the stored "100%_" lacks.
    auto like = db->query("SELECT key FROM LOCALDATA WHERE key LIKE ?", {"100\\%\\_"});
    ASSERT_TRUE(like);
    EXPECT_TRUE(like->empty());
}

TEST_F(SQLiteTest, TransactionsCommitOrRollBack) {
    {
        SQLiteTransaction tx(*db);
        ASSERT_TRUE(tx.isActive());
        EXPECT_TRUE(db->inTransaction());
        ASSERT_TRUE(db->execute("INSERT INTO DATAVERSION VALUES (?, ?)", {"a", 1}));
        ASSERT_TRUE(tx.commit(&error));
    }
    {
        SQLiteTransaction tx(*db);
        ASSERT_TRUE(db->execute("INSERT INTO DATAVERSION VALUES (?, ?)", {"b", 2}));
        // Leaving the scope without a commit rolls back.
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count("DATAVERSION"), 1);

    // A body that fails halfway leaves nothing behind.
    EXPECT_FALSE(db->transaction([&] {
        // This insert succeeds; the false returned for the missing table is what makes
        // transaction() undo it.
        db->execute("INSERT INTO DATAVERSION VALUES ('c', 3)");
        return db->execute("INSERT INTO NO_SUCH_TABLE VALUES (1)");
    }));
    EXPECT_EQ(count("DATAVERSION"), 1);

    // Nested transactions are savepoints: the inner one can roll back alone.
    EXPECT_TRUE(db->transaction([&] {
        db->execute("INSERT INTO DATAVERSION VALUES ('outer', 1)");
        // The inner false discards the 'inner' row, while the outer body still returns true and
        // commits 'outer'.
        EXPECT_FALSE(db->transaction([&] {
            db->execute("INSERT INTO DATAVERSION VALUES ('inner', 1)");
            return false;
        }));
        return true;
    }));
    auto names = db->query("SELECT name FROM DATAVERSION ORDER BY name");
    ASSERT_TRUE(names);
    // 'a' and 'outer' remain; 'b', 'c' and 'inner' were rolled back. Sorted by name, 'outer' is at
    // index 1.
    ASSERT_EQ(names->size(), 2u);
    EXPECT_EQ((*names)[1]["name"], Value("outer"));

    // An explicit rollback ends the transaction, so a later commit on the same object has to
    // report failure.
    SQLiteTransaction done(*db);
    ASSERT_TRUE(done.rollback());
    EXPECT_FALSE(done.commit(&error));
}

TEST_F(SQLiteTest, ErrorsAreNSErrorValues) {
    EXPECT_FALSE(db->exec("CREATE TABLE LOCALDATA (x)", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::SQLiteErrorDomain);
    EXPECT_EQ(error->code(), SQLITE_ERROR);
    EXPECT_NE(error->localizedDescription().find("already exists"), std::string::npos);

    EXPECT_FALSE(db->prepare("SELEC nothing", &error));
    // One statement per prepare: a second one is an error, while a trailing comment is accepted.
    EXPECT_FALSE(db->prepare("SELECT 1; SELECT 2", &error));
    EXPECT_TRUE(db->prepare("SELECT 1; -- trailing comment"));

    ASSERT_TRUE(db->execute("INSERT INTO LOCALDATA (key) VALUES (?)", {"k"}));
    EXPECT_FALSE(db->execute("INSERT INTO LOCALDATA (key) VALUES (?)", {"k"}, &error));
    EXPECT_EQ(error->code(), SQLITE_CONSTRAINT);
    // code() holds the primary result code, 19. The extended code in userInfo adds the detail: 19
    // + 6 * 256 = 1555 for a duplicate primary key.
    EXPECT_EQ(error->userInfo()[platform::SQLiteExtendedResultCodeKey], Value(SQLITE_CONSTRAINT_PRIMARYKEY));

    // Wrong parameter counts and unbindable values fail before anything runs.
    EXPECT_FALSE(db->execute("INSERT INTO LOCALDATA (key) VALUES (?)", {"a", "b"}, &error));
    auto stmt = db->prepare("INSERT INTO LOCALDATA (key, value) VALUES (?, ?)");
    EXPECT_TRUE(stmt.bind(1, "x"));
    EXPECT_FALSE(stmt.bind(2, ValueArray{1}));
    EXPECT_FALSE(stmt.bind(":missing", 1));
    // Both failed binds poisoned the statement, so the step fails and no half-bound row is
    // inserted. The count stays at 1, the row "k".
    EXPECT_EQ(stmt.step(&error), SQLiteStep::Error);
    EXPECT_EQ(count("LOCALDATA"), 1);

    // SQLite creates a missing file but not the folders above it.
    EXPECT_FALSE(SQLiteDatabase::open(dir.file("no/such/folder/db.sqlite"), &error));
    EXPECT_EQ(error->code(), SQLITE_CANTOPEN);
}

TEST_F(SQLiteTest, UserVersionPersistsWithTheFile) {
    EXPECT_EQ(db->userVersion(), 0);
    ASSERT_TRUE(db->setUserVersion(3));
    // Drops the fixture's connection first, so the version has to come from the file and not from
    // the open object.
    db.reset();
    auto reopened = SQLiteDatabase::open(dir.file("tamu.sqlite"), platform::SQLiteOpenReadOnly, 1.0, &error);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->userVersion(), 3);
    EXPECT_FALSE(reopened->execute("INSERT INTO DATAVERSION VALUES ('x', 1)", {}, &error));
    EXPECT_EQ(error->code(), SQLITE_READONLY);
}

TEST_F(SQLiteTest, AConnectionRefusesOtherThreadsUntilHandedOver) {
    // Starts as true so that the false checked below must come from the refused call on the other
    // thread.
    bool usedElsewhere = true;
    std::shared_ptr<NSError> elsewhere;
    std::thread([&] { usedElsewhere = db->execute("INSERT INTO DATAVERSION VALUES ('t', 1)", {}, &elsewhere); }).join();
    EXPECT_FALSE(usedElsewhere);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->code(), SQLITE_MISUSE);

    std::thread([&] {
        db->transferToCurrentThread();
        usedElsewhere = db->execute("INSERT INTO DATAVERSION VALUES ('t', 1)");
    }).join();
    EXPECT_TRUE(usedElsewhere);
    // The handover moves ownership rather than sharing it, so the original thread is now the one
    // refused until it takes the connection back.
    EXPECT_FALSE(db->execute("SELECT 1"));
    db->transferToCurrentThread();
    EXPECT_EQ(count("DATAVERSION"), 1);
}

TEST_F(SQLiteTest, StatementsOutliveAClosedConnectionSafely) {
    auto stmt = db->prepare("SELECT 1");
    db->close();
    EXPECT_FALSE(db->isOpen());
    // The statement object is still there after the close, but its step reports an error instead
    // of running.
    EXPECT_EQ(stmt.step(&error), SQLiteStep::Error);
    EXPECT_FALSE(db->exec("SELECT 1", &error));
    EXPECT_EQ(error->code(), SQLITE_MISUSE);
}

}  // namespace
