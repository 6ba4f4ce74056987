/*
 * Exercises the object database from outside through realms, objects, lists and results, mostly by
 * writing inside a transaction and then reading the state back. The cases cover unmanaged objects,
 * upserts by primary key, invalidation, rollback, refused writes, lists, opening errors, a full
 * disk, the default configuration and thread ownership. Tests that provoke a refusal declare the
 * expected problem text first, and the refused call must report failure through its return value
 * instead of throwing. Objects obtained before a write are often checked after it, because staying
 * in step with the stored row is part of what is tested.
 */
#include "platform/services/objectdb/RLMRealm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/values/NSData.h"
#include "platform/services/objectdb/ObjectDbTestSupport.h"
#include "tests/support/ExpectProblem.h"

namespace kelotest {
namespace {

using RLMRealmTest = ObjectDbTest;

// No realm is opened here: defaults, conversions and refusals have to work on an object that was
// never added.
TEST_F(RLMRealmTest, UnmanagedObjectsAreValuesWithDefaults) {
    // The count of 2 matches the two refused writes to isMyFriend below, the nil and the date; the
    // unknown property has its own expectation.
    kelotest::ExpectProblem misfit("does not fit TestPerson.isMyFriend", 2);
    kelotest::ExpectProblem unknown("has no stored property nosuch");
    auto chat = std::make_shared<TestChat>();
    EXPECT_FALSE(chat->isManaged());
    EXPECT_FALSE(chat->isInvalidated());
    EXPECT_EQ(chat->realm(), nullptr);
    EXPECT_EQ(chat->value("friendGender"), Value(1));
    EXPECT_EQ(chat->value("keyPath"), Value(""));
    EXPECT_EQ(chat->get<int>("visible"), 1);

    auto person = std::make_shared<TestPerson>();
    EXPECT_TRUE(person->value("name").isNil());  // a text without a default is nil
    EXPECT_EQ(person->firstLetter(), "#");
    EXPECT_TRUE(person->setValue("isMyFriend", "1"));  // number texts convert
    EXPECT_EQ(person->isMyFriend(), 1);
    // A text property takes nil, while the same nil is refused for the number property on the next
    // line.
    EXPECT_TRUE(person->setValue("name", Value()));
    EXPECT_FALSE(person->setValue("isMyFriend", Value()));  // a number cannot be nil
    EXPECT_FALSE(person->setValue("isMyFriend", Value(NSDate())));
    EXPECT_FALSE(person->setValue("nosuch", 1));
    EXPECT_TRUE(logged("no stored property nosuch"));
    // Key-value coding reaches the stored properties.
    person->setValueForKey(Value("a@b"), "cid");
    EXPECT_EQ(person->valueForKey("cid"), Value("a@b"));
}

// Covers upserts through addOrUpdateObject, addObjects and addObject: a key that is already stored
// updates its row and never adds a second one.
TEST_F(RLMRealmTest, AddOrUpdateByPrimaryKeyKeepsOneRowPerKey) {
    auto realm = open();
    auto first = person(1, "c1", "111");
    ASSERT_TRUE(realm->transactionWithBlock([&] { EXPECT_TRUE(realm->addObject(first)); }));
    EXPECT_TRUE(first->isManaged());
    EXPECT_EQ(first->realm(), realm);

    auto again = person(1, "c1-new", "222");
    realm->transactionWithBlock([&] { realm->addOrUpdateObject(again); });
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 1u);
    // Both objects stand for the one row now.
    EXPECT_EQ(first->cid(), "c1-new");
    EXPECT_EQ(again->phone(), "222");
    EXPECT_TRUE(first->isEqual(again.get()));

    realm->transactionWithBlock([&] {
        // Key 2 appears twice in one batch. With row 1 already stored, the batch leaves rows 1, 2
        // and 3, and the later "c2b" wins over "c2".
        realm->addObjects(std::vector<std::shared_ptr<TestPerson>>{person(2, "c2"), person(3, "c3"), person(2, "c2b")});
    });
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 3u);
    EXPECT_EQ(realm->objectForPrimaryKey<TestPerson>(2)->cid(), "c2b");

    // A text key, with a quote in it.
    realm->transactionWithBlock([&] {
        auto chat = std::make_shared<TestChat>();
        chat->setValue("keyPath", "me_o'neil");
        chat->setValue("unreadMsgsCount", 2);
        realm->addObject(chat);
        auto same = std::make_shared<TestChat>();
        same->setValue("keyPath", "me_o'neil");
        same->setValue("unreadMsgsCount", 5);
        // Plain addObject also updates on an existing key, so one chat remains and its unread
        // count is 5, not 2.
        realm->addObject(same);
    });
    EXPECT_EQ(realm->allObjects<TestChat>()->count(), 1u);
    EXPECT_EQ(realm->objectForPrimaryKey<TestChat>("me_o'neil")->unreadMsgsCount(), 5);
    // Pasted into SQL text, this key would turn the condition into one that is true for every row.
    // Getting nullptr shows that it is compared as one whole value.
    EXPECT_EQ(realm->objectForPrimaryKey<TestChat>("me_o' OR '1'='1"), nullptr);
}

// Uses the virtual clock to tell creation from update: the date default is computed at 1000 when
// the chat is created, and the later update at 2000 must leave it alone.
TEST_F(RLMRealmTest, CreateOrUpdateChangesOnlyTheNamedProperties) {
    kelotest::ExpectProblem unknownKey("no property unknownKey");
    kelotest::ExpectProblem misfit("does not fit TestChat.visible");
    kelotest::ExpectProblem noClass("no stored class named NoSuchClass");
    platform::VirtualClock::setWallTime(NSDate::dateWithTimeIntervalSince1970(1000));
    auto realm = open();
    std::shared_ptr<TestChat> created;
    realm->transactionWithBlock([&] {
        created = realm->createOrUpdateObject<TestChat>({{"keyPath", "me_u1"}, {"friendCid", "u1"}});
    });
    ASSERT_TRUE(created);
    // A new object takes the defaults, the computed one included.
    EXPECT_EQ(created->get<int>("friendGender"), 1);
    EXPECT_EQ(created->lastChattingDate().timeIntervalSince1970(), 1000);

    platform::VirtualClock::setWallTime(NSDate::dateWithTimeIntervalSince1970(2000));
    realm->transactionWithBlock([&] {
        auto updated = realm->createOrUpdateObject<TestChat>(
            {{"keyPath", "me_u1"}, {"unreadMsgsCount", 3}, {"unknownKey", "ignored"}});
        // The update returns the very object that creation gave, compared by pointer, so existing
        // holders see the new values.
        EXPECT_EQ(updated, created);
    });
    EXPECT_TRUE(logged("no property unknownKey"));
    // friendCid was not named in the update and keeps "u1"; the unknown key was reported but did
    // not stop unreadMsgsCount from becoming 3.
    EXPECT_EQ(created->friendCid(), "u1");
    EXPECT_EQ(created->unreadMsgsCount(), 3);
    EXPECT_EQ(created->lastChattingDate().timeIntervalSince1970(), 1000);

    // A value that does not fit creates nothing.
    realm->transactionWithBlock([&] {
        // The key "x" is valid by itself, but the data value does not fit visible, so the whole
        // creation is refused and the count below stays at 1.
        EXPECT_EQ(realm->createOrUpdateObject("TestChat", {{"keyPath", "x"}, {"visible", Value(NSData())}}), nullptr);
        EXPECT_EQ(realm->createOrUpdateObject("NoSuchClass", {{"a", 1}}), nullptr);
    });
    EXPECT_EQ(realm->allObjects<TestChat>()->count(), 1u);
}

// Follows one deleted row through two holders and through results that were taken before the
// deletion, then deletes by query and by class.
TEST_F(RLMRealmTest, DeletedObjectsAreInvalidatedEverywhere) {
    kelotest::ExpectProblem invalidated("invalidated TestPerson");
    kelotest::ExpectProblem notAdded("an invalidated object cannot be added");
    auto realm = open();
    realm->transactionWithBlock([&] {
        for (int i = 1; i <= 4; ++i) realm->addObject(person(i, "c" + std::to_string(i)));
    });
    auto results = realm->allObjects<TestPerson>();
    auto held = results->objectAtIndex(1);  // ID 2
    auto other = realm->objectForPrimaryKey<TestPerson>(2);
    // Index 1 of the results and the lookup of key 2 give the same object, which is why deleting
    // through one name invalidates the other.
    ASSERT_EQ(held, other);

    realm->transactionWithBlock([&] { EXPECT_TRUE(realm->deleteObject(other)); });
    EXPECT_TRUE(held->isInvalidated());
    // The results were taken before the deletion and are not fetched again; they drop ID 2 by
    // themselves.
    EXPECT_EQ(ids(results), (std::vector<std::int64_t>{1, 3, 4}));
    // Reading gives nil, writing and deleting again are refused, none crashes.
    EXPECT_TRUE(held->value("cid").isNil());
    // A typed read has no nil to return, so it gives the type's empty value where value() gives
    // nil.
    EXPECT_EQ(held->get<std::string>("cid"), "");
    realm->transactionWithBlock([&] {
        EXPECT_FALSE(held->setValue("cid", "x"));
        EXPECT_FALSE(realm->deleteObject(held));
        EXPECT_FALSE(realm->addObject(held));
    });
    EXPECT_TRUE(logged("invalidated"));
    EXPECT_EQ(held->description(), "[invalid TestPerson]");

    // A new row with the same key is a new object; the old one stays invalidated.
    realm->transactionWithBlock([&] { realm->addObject(person(2, "again")); });
    EXPECT_TRUE(held->isInvalidated());
    EXPECT_EQ(realm->objectForPrimaryKey<TestPerson>(2)->cid(), "again");

    // Held across both deletions below: ID 1 does not match "ID >= 3" and survives the first, then
    // is invalidated when the whole class is deleted.
    auto keep = realm->objectForPrimaryKey<TestPerson>(1);
    realm->transactionWithBlock([&] { realm->deleteObjects(*realm->objectsWhere<TestPerson>("ID >= 3")); });
    // IDs 3 and 4 are gone; the 2 is the row added again above, not the one deleted earlier.
    EXPECT_EQ(ids(results), (std::vector<std::int64_t>{1, 2}));
    realm->transactionWithBlock([&] { realm->deleteAllObjectsOfClass("TestPerson"); });
    EXPECT_TRUE(keep->isInvalidated());
    EXPECT_EQ(results->count(), 0u);
}

// Separates the two effects of a cancel: an object added in the transaction becomes invalid, while
// one stored earlier stays valid and returns to its old values.
TEST_F(RLMRealmTest, CancelRollsBackAndInvalidatesWhatItAdded) {
    auto realm = open();
    auto kept = person(1, "before");
    realm->transactionWithBlock([&] { realm->addObject(kept); });

    auto added = person(2, "added");
    ASSERT_TRUE(realm->beginWriteTransaction());
    realm->addObject(added);
    kept->setValue("cid", "changed");
    // Reads inside the open transaction already see its own uncommitted row, so the count is 2
    // here and 1 after the cancel.
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 2u);
    realm->cancelWriteTransaction();

    EXPECT_FALSE(realm->inWriteTransaction());
    EXPECT_TRUE(added->isInvalidated());
    EXPECT_FALSE(kept->isInvalidated());
    EXPECT_EQ(kept->cid(), "before");
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 1u);

    // A block may cancel its own transaction.
    EXPECT_TRUE(realm->transactionWithBlock([&] {
        // Once the block has cancelled, nothing is left to commit, yet transactionWithBlock still
        // returns true. Its result therefore does not prove that the block's writes were kept.
        realm->addObject(person(3, "x"));
        realm->cancelWriteTransaction();
    }));
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 1u);
}

// Each call made in the wrong transaction state has to be refused without disturbing the state
// that is there.
TEST_F(RLMRealmTest, WritesOutsideATransactionAndNestedBeginsAreRefused) {
    // The four are addObject, createOrUpdateObject, deleteAllObjects and the setValue on the
    // stored object, all called with no transaction open.
    kelotest::ExpectProblem outside("outside a write transaction", 4);
    kelotest::ExpectProblem nested("a write transaction is already open");
    kelotest::ExpectProblem noTransaction("commit without a write transaction");
    kelotest::ExpectProblem primaryKey("the primary key of a stored TestPerson cannot change");
    auto realm = open();
    auto p = person(1, "c");
    EXPECT_FALSE(realm->addObject(p));
    // A refused add leaves the object unmanaged, so the same object can be added properly further
    // down.
    EXPECT_FALSE(p->isManaged());
    EXPECT_TRUE(logged("outside a write transaction"));
    EXPECT_EQ(realm->createOrUpdateObject("TestPerson", {{"ID", 1}}), nullptr);
    EXPECT_FALSE(realm->deleteAllObjects());

    realm->transactionWithBlock([&] { realm->addObject(p); });
    EXPECT_FALSE(p->setValue("cid", "outside"));
    EXPECT_EQ(p->cid(), "c");

    ASSERT_TRUE(realm->beginWriteTransaction());
    // The refused second begin does not end or replace the first transaction, as the successful
    // commit after it shows.
    EXPECT_FALSE(realm->beginWriteTransaction());
    EXPECT_TRUE(logged("already open"));
    EXPECT_TRUE(realm->commitWriteTransaction());
    NSErrorPtr error;
    EXPECT_FALSE(realm->commitWriteTransaction(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), RLMErrorNotInWriteTransaction);

    // The primary key of a stored object cannot change.
    realm->transactionWithBlock([&] {
        EXPECT_FALSE(p->setValue("ID", 9));
        // Writing the value the key already has is accepted; only a different key is refused.
        EXPECT_TRUE(p->setValue("ID", 1));
    });
    EXPECT_EQ(realm->objectForPrimaryKey<TestPerson>(9), nullptr);
}

// Builds a list in the order b, a, c, which is not sorted, so that a list returned in key order
// would be noticed. The order is checked after an insert, after a deletion and after reopening.
TEST_F(RLMRealmTest, ListsKeepTheirOrderAcrossReopen) {
    kelotest::ExpectProblem outside("changing the list TestPost.images outside a write transaction");
    kelotest::ExpectProblem wrongClass("a list of TestImage cannot hold TestPerson");
    kelotest::ExpectProblem beyond("index 10 beyond 4 objects");
    {
        auto realm = open();
        auto post = std::make_shared<TestPost>();
        post->setID(1);
        post->setValue("paramsData", NSData::fromString("archive"));
        for (const char* pid : {"b", "a", "c"}) {
            auto image = std::make_shared<TestImage>();
            image->setValue("pid", pid);
            // The list is filled while the post is still unmanaged, so no transaction is needed
            // yet.
            post->images()->addObject(image);
        }
        EXPECT_EQ(post->images()->count(), 3u);
        // Adding the post also stores the three images in its list; none of them is added
        // separately.
        realm->transactionWithBlock([&] { realm->addObject(post); });
        EXPECT_EQ(realm->allObjects<TestImage>()->count(), 3u);

        auto images = post->images();
        EXPECT_TRUE(images->isManaged());
        EXPECT_FALSE(images->addObject(std::make_shared<TestImage>()));  // outside a transaction
        realm->transactionWithBlock([&] {
            auto d = std::make_shared<TestImage>();
            d->setValue("pid", "d");
            // Inserting at 1 moves the later entries back: b, a, c becomes b, d, a, c. The two
            // refused calls after it leave that order unchanged.
            EXPECT_TRUE(images->insertObjectAtIndex(d, 1));
            EXPECT_FALSE(images->addObject(person(5, "wrong class")));
            EXPECT_FALSE(images->removeObjectAtIndex(10));
        });
        EXPECT_EQ(images->valueForKey("pid"), Value(ValueArray{"b", "d", "a", "c"}));
        // Deleting an object takes it out of every list.
        realm->transactionWithBlock([&] { realm->deleteObject(images->objectAtIndex(2)); });
        // Index 2 was "a", so deleting that image closes the gap and leaves b, d, c.
        EXPECT_EQ(post->images()->valueForKey("pid"), Value(ValueArray{"b", "d", "c"}));
    }
    // The realm, post and list variables of the block above are out of scope here, so the order is
    // read through newly obtained objects.
    auto realm = open();
    auto post = realm->objectForPrimaryKey<TestPost>(1);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->get<NSData>("paramsData").string(), "archive");
    EXPECT_EQ(post->images()->valueForKey("pid"), Value(ValueArray{"b", "d", "c"}));
    realm->transactionWithBlock([&] { realm->deleteObject(post); });
    // The images are not deleted with their post.
    EXPECT_EQ(realm->allObjects<TestImage>()->count(), 3u);
}

// Checks both sides of file identity: the same path gives the same realm object, and another path
// gives separate data.
TEST_F(RLMRealmTest, ReopenKeepsDataAndOneFileIsOneDatabase) {
    {
        auto realm = open("a.realm");
        realm->transactionWithBlock([&] { realm->addObject(person(1, "in a")); });
        EXPECT_EQ(open("a.realm"), realm);  // the same file on the same thread
        auto b = open("b.realm");
        EXPECT_NE(b, realm);
        EXPECT_EQ(b->allObjects<TestPerson>()->count(), 0u);
    }
    auto again = open("a.realm");
    EXPECT_EQ(again->objectForPrimaryKey<TestPerson>(1)->cid(), "in a");
    EXPECT_EQ(open("b.realm")->allObjects<TestPerson>()->count(), 0u);

    NSErrorPtr error;
    // The variable again still holds a.realm open, and a request for the same file with a
    // differing configuration is refused with an error instead of sharing the open realm.
    EXPECT_EQ(RLMRealm::realmWithConfiguration(configuration("a.realm", 3), &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), RLMErrorSchemaMismatch);
}

// Separates openings that fail with an error code from a damaged file, which opens successfully as
// an empty database.
TEST_F(RLMRealmTest, FilesThatCannotBeOpenedGiveAnError) {
    {
        std::ofstream out(dataRoot() + "/corrupt.realm", std::ios::binary);
        out << std::string(4096, 'x');
    }
    struct Case {
        RLMRealmConfiguration configuration;
        long code;
    };
    RLMRealmConfiguration missingFolder = configuration("no/such/folder.realm");
    // Neither a path nor an in-memory identifier is set, so there is nothing to open.
    RLMRealmConfiguration noPath;
    RLMRealmConfiguration unknownClass = configuration("u.realm");
    unknownClass.objectClasses = {"NoSuchClass"};
    const Case cases[] = {
        {missingFolder, RLMErrorFileAccess},
        {noPath, RLMErrorFileAccess},
        {unknownClass, RLMErrorFail},
    };
    for (const Case& c : cases) {
        // Names the failing case by its path; the case without a path shows up as an empty trace.
        SCOPED_TRACE(c.configuration.path);
        NSErrorPtr error;
        EXPECT_EQ(RLMRealm::realmWithConfiguration(c.configuration, &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), RLMErrorDomain);
        EXPECT_EQ(error->code(), c.code);
    }
    // A damaged file is no error: it is set aside and a fresh database made in its place.
    auto fresh = RLMRealm::realmWithConfiguration(configuration("corrupt.realm"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->allObjects<TestPerson>()->count(), 0u);
    // The set-aside file must still hold all 4096 original bytes, so the damaged content is moved
    // and not lost.
    EXPECT_EQ(platform::readFile(dataRoot() + "/corrupt.realm.corrupt")->string(), std::string(4096, 'x'));
}

// A write the disk refuses fails its transaction as a whole: the writes after it in the same
// transaction are refused (SQLite may already have rolled the transaction back, and they would
// stand alone), the commit reports the failure, and nothing of it is kept.
TEST_F(RLMRealmTest, AFailedWriteFailsItsWholeTransaction) {
    // The empty text with any number accepts whatever problems the failure reports, since their
    // wording and count are not what is tested.
    kelotest::ExpectProblem failed("", kelotest::ExpectProblem::kAnyNumber);
    auto realm = open();
    ASSERT_TRUE(realm->transactionWithBlock([&] { realm->addObject(person(1, "kept")); }));

    // Switched on only after person 1 is committed, so that there is an earlier row which must
    // survive the failure.
    platform::setSQLiteDiskFullForTesting(true);
    auto post = std::make_shared<TestPost>();
    post->setID(7);
    // 8 << 20 is 8,388,608 bytes. At that size the write has to reach the disk during addObject,
    // so the failure comes inside the block and not first at the commit.
    post->setValue("paramsData", Value(NSData::fromString(std::string(8 << 20, 'p'))));  // more than the page cache holds
    NSErrorPtr error;
    // Starts as true, so the check below passes only if the block really ran and the second add
    // was refused.
    bool later = true;
    const bool committed = realm->transactionWithBlock(
        [&] {
            EXPECT_FALSE(realm->addObject(post));
            later = realm->addObject(person(2, "after the failure"));
        },
        &error);
    // Ends the simulated full disk before the checks, so that the reads and the next transaction
    // run under normal conditions.
    platform::setSQLiteDiskFullForTesting(false);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(later);
    ASSERT_TRUE(error);
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 1u);
    EXPECT_EQ(realm->allObjects<TestPost>()->count(), 0u);

    // The failure must not stick to the realm: a new transaction succeeds, leaving persons 1 and 3
    // but not 2.
    ASSERT_TRUE(realm->transactionWithBlock([&] { realm->addObject(person(3, "room again")); }));
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 2u);
}

// Opens the built-in default first, then replaces it with an in-memory one limited to two classes.
TEST_F(RLMRealmTest, DefaultConfigurationIsInDocumentsAndReplaceable) {
    auto realm = RLMRealm::defaultRealm();
    ASSERT_TRUE(realm);
    EXPECT_EQ(realm->path(), sandboxPath("Documents/default.realm"));
    // Lets go of the file's realm before the default changes.
    realm.reset();

    RLMRealmConfiguration memory;
    memory.inMemoryIdentifier = "scratch";
    memory.objectClasses = {"TestPerson", "TestRecord"};
    RLMRealmConfiguration::setDefaultConfiguration(memory);
    auto scratch = RLMRealm::defaultRealm();
    ASSERT_TRUE(scratch);
    scratch->transactionWithBlock([&] { scratch->addObject(person(1, "m")); });
    // A second defaultRealm() call sees the row because scratch is still open; the in-memory
    // database lasts only while a realm of it is.
    EXPECT_EQ(RLMRealm::defaultRealm()->allObjects<TestPerson>()->count(), 1u);
    // TestChat is a defined class but is not named in objectClasses, so this realm has no schema
    // for it.
    EXPECT_EQ(scratch->schemaForClassName("TestChat"), nullptr);
}

// Uses a realm from a second thread, which must get an empty or refused answer, and then shows
// that the opening thread is unaffected.
TEST_F(RLMRealmTest, ADatabaseServesOnlyTheThreadThatOpenedIt) {
    kelotest::ExpectProblem otherThread("belongs to another thread");
    auto realm = open();
    realm->transactionWithBlock([&] { realm->addObject(person(1, "main")); });
    auto held = realm->objectForPrimaryKey<TestPerson>(1);
    // 99 and true differ from the expected 0 and false, so leftover initial values cannot pass for
    // results from the other thread.
    std::size_t count = 99;
    bool began = true;
    std::thread other([&] {
        count = realm->allObjects<TestPerson>()->count();
        began = realm->beginWriteTransaction();
    });
    // The join must come before the checks: it makes the other thread's writes to count and began
    // visible here without a race.
    other.join();
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(began);
    EXPECT_FALSE(realm->inWriteTransaction());
    // The opening thread goes on as before.
    EXPECT_EQ(realm->allObjects<TestPerson>()->count(), 1u);
    EXPECT_EQ(held->cid(), "main");
}

}  // namespace
}  // namespace kelotest
