/*
 * Checks what opening a realm does to a file written under another schema version. Each upgrade or
 * refusal test first writes a database with plain SQL, then opens it through RLMRealm with a
 * chosen version, and looks at the result through realm objects or a separate SQLite handle.
 * Together they cover the order of block and steps, column renames, new files, rollback and
 * changes of type or primary key.
 */
#include "platform/services/objectdb/RLMMigration.h"

#include <gtest/gtest.h>

#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/services/sqlstore/SQLTable.h"
#include "platform/services/objectdb/ObjectDbTestSupport.h"
#include "tests/support/ExpectProblem.h"

namespace kelotest {
namespace {

// Supplies the old file and two probes that read it without going through RLMRealm, so they show
// what is really on disk.
class RLMMigrationTest : public ObjectDbTest {
protected:
    // A file as an older version of the app wrote it: people with a column "oldName" (since
    // renamed), no "name", "phone" or flags yet, and no chats table.
    void writeVersion1File() {
        auto db = platform::SQLiteDatabase::open(configuration().path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE \"TestPerson\" (\"ID\" INTEGER PRIMARY KEY, \"cid\" TEXT, \"oldName\" TEXT);"
                             "INSERT INTO \"TestPerson\" VALUES (1, 'a', 'Alice'), (2, 'b''s', 'Bob');"
                             "PRAGMA user_version = 1;"));
    }
    std::vector<platform::SQLColumnInfo> columns(const std::string& table) {
        auto db = platform::SQLiteDatabase::open(configuration().path);
        // A failed column lookup turns into an empty list, so a test that expects 3 columns fails
        // on the count instead of reading a missing value.
        return platform::tableColumns(*db, table).value_or(std::vector<platform::SQLColumnInfo>{});
    }
    std::optional<int> storedVersion() {
        return platform::SQLiteDatabase::open(configuration().path)->userVersion();
    }
};

// Follows one upgrade from version 1 to 2 from start to end: new columns get defaults, the block
// runs, then the steps run, and the new version is stored.
TEST_F(RLMMigrationTest, LowerVersionAddsPropertiesThenRunsTheBlockAndTheSteps) {
    writeVersion1File();
    std::vector<std::string> calls;
    RLMRealmConfiguration c = configuration("test.realm", 2);
    c.migrationBlock = [&](RLMMigration& migration, std::uint64_t oldVersion) {
        calls.push_back("block " + std::to_string(oldVersion));
        migration.enumerateObjects("TestPerson", [&](const ValueDictionary& old, const RLMObjectPtr& now) {
            // The old values, without the new properties; the new object with their defaults.
            EXPECT_FALSE(old.contains("firstLetter"));
            EXPECT_EQ(now->value("firstLetter"), Value("#"));
            now->setValue("name", old["oldName"]);
        });
    };
    // Steps are registered on both sides of the range to show where it ends. With stored version 1
    // and target 2, steps 1 and 2 run, while 0 lies below the range and 3 above it. The step for
    // the old version itself is thus included.
    for (std::uint64_t v : {0, 1, 2, 3}) {
        c.migrationSteps[v] = [&calls, v](RLMMigration& migration) {
            calls.push_back("step " + std::to_string(v));
            EXPECT_TRUE(migration.realm()->inWriteTransaction());
        };
    }
    NSErrorPtr error;
    auto realm = RLMRealm::realmWithConfiguration(c, &error);
    ASSERT_TRUE(realm) << error->localizedDescription();
    EXPECT_EQ(calls, (std::vector<std::string>{"block 1", "step 1", "step 2"}));
    // The steps saw an open write transaction; by the time the realm is returned it has ended.
    EXPECT_FALSE(realm->inWriteTransaction());

    auto people = realm->allObjects<TestPerson>();
    ASSERT_EQ(people->count(), 2u);
    EXPECT_EQ(people->valueForKey("name"), Value(ValueArray{"Alice", "Bob"}));
    EXPECT_EQ(people->valueForKey("cid"), Value(ValueArray{"a", "b's"}));
    EXPECT_EQ(people->valueForKey("isMyFriend"), Value(ValueArray{0, 0}));
    EXPECT_EQ(realm->allObjects<TestChat>()->count(), 0u);  // the new class has its table
    realm.reset();
    EXPECT_EQ(storedVersion(), 2);

    // Opening again at the same version migrates nothing.
    calls.clear();
    realm = RLMRealm::realmWithConfiguration(c, &error);
    ASSERT_TRUE(realm);
    EXPECT_TRUE(calls.empty());
    // The name written by the block is still there after the second open, so it was committed and
    // not just held in memory.
    EXPECT_EQ(realm->objectForPrimaryKey<TestPerson>(2)->get<std::string>("name"), "Bob");
}

// Two of the three renames are refused, one for a quote in the column name and one for an unknown
// class. They return false and log a problem, yet the open succeeds and the good rename is kept.
TEST_F(RLMMigrationTest, RenamedPropertyCopiesItsColumn) {
    kelotest::ExpectProblem badName("cannot rename 'bad\"name'");
    kelotest::ExpectProblem noClass("no stored class named NoSuchClass");
    writeVersion1File();
    RLMRealmConfiguration c = configuration("test.realm", 2);
    c.migrationSteps[2] = [](RLMMigration& migration) {
        EXPECT_TRUE(migration.renamePropertyForClass("TestPerson", "oldName", "name"));
        EXPECT_FALSE(migration.renamePropertyForClass("TestPerson", "bad\"name", "name"));
        EXPECT_FALSE(migration.renamePropertyForClass("NoSuchClass", "a", "b"));
    };
    auto realm = RLMRealm::realmWithConfiguration(c);
    ASSERT_TRUE(realm);
    EXPECT_EQ(realm->allObjects<TestPerson>()->valueForKey("name"), Value(ValueArray{"Alice", "Bob"}));
}

// With no file beforehand there is nothing to migrate, so neither the block nor step 0 runs, even
// though the target is 2. The new file is still stamped with version 2.
TEST_F(RLMMigrationTest, NewFileIsNotMigrated) {
    bool called = false;
    RLMRealmConfiguration c = configuration("test.realm", 2);
    c.migrationBlock = [&](RLMMigration&, std::uint64_t) { called = true; };
    c.migrationSteps[0] = [&](RLMMigration&) { called = true; };
    ASSERT_TRUE(RLMRealm::realmWithConfiguration(c));
    EXPECT_FALSE(called);
    EXPECT_EQ(storedVersion(), 2);
}

// Both refusals must leave version 1, the three original columns and no TestChat table. In the
// second case the block has already created an object when it fails, so the checks also cover
// undoing work done inside the transaction.
TEST_F(RLMMigrationTest, RefusedOpensLeaveTheFileAsItWas) {
    writeVersion1File();
    struct Case {
        const char* name;
        std::uint64_t version;
        bool failInBlock;
        long code;
    };
    const Case cases[] = {
        {"lower than stored", 0, false, RLMErrorSchemaMismatch},
        {"block fails", 2, true, RLMErrorFail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RLMRealmConfiguration config = configuration("test.realm", c.version);
        config.migrationBlock = [&](RLMMigration& migration, std::uint64_t) {
            migration.createObject("TestPerson", {{"ID", 3}, {"cid", "made"}});
            // Passing null exercises the default error, which is why this case expects
            // RLMErrorFail.
            if (c.failInBlock) migration.fail(nullptr);
        };
        NSErrorPtr error;
        EXPECT_EQ(RLMRealm::realmWithConfiguration(config, &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(storedVersion(), 1);
        EXPECT_EQ(columns("TestPerson").size(), 3u);
        EXPECT_FALSE(platform::SQLiteDatabase::open(configuration().path)->tableExists("TestChat"));
    }
}

// The file holds isMyFriend as text where the class now wants a number. At the same version 1 the
// open is refused with an error naming the property. At version 2 it succeeds: 'yes' gives way to
// the default 0, while firstLetter, whose type still matches, keeps 'Q'.
TEST_F(RLMMigrationTest, ChangedKindNeedsANewVersionAndResetsTheValues) {
    {
        // The inner scope ends the life of this handle before the realm opens the same file.
        auto db = platform::SQLiteDatabase::open(configuration().path);
        ASSERT_TRUE(db->exec("CREATE TABLE \"TestPerson\" (\"ID\" INTEGER PRIMARY KEY, \"cid\" TEXT,"
                             " \"isMyFriend\" TEXT, \"firstLetter\" TEXT);"
                             "INSERT INTO \"TestPerson\" VALUES (1, 'a', 'yes', 'Q');"
                             "PRAGMA user_version = 1;"));
    }
    NSErrorPtr error;
    EXPECT_EQ(RLMRealm::realmWithConfiguration(configuration("test.realm", 1), &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), RLMErrorSchemaMismatch);
    EXPECT_NE(error->localizedDescription().find("isMyFriend"), std::string::npos);

    auto realm = RLMRealm::realmWithConfiguration(configuration("test.realm", 2), &error);
    ASSERT_TRUE(realm);
    auto a = realm->objectForPrimaryKey<TestPerson>(1);
    EXPECT_EQ(a->isMyFriend(), 0);
    EXPECT_EQ(a->firstLetter(), "Q");
}

// Here the key sits on cid instead of ID. Raising the version, even to 5, does not help: unlike a
// changed property type, a changed primary key is refused outright.
TEST_F(RLMMigrationTest, ChangedPrimaryKeyIsRefused) {
    {
        auto db = platform::SQLiteDatabase::open(configuration().path);
        ASSERT_TRUE(db->exec("CREATE TABLE \"TestPerson\" (\"ID\" INTEGER, \"cid\" TEXT PRIMARY KEY);"));
    }
    NSErrorPtr error;
    EXPECT_EQ(RLMRealm::realmWithConfiguration(configuration("test.realm", 5), &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), RLMErrorSchemaMismatch);
    EXPECT_NE(error->localizedDescription().find("primary key"), std::string::npos);
}

}  // namespace
}  // namespace kelotest
