/*
 * Runs the per-user database service against real files in the test's Documents and Caches
 * folders. Most tests log a user in, take the service from userService() and work with
 * StoreTestNote records, created through KLRealmObject or written directly. The login has to come
 * first, because the cid at the time of the call decides which file is opened. Later tests switch
 * users, prepare folders or old files before the first opening, and check which paths, records and
 * migration steps result.
 */
#include "core/store/KLRealmService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/session/KLAuth.h"
#include "core/store/KLRealmObject.h"
#include "core/store/KLStorePaths.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/objectdb/RLMMigration.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/services/objectdb/RLMRealmConfiguration.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/PlatformTest.h"

namespace {

namespace fs = std::filesystem;

// A record of the per-user database, as the features declare theirs.
class StoreTestNote : public KLRealmObject {
    RLM_OBJECT(StoreTestNote)
    std::string text() const { return get<std::string>("text"); }
    void setText(const std::string& text) { setValue("text", text); }
    std::int64_t count() const { return get<std::int64_t>("count"); }
};

}  // namespace

RLM_OBJECT_DEFINE(StoreTestNote, KLRealmObject) {
    // These columns join the "ID" key that comes with KLRealmObject. A record written without them
    // gets the empty text and 0.
    schema.text("text", "").integer("count", 0);
}

namespace {

class KLRealmServiceTest : public kelotest::PlatformTest {
protected:
    // Changes the session and nothing else; the database follows at the next userService() call.
    static void login(const std::string& cid) { KLAuth::saveSession(cid, "token-" + cid); }
    static void logout() { KLAuth::logoutCompletion({}); }
    // Takes the whole creation path, with next ID, block and add, so it gives nullptr when the
    // user's database is not open.
    static std::shared_ptr<StoreTestNote> note(const std::string& text) {
        return KLRealmObject::createNewWithBlock<StoreTestNote>(
            [&](const std::shared_ptr<StoreTestNote>& n) { n->setText(text); });
    }
    // Reads the ID by its property name because the service returns objects of the base type.
    static std::vector<std::int64_t> ids(const std::vector<std::shared_ptr<RLMObject>>& objects) {
        std::vector<std::int64_t> out;
        for (const auto& o : objects) out.push_back(o->get<std::int64_t>("ID"));
        return out;
    }
    // Counts down with both ends included: range(11, 7) is 11, 10, 9, 8, 7.
    static std::vector<std::int64_t> range(std::int64_t from, std::int64_t downTo) {
        std::vector<std::int64_t> out;
        for (auto i = from; i >= downTo; --i) out.push_back(i);
        return out;
    }
    static std::string documents(const std::string& relative) {
        return NSPath::stringByAppendingPathComponent(platform::documentsDirectory(), relative);
    }
};

TEST_F(KLRealmServiceTest, OpensTheUsersFileWithSchemaVersionTwoAndEveryStoredClass) {
    login("1001");
    auto service = KLRealmService::userService();
    EXPECT_EQ(service->domain(), "1001");
    ASSERT_TRUE(service->realm());
    EXPECT_EQ(service->realm()->path(), documents("1001/realmdb.realm"));
    EXPECT_EQ(service->realm()->schemaVersion(), 2u);
    // The service lists no classes in its configuration, so finding both here shows that a defined
    // class becomes part of the database by itself.
    EXPECT_TRUE(service->realm()->schemaForClassName("KLRealmBlackUser"));
    EXPECT_TRUE(service->realm()->schemaForClassName("StoreTestNote"));
    // The same user keeps the same service and the same open database.
    EXPECT_EQ(KLRealmService::userService(), service);

    auto black = std::dynamic_pointer_cast<KLRealmBlackUser>(
        service->createOrUpdateWithClass("KLRealmBlackUser", ValueDictionary{}));
    ASSERT_TRUE(black);
    // The dictionary named no key, so the record was stored under the default cid, the empty text.
    EXPECT_EQ(black->cid(), "");
    EXPECT_STREQ(KLRealmBlackUser::primaryKey(), "cid");
    EXPECT_STREQ(KLRealmObject::primaryKey(), "ID");
}

TEST_F(KLRealmServiceTest, NewIdsAreTheHighestPlusOneAndReuseADeletedHighest) {
    login("1001");
    EXPECT_EQ(note("a")->ID(), 1);
    EXPECT_EQ(note("b")->ID(), 2);
    auto third = note("c");
    EXPECT_EQ(third->ID(), 3);
    EXPECT_EQ(third->text(), "c");
    auto service = KLRealmService::userService();
    // This compares addresses: the query gives back the very object that was added, not a second
    // one with the same values.
    EXPECT_EQ(service->lastObjectOfClass("StoreTestNote"), third);

    ASSERT_TRUE(service->removeObject(third));
    // The pointer can still be held after the removal, but the object reports that its record is
    // gone.
    EXPECT_TRUE(third->isInvalidated());
    // With 3 removed the highest stored ID is 2, so 3 is given out a second time.
    EXPECT_EQ(note("again")->ID(), 3);
    // An empty block is allowed.
    EXPECT_EQ(KLRealmObject::createNewWithBlock<StoreTestNote>(nullptr)->ID(), 4);
}

TEST_F(KLRealmServiceTest, PagesByIdHighestFirst) {
    login("1001");
    // The class starts empty, so these notes get the IDs 1 to 30.
    for (int i = 0; i < 30; ++i) note("n" + std::to_string(i));
    struct Case {
        std::int64_t n, maxId;
        std::vector<std::int64_t> expected;
    };
    // The cases cover both limits and their special values. {-3, 3} falls back to 20 objects but
    // finds just 2 and 1 below 3. {5, 1} is a real bound with nothing below it, since "all" begins
    // at maxId 0.
    const Case cases[] = {
        {0, 0, range(30, 11)},     // 20 highest
        {5, 100, range(30, 26)},   // below 100
        {5, 12, range(11, 7)},
        {-3, 3, range(2, 1)},
        {50, 0, range(30, 1)},
        {5, 1, {}},
    };
    auto service = KLRealmService::userService();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " max " << c.maxId);
        EXPECT_EQ(ids(service->objects(c.n, c.maxId, "StoreTestNote")), c.expected);
    }
    EXPECT_EQ(KLRealmObject::obejcts<StoreTestNote>(2, 10).size(), 2u);
    // Below 10 the two highest are 9 and 8, so the typed page starts with 9.
    EXPECT_EQ(KLRealmObject::obejcts<StoreTestNote>(2, 10)[0]->ID(), 9);
}

TEST_F(KLRealmServiceTest, WritesAddUpdateRemoveAndQueryWithBoundValues) {
    login("1001");
    auto service = KLRealmService::userService();
    // No record with ID 5 exists yet, so this call creates it; the next one with the same ID
    // updates it.
    ASSERT_TRUE(service->createOrUpdateWithClass("StoreTestNote",
                                                 ValueDictionary{{"ID", 5}, {"text", "a"}, {"count", 7}}));
    // A partial dictionary changes only the properties it names.
    auto updated = service->createOrUpdateWithClass("StoreTestNote", ValueDictionary{{"ID", 5}, {"text", "b"}});
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->get<std::string>("text"), "b");
    // The 7 comes from the first write, because the second dictionary did not name "count".
    EXPECT_EQ(updated->get<std::int64_t>("count"), 7);

    auto quoted = alloc<StoreTestNote>();
    quoted->setID(6);
    // Quotes and an "or" would change the meaning of a predicate if they were pasted into it. As a
    // bound argument the text has to match as it stands, and match this one record.
    quoted->setText("O'Brien\" or 1=1");
    auto other = alloc<StoreTestNote>();
    other->setID(7);
    other->setText("x");
    ASSERT_TRUE(service->addObjectFromArray({quoted, other}));
    auto replacement = alloc<StoreTestNote>();
    replacement->setID(7);
    replacement->setText("y");
    ASSERT_TRUE(service->addObject(replacement));  // same key: updated, not added

    EXPECT_EQ(ids(service->objectsWhere("text = %@", {Value("O'Brien\" or 1=1")}, "ID", true, "StoreTestNote")),
              (std::vector<std::int64_t>{6}));
    EXPECT_EQ(ids(service->objectsWhere("text != %@", {Value("zzz")}, "ID", false, "StoreTestNote")),
              (std::vector<std::int64_t>{7, 6, 5}));
    // This overload passes no arguments. IDs 6 and 7 match, and sorting by text puts the one
    // starting with "O" before the "y" written by the replacement.
    EXPECT_EQ(ids(service->objectsWhere("ID >= 6", "text", true, "StoreTestNote")), (std::vector<std::int64_t>{6, 7}));
    // A query that cannot run gives nothing instead of everything.
    kelotest::ExpectProblem unreadable("the query \"text = = 'x'\" cannot be read");
    EXPECT_TRUE(service->objectsWhere("text = = 'x'", "ID", true, "StoreTestNote").empty());

    // One object without an upper bound is the highest, ID 7, which leaves 6 and 5.
    ASSERT_TRUE(service->removeObjectFromArray(service->objects(1, 0, "StoreTestNote")));
    EXPECT_EQ(ids(service->objects(0, 0, "StoreTestNote")), (std::vector<std::int64_t>{6, 5}));
    // A record of a second class shows the difference between the two calls below:
    // removeAllDataWithClass leaves it, and clean() deletes it.
    service->createOrUpdateWithClass("KLRealmBlackUser", ValueDictionary{{"cid", "9"}});
    ASSERT_TRUE(service->removeAllDataWithClass("StoreTestNote"));
    EXPECT_FALSE(service->lastObjectOfClass("StoreTestNote"));
    EXPECT_EQ(service->realm()->allObjects("KLRealmBlackUser")->count(), 1u);
    ASSERT_TRUE(service->clean());
    EXPECT_EQ(service->realm()->allObjects("KLRealmBlackUser")->count(), 0u);
}

TEST_F(KLRealmServiceTest, WritesJoinATransactionTheCallerOpened) {
    login("1001");
    auto service = KLRealmService::userService();
    ASSERT_TRUE(service->realm()->beginWriteTransaction());
    auto n = alloc<StoreTestNote>();
    n->setID(1);
    EXPECT_TRUE(service->addObject(n));
    // addObject reported success but must not have committed, since the transaction belongs to the
    // test.
    EXPECT_TRUE(service->realm()->inWriteTransaction());
    // Cancelling takes the added record away again. Had addObject committed on its own, the record
    // would still be found below.
    service->realm()->cancelWriteTransaction();
    EXPECT_FALSE(service->lastObjectOfClass("StoreTestNote"));
}

TEST_F(KLRealmServiceTest, EachUserHasTheirOwnFileAndAUserSwitchChangesTheService) {
    login("1001");
    note("mine");
    auto first = KLRealmService::userService();

    logout();
    login("2002");
    auto second = KLRealmService::userService();
    // first is still held, so the new service cannot happen to sit at the same address and the
    // comparison means something.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->domain(), "2002");
    EXPECT_EQ(second->realm()->path(), documents("2002/realmdb.realm"));
    EXPECT_FALSE(second->lastObjectOfClass("StoreTestNote"));

    // Goes straight from 2002 to 1001 without a logout; the changed cid alone makes the service
    // change.
    login("1001");
    auto back = KLRealmService::userService();
    ASSERT_TRUE(back->lastObjectOfClass("StoreTestNote"));
    EXPECT_EQ(back->lastObjectOfClass("StoreTestNote")->get<std::string>("text"), "mine");
}

TEST_F(KLRealmServiceTest, WithoutAUserTheDefaultDatabaseServesAndTheServiceIsRemade) {
    auto first = KLRealmService::userService();
    EXPECT_FALSE(first->domain());
    ASSERT_TRUE(first->realm());
    EXPECT_EQ(first->realm()->path(), RLMRealmConfiguration::defaultConfiguration().path);
    // Without a cid no held service is reused, so the second call builds another one on the same
    // default database.
    EXPECT_NE(KLRealmService::userService(), first);
}

TEST_F(KLRealmServiceTest, AFolderLeftInCachesMovesToDocumentsWithItsContents) {
    // The old folder has to exist before the first userService() call for 777, because the move is
    // tried only while Documents has no such folder.
    const std::string old = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), "777");
    fs::create_directories(old + "/voice");
    ASSERT_TRUE(NSData::fromString("draft").writeToFile(old + "/voice/draft.amr", true));

    login("777");
    auto service = KLRealmService::userService();
    ASSERT_TRUE(service->realm());
    EXPECT_FALSE(fs::exists(old));
    // A file in a subfolder shows that the folder moved as a whole.
    EXPECT_EQ(NSData::dataWithContentsOfFile(documents("777/voice/draft.amr"))->string(), "draft");
    EXPECT_TRUE(fs::exists(documents("777/realmdb.realm")));
}

TEST_F(KLRealmServiceTest, HostileCidsStayInsideDocuments) {
    const fs::path docs = fs::weakly_canonical(platform::documentsDirectory());
    for (const std::string cid : {"../../escape", "..", "a/b", "x.y", "用户"}) {
        SCOPED_TRACE(cid);
        // Opens the service directly, without a login, so the domain reaches the folder name just
        // as written here.
        auto service = alloc<KLRealmService>()->initWithDomain(cid);
        ASSERT_TRUE(service->realm());
        // The domain keeps the original text even though the folder has another name.
        EXPECT_EQ(service->domain(), cid);
        const fs::path file = fs::weakly_canonical(service->realm()->path());
        // The file lies in the user's folder, and that folder directly in Documents, hence the two
        // steps up. Resolved paths keep a ".." from passing as a folder.
        EXPECT_EQ(file.parent_path().parent_path(), docs);
        EXPECT_TRUE(KLStorePaths::isPlainFolderName(file.parent_path().filename().string()));
    }
}

TEST_F(KLRealmServiceTest, MigrationRunsTheStepsOfTheTableFromTheStoredVersionThroughTwo) {
    // A file of schema version 0, as an early release left it.
    fs::create_directories(documents("42"));
    {
        RLMRealmConfiguration old;
        old.path = documents("42/realmdb.realm");
        old.schemaVersion = 0;
        ASSERT_TRUE(RLMRealm::realmWithConfiguration(old));
    }
    // The list is shared with the factories, which stay in the patch table after this test body
    // ends, so it must not live on the stack.
    auto ran = std::make_shared<std::vector<std::uint64_t>>();
    class RecordingPatch : public KLRealmPatch {
    public:
        RecordingPatch(std::uint64_t version, std::shared_ptr<std::vector<std::uint64_t>> ran)
            : version_(version), ran_(std::move(ran)) {}
        void migration(RLMMigration& migration) override {
            ran_->push_back(version_);
            // Each step sees the version the file had at the start, 0, and not the number of the
            // step before it.
            EXPECT_EQ(migration.oldSchemaVersion(), 0u);
        }

    private:
        std::uint64_t version_;
        std::shared_ptr<std::vector<std::uint64_t>> ran_;
    };
    // Registered out of order and with a 3 beyond the current version, so the expected 0, 1, 2
    // shows that steps run by version and stop at the current one.
    for (std::uint64_t v : {2, 0, 3, 1}) {
        KLRealmService::registerPatch(v, [v, ran] { return alloc<RecordingPatch>(v, ran); });
    }

    login("42");
    ASSERT_TRUE(KLRealmService::userService()->realm());
    EXPECT_EQ(*ran, (std::vector<std::uint64_t>{0, 1, 2}));

    // Opened again at the current version, nothing runs.
    ran->clear();
    logout();
    // With nobody logged in, this call replaces the held service and so lets go of user 42's
    // database. Without it the next login as 42 would get the same service back, and nothing would
    // be opened again.
    KLRealmService::userService();
    login("42");
    ASSERT_TRUE(KLRealmService::userService()->realm());
    EXPECT_TRUE(ran->empty());
}

TEST_F(KLRealmServiceTest, AFileThatCannotBeOpenedLeavesTheServiceWithoutADatabase) {
    // A folder where the file should be (a damaged file would be set aside for a fresh one).
    fs::create_directories(documents("9/realmdb.realm"));
    login("9");
    auto service = KLRealmService::userService();
    // The service itself exists and can be called; it merely has no database. The lines below
    // check that creation, writes and reads all answer with a failure or an empty list.
    EXPECT_FALSE(service->realm());
    EXPECT_FALSE(note("lost"));
    EXPECT_FALSE(service->addObject(alloc<StoreTestNote>()));
    EXPECT_FALSE(service->createOrUpdateWithClass("StoreTestNote", ValueDictionary{{"ID", 1}}));
    EXPECT_TRUE(service->objects(0, 0, "StoreTestNote").empty());
    EXPECT_FALSE(service->clean());
    EXPECT_TRUE(fs::is_directory(documents("9/realmdb.realm"))) << "left as it is";
}

}  // namespace
