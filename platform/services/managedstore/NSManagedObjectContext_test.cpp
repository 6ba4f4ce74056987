/*
 * Runs a managed object context against a real SQLite file and checks what fetches, saves,
 * rollbacks, batches, migrations and queues leave in the context and in the store. The fixture
 * keeps one main-queue context; insert puts unsaved objects into it, page builds the usual
 * request, and ids fetches and reduces the result to message ids. Another context from openContext
 * gets its own coordinator on the same file, so it meets the first one only through what was
 * committed. Tests that reopen the file under another model drop the current context first.
 */
#include "platform/services/managedstore/NSManagedObjectContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/text/NSPredicate.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/VirtualClockTest.h"

namespace kelotest {

// The entity's own class, made by name when rows are read.
class TestMessageInfo : public NSManagedObject {
public:
    std::int64_t messageId() const { return get<std::int64_t>("messageId"); }
    std::string msgKey() const { return get<std::string>("msgKey"); }
};
// The name here must match the second argument of entityWithName in messageModel, as the casts to
// TestMessageInfo in the tests rely on rows coming back as this class.
KELO_CLASS(TestMessageInfo) {}

namespace {

// A chat-like entity; withVisibility adds the attributes a later model version brought.
std::shared_ptr<NSManagedObjectModel> messageModel(bool withVisibility = true) {
    auto entity = NSEntityDescription::entityWithName("MessageInfo", "TestMessageInfo");
    // createTime is text although it holds a number of milliseconds; several predicates below
    // depend on how such text compares with numbers. The three string attributes have no default,
    // the others do.
    entity->addAttribute("messageId", NSInteger64AttributeType, Value(0))
        .addAttribute("msgKey", NSStringAttributeType)
        .addAttribute("createTime", NSStringAttributeType)
        .addAttribute("content", NSStringAttributeType)
        .addAttribute("unread", NSBooleanAttributeType, Value(false));
    // Without these two the model has five attributes, and a store made from it has to be migrated
    // before the model of seven can open it.
    if (withVisibility) {
        entity->addAttribute("isVisible", NSBooleanAttributeType, Value(true))
            .addAttribute("sendStatus", NSInteger32AttributeType, Value(0));
    }
    auto model = std::make_shared<NSManagedObjectModel>();
    model->addEntity(entity);
    return model;
}

// Both options are on, so a store of an older model is migrated while it is opened. With empty
// options the same store is refused, as the migration test shows.
const ValueDictionary kLightweight{{NSMigratePersistentStoresAutomaticallyOption, Value(true)},
                                   {NSInferMappingModelAutomaticallyOption, Value(true)}};

class ManagedStoreTest : public VirtualClockTest {
protected:
    // The handler is in place before the context opens, so that problems reported while the store
    // is being added are collected too.
    void SetUp() override {
        VirtualClockTest::SetUp();
        // The lambda holds a bare pointer to the fixture, so TearDown has to put the previous
        // handler back before the fixture is destroyed.
        previous_ = platform::setProblemHandler([this](std::string_view text) { problems.emplace_back(text); });
        context = openContext(messageModel());
        ASSERT_TRUE(context);
    }
    void TearDown() override {
        platform::setProblemHandler(previous_);
        VirtualClockTest::TearDown();
    }

    // One path for every openContext call in a test: contexts that are open together share the
    // file, and a context opened later finds what an earlier one saved.
    std::string storePath() const { return dataRoot() + "/messages.sqlite"; }

    // Makes a new coordinator on each call and hands it to the context, which keeps it alive after
    // the local reference ends. Returns nullptr when the store cannot be added, with the reason in
    // error if the caller passed one.
    std::shared_ptr<NSManagedObjectContext> openContext(std::shared_ptr<NSManagedObjectModel> model,
                                                        const ValueDictionary& options = kLightweight,
                                                        NSErrorPtr* error = nullptr) {
        auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(std::move(model));
        if (!coordinator->addPersistentStoreWithType(NSSQLiteStoreType, "", storePath(), options, error)) return nullptr;
        auto c = std::make_shared<NSManagedObjectContext>(NSMainQueueConcurrencyType);
        c->setPersistentStoreCoordinator(coordinator);
        return c;
    }

    // Works on the fixture's context member, so a test that wants another context filled has to
    // assign it there first. The object stays pending until save.
    std::shared_ptr<NSManagedObject> insert(const std::string& key, std::int64_t id, ValueDictionary more = {}) {
        auto m = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("MessageInfo", context);
        EXPECT_TRUE(m);
        m->setValue("msgKey", key);
        m->setValue("messageId", id);
        // The time grows with the id, so both sort keys of page agree: id 3 gives "1453795200003",
        // id 4 gives "1453795200004". All of them have 13 digits.
        m->setValue("createTime", std::to_string(1453795200000 + id));
        // Applied last, so an entry in more overrides the values set above.
        for (const auto& [k, v] : more) m->setValue(k, v);
        return m;
    }

    // Keeps the order of the fetch. A failed fetch records a test failure and gives an empty list,
    // so a check that expects no ids cannot pass quietly on an error.
    std::vector<std::int64_t> ids(const NSFetchRequest& request) {
        NSErrorPtr error;
        auto results = context->executeFetchRequest(request, &error);
        EXPECT_TRUE(results) << (error ? error->localizedDescription() : "");
        std::vector<std::int64_t> out;
        if (results) {
            for (const auto& m : *results) out.push_back(m->get<std::int64_t>("messageId"));
        }
        return out;
    }

    // The newest messages of one conversation: highest messageId first, createTime deciding
    // between equal ids. Rows with isVisible false drop out, so the model in use must have that
    // attribute.
    static std::shared_ptr<NSFetchRequest> page(const std::string& key, std::size_t limit = 25) {
        auto request = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
        request->setPredicateWithFormat("msgKey = %@ and isVisible = 1", key);
        request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false),
                                     NSSortDescriptor::sortDescriptorWithKey("createTime", false)});
        request->setFetchLimit(limit);
        return request;
    }

    // Tests reset or replace this when the file has to be reopened; insert and ids then follow the
    // new one.
    std::shared_ptr<NSManagedObjectContext> context;
    // Texts that reached the handler set in SetUp, in the order they were reported.
    std::vector<std::string> problems;

private:
    platform::ProblemHandler previous_;
};

TEST_F(ManagedStoreTest, InsertFetchSortLimitDeleteAndSave) {
    // Two conversations with overlapping ids, so that a fetch which ignored msgKey would return
    // too many rows.
    for (int i = 1; i <= 30; ++i) insert("me_u1", i);
    for (int i = 1; i <= 3; ++i) insert("me_u2", i);
    EXPECT_TRUE(context->hasChanges());
    NSErrorPtr error;
    ASSERT_TRUE(context->save(&error));
    EXPECT_FALSE(context->hasChanges());

    // 30 rows match and the limit is 25, so descending ids run from 30 down to 6.
    auto newest = ids(*page("me_u1"));
    ASSERT_EQ(newest.size(), 25u);
    EXPECT_EQ(newest.front(), 30);
    EXPECT_EQ(newest.back(), 6);
    auto older = page("me_u1");
    // The offset counts in sort order: skipping the 25 rows 30 to 6 leaves 5 to 1, fewer than the
    // limit.
    older->setFetchOffset(25);
    EXPECT_EQ(ids(*older), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));

    // A page before an id and a time; the time is text compared with a number by value.
    auto history = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    // messageId < 10 alone would admit 1 to 9; the time bound ends in 008 and cuts that to 1 to 7.
    // The request has no sort, and the ids are expected in the order they were inserted.
    history->setPredicateWithFormat("msgKey = %@ and isVisible = 1 and messageId < %@ and createTime < %@", "me_u1",
                                    10, 1453795200000 + 8);
    EXPECT_EQ(ids(*history), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
    // Against a text the time compares as text, which for times of 13 digits is the same.
    history->setPredicateWithFormat("msgKey = %@ and createTime < %@", "me_u1", std::to_string(1453795200000 + 3));
    EXPECT_EQ(ids(*history), (std::vector<std::int64_t>{1, 2}));
    // Equality also goes by value between text and number: the stored "1453795200003" equals the
    // number 1453795200003.
    history->setPredicateWithFormat("msgKey = %@ and createTime = %@", "me_u1", 1453795200000 + 3);
    EXPECT_EQ(ids(*history), (std::vector<std::int64_t>{3}));

    // No match is an empty success; a hostile key is only a value.
    EXPECT_TRUE(ids(*page("nobody")).empty());
    EXPECT_TRUE(ids(*page("me_u1' OR '1'='1")).empty());

    // Deleting a conversation: fetch, delete each, save.
    auto conversation = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    conversation->setPredicateWithFormat("msgKey = %@", "me_u2");
    auto rows = context->executeFetchRequest(*conversation);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    // Only marks the objects; the rows go with the save below.
    for (const auto& m : *rows) context->deleteObject(m);
    EXPECT_TRUE(context->save());
    EXPECT_TRUE(ids(*conversation).empty());
    // The array still owns the objects after the save, which is why one can be asked for its
    // context: a deleted object has none once its deletion is saved.
    EXPECT_EQ(rows->front()->managedObjectContext(), nullptr);
    // A request without a predicate counts every row: 33 were inserted and 3 deleted.
    EXPECT_EQ(context->countForFetchRequest(*NSFetchRequest::fetchRequestWithEntityName("MessageInfo")), 30u);
}

TEST_F(ManagedStoreTest, FetchesSeeUnsavedChangesOfTheContext) {
    for (int i = 1; i <= 3; ++i) insert("me_u1", i);
    ASSERT_TRUE(context->save());

    // The next-id rule reads the highest id, saved or not.
    insert("me_u1", 4);
    // The store's highest id is 3, so the unsaved object must be merged in before the limit of 1
    // is applied.
    EXPECT_EQ(ids(*page("me_u1", 1)), (std::vector<std::int64_t>{4}));
    // Unsaved objects are matched by the same rules as stored rows (a text time against a number).
    auto byTime = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    byTime->setPredicateWithFormat("createTime >= %@", 1453795200000 + 3);
    EXPECT_EQ(ids(*byTime), (std::vector<std::int64_t>{3, 4}));
    insert("me_u1", 5, {{"isVisible", false}});  // does not match the page
    // Holds the page as 4, 3, 2, 1, so the indexes 1, 2 and 3 used below are the ids 3, 2 and 1.
    // Keeping the pointers also lets later checks compare object identity.
    auto stored = context->executeFetchRequest(*page("me_u1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(ids(*page("me_u1")), (std::vector<std::int64_t>{4, 3, 2, 1}));

    // A deleted row is gone; a changed one is judged by its new values.
    context->deleteObject((*stored)[1]);                   // id 3
    (*stored)[2]->setValue("isVisible", false);            // id 2
    (*stored)[3]->setValue("messageId", 9);                // id 1 -> 9
    // Of the four, 3 is deleted, 2 no longer matches, 1 now sorts first as 9 and 4 is untouched.
    // Object 5 was invisible from the start.
    EXPECT_EQ(ids(*page("me_u1")), (std::vector<std::int64_t>{9, 4}));
    // With a limit of 1 the store alone would offer id 3; the answer is 9 only if pending changes
    // are taken into account before the cut.
    EXPECT_EQ(ids(*page("me_u1", 1)), (std::vector<std::int64_t>{9}));

    auto storeOnly = page("me_u1");
    // Turns the merge off: the stored rows 1, 2 and 3 still match as saved, whatever is pending,
    // and the unsaved 4 and 5 do not appear.
    storeOnly->setIncludesPendingChanges(false);
    EXPECT_EQ(context->executeFetchRequest(*storeOnly)->size(), 3u);

    // One object per row: a fetch hands back the changed object with its pending change.
    auto again = context->executeFetchRequest(*NSFetchRequest::fetchRequestWithEntityName("MessageInfo"));
    ASSERT_TRUE(again);
    // Compares pointers, not values: a separate object for the same row would lose the pending
    // change or let two versions of it be saved.
    EXPECT_TRUE(std::any_of(again->begin(), again->end(), [&](const auto& m) { return m == (*stored)[3]; }));
    EXPECT_EQ((*stored)[3]->get<std::int64_t>("messageId"), 9);

    // Undoes all three kinds of change at once: 4 and 5 leave, 3 comes back, and 2 and 1 take
    // their stored values again, also in the objects the test already holds.
    context->rollback();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(ids(*page("me_u1")), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ((*stored)[3]->get<std::int64_t>("messageId"), 1);
}

TEST_F(ManagedStoreTest, DeleteAndInsertInOneSave) {
    // Declared ahead of the call that causes it, the setValue on the object already marked
    // deleted.
    kelotest::ExpectProblem tooLate("changing content of a deleted MessageInfo");
    auto old = insert("me_u1", 1, {{"content", "failed"}, {"sendStatus", 3}});
    ASSERT_TRUE(context->save());
    const auto oldId = old->objectID();
    // A saved object has a positive id and no longer counts as inserted.
    EXPECT_GT(oldId, 0);
    EXPECT_FALSE(old->isInserted());

    context->deleteObject(old);
    EXPECT_TRUE(old->isDeleted());
    auto fresh = insert("me_u1", 2, {{"content", "again"}});
    EXPECT_TRUE(fresh->isInserted());
    // An object marked deleted refuses new values at once, before the deletion is saved, and
    // setValue returns false.
    EXPECT_FALSE(old->setValue("content", "too late"));
    // One save carries both changes: the row of old goes and the row of fresh is written.
    ASSERT_TRUE(context->save());
    // The object stops being deleted because it has left the context, not because it came back;
    // the null context below tells the two apart.
    EXPECT_FALSE(old->isDeleted());
    EXPECT_EQ(old->managedObjectContext(), nullptr);
    EXPECT_FALSE(fresh->isInserted());
    EXPECT_NE(fresh->objectID(), 0);

    // Read back through a second context on a new coordinator: the store holds just the new row.
    auto other = openContext(messageModel());
    ASSERT_TRUE(other);
    auto all = other->executeFetchRequest(*NSFetchRequest::fetchRequestWithEntityName("MessageInfo"));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    auto row = std::dynamic_pointer_cast<TestMessageInfo>(all->front());
    ASSERT_TRUE(row);  // made as the entity's class
    EXPECT_EQ(row->messageId(), 2);
    EXPECT_EQ(row->get<std::string>("content"), "again");
    // Defaults of attributes the writer did not set.
    EXPECT_EQ(row->valueForKey("isVisible"), Value(true));
    EXPECT_EQ(row->valueForKey("sendStatus"), Value(0));
}

TEST_F(ManagedStoreTest, InsertOfAnUnknownEntityFailsCleanly) {
    // Each text is a fragment of a report that a later step causes: a missing entity or context,
    // three requests that cannot run, and two values an object refuses.
    kelotest::ExpectProblem noSuchEntity("no such entity: NoSuchEntity");
    kelotest::ExpectProblem noContext("NSEntityDescription: no context");
    kelotest::ExpectProblem keyUnknown("cannot run on MessageInfo");
    kelotest::ExpectProblem unreadable("the predicate cannot be read");
    kelotest::ExpectProblem unsortable("MessageInfo cannot be sorted by 'nosuch'");
    kelotest::ExpectProblem noAttribute("MessageInfo has no attribute nosuch");
    kelotest::ExpectProblem misfit("does not fit MessageInfo.messageId");
    NSErrorPtr error;
    EXPECT_EQ(NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("NoSuchEntity", context, &error),
              nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ManagedStoreErrorDomain);
    EXPECT_EQ(error->code(), ManagedStoreUnknownEntityError);
    // A failed insert leaves nothing pending, so a later save is not affected by it.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("MessageInfo", nullptr), nullptr);

    struct Case {
        const char* name;
        std::shared_ptr<NSFetchRequest> request;
    };
    auto unknownEntity = NSFetchRequest::fetchRequestWithEntityName("NoSuchEntity");
    auto unknownKey = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    unknownKey->setPredicateWithFormat("nosuch = %@", 1);
    auto badFormat = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    // Inside quotes %@ is literal text and the argument finds no place. The request has to
    // remember that its predicate is unreadable, so that the fetch fails instead of running
    // without a filter.
    badFormat->setPredicateWithFormat("msgKey = '%@'", "me_u1");  // must not become "everything"
    auto badSort = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    badSort->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("nosuch", true)});
    const Case cases[] = {{"entity", unknownEntity}, {"key", unknownKey}, {"format", badFormat}, {"sort", badSort}};
    // Gives the context an unsaved object, so the refusals are checked where pending objects could
    // otherwise be matched.
    insert("me_u1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pointer for each case, so an error left by the case before cannot satisfy the
        // check.
        NSErrorPtr e;
        EXPECT_FALSE(context->executeFetchRequest(*c.request, &e));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->domain(), ManagedStoreErrorDomain);
    }
    // Unknown keys on an object are refused without harm.
    auto m = insert("me_u1", 2);
    // setValue answers false and reading the same key gives nil, so a wrong name does not end the
    // program. Binary data is refused for an integer attribute in the same way.
    EXPECT_FALSE(m->setValue("nosuch", 1));
    EXPECT_TRUE(m->value("nosuch").isNil());
    EXPECT_FALSE(m->setValue("messageId", Value(NSData())));
}

TEST_F(ManagedStoreTest, RequiredAttributeWithoutValueStopsTheSave) {
    kelotest::ExpectProblem required("title is a required value");
    auto model = std::make_shared<NSManagedObjectModel>();
    auto entity = NSEntityDescription::entityWithName("Note");
    // The empty Value gives title no default and the final false makes it required, so only an
    // explicit value can satisfy the save.
    entity->addAttribute("title", NSStringAttributeType, Value(), false).addAttribute("body", NSStringAttributeType);
    model->addEntity(entity);
    auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(model);
    // Lives in memory and needs no path, so the fixture's file and its model play no part here.
    ASSERT_TRUE(coordinator->addPersistentStoreWithType(NSInMemoryStoreType, "", "", {}));
    auto notes = std::make_shared<NSManagedObjectContext>();
    notes->setPersistentStoreCoordinator(coordinator);

    auto note = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("Note", notes);
    note->setValue("body", "text");
    NSErrorPtr error;
    EXPECT_FALSE(notes->save(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSValidationMissingMandatoryPropertyError);
    // The failed save kept the note pending, so filling in the title and saving again is enough;
    // it need not be inserted anew.
    EXPECT_TRUE(note->isInserted());
    note->setValue("title", "t");
    EXPECT_TRUE(notes->save());
    EXPECT_EQ(notes->countForFetchRequest(*NSFetchRequest::fetchRequestWithEntityName("Note")), 1u);
}

TEST_F(ManagedStoreTest, LightweightMigrationAddsAttributesWithTheirDefaults) {
    // SetUp has already made the file with the full model. The context goes first to let go of the
    // store, then the file, so that the next open creates it from the older model.
    context.reset();
    std::remove(storePath().c_str());
    auto v1 = openContext(messageModel(false));
    ASSERT_TRUE(v1);
    // insert writes to the context member, so the older context has to stand there while the row
    // is made.
    context = v1;
    insert("me_u1", 1);
    ASSERT_TRUE(v1->save());
    // Two references point to the same context, and both must go before the file is opened under
    // the new model.
    v1.reset();
    context.reset();

    NSErrorPtr error;
    // Empty options ask for no migration, so the older store is refused and stays as it was for
    // the next attempt.
    EXPECT_FALSE(openContext(messageModel(true), {}, &error));  // no migration asked for
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPersistentStoreIncompatibleVersionHashError);

    context = openContext(messageModel(true), kLightweight, &error);
    ASSERT_TRUE(context) << error->localizedDescription();
    // The page asks for isVisible = 1, so merely finding the old row shows that it received the
    // default true and not null.
    auto rows = context->executeFetchRequest(*page("me_u1"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front()->valueForKey("isVisible"), Value(true));
    EXPECT_EQ(rows->front()->valueForKey("sendStatus"), Value(0));

    // A changed attribute kind cannot be inferred.
    auto changed = messageModel(true);
    // Declares content again, now as an integer where the store holds text. Added attributes can
    // be inferred from their defaults; a change of kind would need a mapping model.
    changed->entityNamed("MessageInfo")->addAttribute("content", NSInteger64AttributeType);
    context.reset();
    // The pointer may still hold an earlier error, but the code expected here is a different one,
    // so an old error cannot pass.
    EXPECT_FALSE(openContext(changed, kLightweight, &error));
    EXPECT_EQ(error->code(), NSMigrationMissingMappingModelError);
}

// The page query of a conversation must use the declared index, in a new store and in one an
// older model made without it; an index on a missing attribute refuses the store.
TEST_F(ManagedStoreTest, DeclaredIndexesAreMadeAlsoInOlderStores) {
    // Reads the index names from SQLite's own schema table over a separate connection, so the
    // answer shows what is in the file and not what the model declares.
    auto indexesOf = [this] {
        auto db = platform::SQLiteDatabase::open(storePath());
        EXPECT_TRUE(db);
        std::vector<std::string> names;
        auto rows = db->query("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'MessageInfo' ORDER BY name", {});
        for (const auto& row : rows.value_or(std::vector<ValueDictionary>{})) names.push_back(row["name"].stringValue().value_or(""));
        return names;
    };
    // The order of the keys matters: msgKey narrows to one conversation, and messageId then gives
    // the order of the page within it.
    auto indexed = [](bool withVisibility) {
        auto model = messageModel(withVisibility);
        model->entityNamed("MessageInfo")->addIndex({"msgKey", "messageId"});
        return model;
    };
    context.reset();
    std::remove(storePath().c_str());
    // The store starts without the index and without the two later attributes, so the next open
    // has to migrate it and add the index as well.
    context = openContext(messageModel(false));
    ASSERT_TRUE(context);
    insert("me_u1", 1);
    ASSERT_TRUE(context->save());
    context.reset();
    EXPECT_TRUE(indexesOf().empty());

    context = openContext(indexed(true));
    ASSERT_TRUE(context);
    // The name is built from the entity and its keys in order, joined by underscores. A changed
    // scheme would give existing stores a second index beside the old one.
    EXPECT_EQ(indexesOf(), std::vector<std::string>{"MessageInfo_msgKey_messageId_index"});
    // The row written under the older model is still there and matches the page after the upgrade.
    EXPECT_EQ(ids(*page("me_u1")), std::vector<std::int64_t>{1});
    context.reset();
    context = openContext(indexed(true));  // opened again: the index is kept, not made twice
    ASSERT_TRUE(context);
    EXPECT_EQ(indexesOf().size(), 1u);

    auto wrong = messageModel(true);
    // No attribute is called nothing, so the index cannot be made and the open fails as a whole.
    wrong->entityNamed("MessageInfo")->addIndex({"msgKey", "nothing"});
    context.reset();
    NSErrorPtr error;
    EXPECT_FALSE(openContext(wrong, kLightweight, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPersistentStoreOpenError);
}

TEST_F(ManagedStoreTest, StoresThatCannotBeAddedGiveErrors) {
    kelotest::ExpectProblem noStore("the context has no store");
    {
        // The inner block closes the stream, so all 4096 bytes are written before the store is
        // opened. They do not begin with SQLite's header, so the file cannot be read as a
        // database.
        std::ofstream out(dataRoot() + "/corrupt.sqlite", std::ios::binary);
        out << std::string(4096, 'x');
    }
    struct Case {
        const char* type;
        std::string path;
        long code;
    };
    // The first path lies in a folder that does not exist, the second names a store type that is
    // not supported; each has its own code in the Cocoa domain.
    const Case cases[] = {
        {NSSQLiteStoreType, dataRoot() + "/no/folder/x.sqlite", NSPersistentStoreOpenError},
        {"Binary", dataRoot() + "/x.sqlite", NSPersistentStoreInvalidTypeError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(messageModel());
        NSErrorPtr error;
        EXPECT_FALSE(coordinator->addPersistentStoreWithType(c.type, "", c.path, kLightweight, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
        EXPECT_EQ(error->code(), c.code);
    }
    // A damaged file is no error: it is set aside and a fresh store made in its place.
    auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(messageModel());
    EXPECT_TRUE(coordinator->addPersistentStoreWithType(NSSQLiteStoreType, "", dataRoot() + "/corrupt.sqlite", kLightweight));
    // The old bytes must survive unchanged under the added suffix, so that setting a file aside
    // loses nothing.
    EXPECT_EQ(platform::readFile(dataRoot() + "/corrupt.sqlite.corrupt")->string(), std::string(4096, 'x'));
    // A context without a store refuses work instead of failing later.
    auto lonely = std::make_shared<NSManagedObjectContext>();
    NSErrorPtr error;
    EXPECT_FALSE(lonely->executeFetchRequest(*page("x"), &error));
    EXPECT_EQ(error->code(), ManagedStoreNoStoreError);
}

TEST_F(ManagedStoreTest, PerformBlockRunsLaterOnTheMainQueueInCallOrder) {
    // The blocks capture this by reference, so they all have to run before the test returns;
    // runUntilIdle sees to that.
    std::vector<int> order;
    context->performBlock([&] { order.push_back(1); });
    // Runs at once, ahead of block 1 queued before it, which is why 0 comes first.
    context->performBlockAndWait([&] { order.push_back(0); });
    context->performBlock([&] {
        order.push_back(2);
        // Queued while 2 runs, when 3 is already waiting, so it lands behind 3.
        context->performBlock([&] { order.push_back(4); });
    });
    context->performBlock([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{0}));
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Batches go straight to the store, each in one transaction: rows with their defaults, and
// values set on every matching row, which objects already read then follow. A bad row or value
// leaves the store as it was.
TEST_F(ManagedStoreTest, BatchInsertsAndUpdatesGoStraightToTheStore) {
    std::vector<ValueDictionary> rows;
    // The rows leave out content, isVisible and sendStatus. The page below filters on isVisible =
    // 1, so it finds them only if the default true was stored.
    for (std::int64_t id = 1; id <= 3; ++id)
        rows.push_back(ValueDictionary{{"msgKey", Value(std::string("b"))}, {"messageId", Value(id)},
                                       {"createTime", Value(std::to_string(1453795200000 + id))}, {"unread", Value(true)}});
    EXPECT_EQ(context->executeBatchInsert("MessageInfo", rows), std::optional<std::size_t>(3));
    // Holding the result keeps its objects registered with the context, which itself refers to
    // unchanged ones only weakly; the identity check further down depends on it.
    auto read = context->executeFetchRequest(*page("b"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[0]->get<std::int64_t>("isVisible"), 1) << "a default";
    EXPECT_TRUE(std::dynamic_pointer_cast<TestMessageInfo>((*read)[0])) << "the entity's class";

    auto unread = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    unread->setPredicateWithFormat("msgKey = %@ and messageId >= 2", std::string("b"));
    // Ids 2 and 3 match, hence 2 rows. In the page order index 0 is id 3, now read, and index 2 is
    // id 1, still unread.
    EXPECT_EQ(context->executeBatchUpdate(*unread, ValueDictionary{{"unread", Value(false)}}), std::optional<std::size_t>(2));
    auto again = context->executeFetchRequest(*page("b"));
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)[0], (*read)[0]) << "the same object, following the store";
    EXPECT_EQ((*again)[0]->get<std::int64_t>("unread"), 0);
    EXPECT_EQ((*again)[2]->get<std::int64_t>("unread"), 1);

    struct Bad {
        const char* name;
        ValueDictionary row;
    };
    for (const Bad& bad : {Bad{"an unknown key", ValueDictionary{{"msgKey", Value(std::string("b"))}, {"nope", Value(1)}}},
                           Bad{"a value that does not fit", ValueDictionary{{"msgKey", Value(std::string("b"))},
                                                                           {"messageId", Value(ValueArray{Value(1)})}}}}) {
        SCOPED_TRACE(bad.name);
        kelotest::ExpectProblem refused("NSManagedObjectContext:");
        auto withBad = rows;
        // The bad row comes after three good ones, so the good ones must not remain either: the
        // final check expects three ids, where a partial insert would leave repeated ones.
        withBad.push_back(bad.row);
        NSErrorPtr error;
        EXPECT_FALSE(context->executeBatchInsert("MessageInfo", withBad, &error));
        EXPECT_TRUE(error);
        // The same bad dictionary serves as the values of an update, which is refused by the same
        // rules.
        EXPECT_FALSE(context->executeBatchUpdate(*unread, bad.row, &error));
    }
    EXPECT_EQ(ids(*page("b")), (std::vector<std::int64_t>{3, 2, 1}));
}

// A batch delete goes straight to the store without making objects of its rows: every row the
// predicate matches, or the first `limit` in the request's sort, each call one transaction.
// The objects this context holds of the deleted rows leave it with their pending changes; a
// second context learns it at refreshAllObjects, where its other objects take the stored values.
TEST_F(ManagedStoreTest, BatchDeletesGoStraightToTheStoreAndTheirObjectsLeaveTheContext) {
    std::vector<ValueDictionary> rows;
    // Seven rows for a and two for b, highest id first. In stored order the first three of a are
    // 7, 6 and 5, in the sort 1, 2 and 3, so a limit that ignored the sort would show.
    for (const auto& [key, count] : {std::pair<std::string, std::int64_t>{"a", 7}, {"b", 2}})
        for (std::int64_t id = count; id >= 1; --id)  // stored against the order of the sort
            rows.push_back(ValueDictionary{{"msgKey", Value(key)}, {"messageId", Value(id)}, {"createTime", Value(std::to_string(id))}});
    ASSERT_EQ(context->executeBatchInsert("MessageInfo", rows), std::optional<std::size_t>(9));
    // Gives the given context's object for one row, or nullptr unless exactly one matches. The
    // caller must keep the result, or the context forgets the object.
    auto held = [&](const std::string& key, std::int64_t id, const std::shared_ptr<NSManagedObjectContext>& in) {
        auto request = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
        request->setPredicateWithFormat("msgKey = %@ and messageId = %@", key, id);
        auto found = in->executeFetchRequest(*request);
        return found && found->size() == 1 ? found->front() : nullptr;
    };
    // Each object meets the deletes differently: 1 goes in the first step, 6 with an unsaved
    // change in the second, 7 with a pending deletion in the last, and b's row is never matched.
    auto first = held("a", 1, context), changed = held("a", 6, context), deleting = held("a", 7, context), kept = held("b", 1, context);
    ASSERT_TRUE(first && changed && deleting && kept);
    changed->setValue("content", std::string("unsaved"));
    context->deleteObject(deleting);
    auto reader = openContext(messageModel());
    ASSERT_TRUE(reader);
    // Read before the deletes, so the second context holds one row that will vanish and one that
    // will change.
    auto elsewhere = held("a", 2, reader), otherRow = held("b", 2, reader);
    ASSERT_TRUE(elsewhere && otherRow);

    auto step = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    step->setPredicateWithFormat("msgKey = %@", std::string("a"));
    step->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", true)});
    step->setFetchLimit(3);
    // Takes ids 1, 2 and 3. The store then holds 4 to 7 of this conversation, and a fetch hides 7
    // because its deletion is pending.
    EXPECT_EQ(context->executeBatchDelete(*step), std::optional<std::size_t>(3));
    EXPECT_EQ(ids(*page("a")), (std::vector<std::int64_t>{6, 5, 4})) << "the lowest three in the sort went (7 is being deleted)";
    EXPECT_EQ(first->managedObjectContext(), nullptr);
    // Row 6 was outside the first three, so its object stays with its unsaved change until the
    // next step removes 4, 5 and 6.
    EXPECT_EQ(changed->managedObjectContext(), context);
    EXPECT_EQ(context->executeBatchDelete(*step), std::optional<std::size_t>(3));
    EXPECT_EQ(changed->managedObjectContext(), nullptr) << "its row is gone, and its change with it";
    EXPECT_TRUE(context->updatedObjects().empty());
    EXPECT_EQ(changed->get<std::string>("content"), "unsaved") << "an object that left keeps what it held";
    EXPECT_TRUE(context->hasChanges()) << "the pending deletion of a row still stored";
    // Zero means no limit. The one row left is 7: marking it deleted in the context had not
    // touched the store, so the batch still finds and counts it.
    step->setFetchLimit(0);
    EXPECT_EQ(context->executeBatchDelete(*step), std::optional<std::size_t>(1));
    // The pending deletion went with its row, so the save below has nothing left to delete.
    EXPECT_TRUE(context->deletedObjects().empty());
    EXPECT_FALSE(context->hasChanges());
    // No match is a success with a count of 0, distinct from the nullopt of a refused request.
    EXPECT_EQ(context->executeBatchDelete(*step), std::optional<std::size_t>(0));
    EXPECT_TRUE(context->save());
    EXPECT_TRUE(ids(*page("a")).empty());
    EXPECT_EQ(ids(*page("b")), (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(kept->managedObjectContext(), context);

    // The second context: its object of a deleted row leaves at the refresh, the other one
    // takes what the store holds now.
    auto touch = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    touch->setPredicateWithFormat("msgKey = %@", std::string("b"));
    ASSERT_EQ(context->executeBatchUpdate(*touch, ValueDictionary{{"content", Value(std::string("later"))}}), std::optional<std::size_t>(2));
    // Deletes made through one context do not reach the other by themselves; until it refreshes,
    // it keeps an object whose row is gone.
    EXPECT_EQ(elsewhere->managedObjectContext(), reader);
    EXPECT_TRUE(reader->refreshAllObjects());
    EXPECT_EQ(elsewhere->managedObjectContext(), nullptr);
    EXPECT_EQ(otherRow->managedObjectContext(), reader);
    EXPECT_EQ(otherRow->get<std::string>("content"), "later");

    // Refused with nothing deleted: an unknown entity or key, a predicate that does not parse.
    kelotest::ExpectProblem refused("NSManagedObjectContext:");
    auto unknownKey = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    unknownKey->setPredicateWithFormat("nope = %@", std::string("b"));
    auto unreadable = NSFetchRequest::fetchRequestWithEntityName("MessageInfo");
    unreadable->setPredicateWithFormat("msgKey = = %@", std::string("b"));
    for (const auto& bad : {NSFetchRequest::fetchRequestWithEntityName("Nope"), unknownKey, unreadable}) {
        NSErrorPtr error;
        EXPECT_FALSE(context->executeBatchDelete(*bad, &error));
        EXPECT_TRUE(error);
    }
    EXPECT_EQ(ids(*page("b")), (std::vector<std::int64_t>{2, 1}));
}

// A private-queue context with a coordinator of its own works on its queue, off the main
// thread (workers in the app), its connection following the queue from thread to thread; what
// it saves is there for the main context.
TEST_F(ManagedStoreTest, APrivateQueueContextWorksOffTheMainThreadOnItsOwnConnection) {
    auto coordinator = std::make_shared<NSPersistentStoreCoordinator>(messageModel());
    // Adds the same file the fixture has open, through a second coordinator, so writer and main
    // context share the data but not the connection.
    ASSERT_TRUE(coordinator->addPersistentStoreWithType(NSSQLiteStoreType, "", storePath(), kLightweight));
    auto writer = std::make_shared<NSManagedObjectContext>(NSPrivateQueueConcurrencyType);
    writer->setPersistentStoreCoordinator(coordinator);
    // Set before the first block is handed over, as the checks below require the blocks to run off
    // the main thread.
    platform::VirtualClock::setBackgroundExecution(platform::BackgroundExecution::Threads);
    // Plain integers are enough, since performBlockAndWait returns only after the block has run.
    // The flag further down is atomic because performBlock returns at once and the main thread
    // polls it.
    int onMain = 0;
    int saved = 0;
    for (std::int64_t id = 1; id <= 3; ++id) {
        writer->performBlockAndWait([&] {
            onMain += NSThread::isMainThread() ? 1 : 0;
            auto row = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("MessageInfo", writer);
            // A failed ASSERT here leaves only the block, not the test; saved then stays below 3
            // and the count at the end catches it.
            ASSERT_TRUE(row);
            row->setValue("msgKey", std::string("w"));
            row->setValue("messageId", id);
            row->setValue("createTime", std::to_string(1453795200000 + id));
            NSErrorPtr error;
            saved += writer->save(&error) ? 1 : 0;
        });
    }
    std::atomic<bool> later{false};
    // The flag turns true only off the main thread; a block run on the main thread would leave it
    // false until the wait gives up.
    writer->performBlock([&] { later = !NSThread::isMainThread(); });
    EXPECT_TRUE(runUntil([&] { return later.load(); }, 10));
    EXPECT_EQ(onMain, 0);
    EXPECT_EQ(saved, 3);
    // The main context holds no objects of these rows, so it needs no refresh: the fetch reads
    // what the writer committed.
    EXPECT_EQ(ids(*page("w")), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_TRUE(problems.empty());
}

TEST(NSManagedObjectModel, ModelsAreFoundByTheirResourceName) {
    // Registers a function that makes the model, not the model itself; messageModel builds a new
    // one at each call.
    NSManagedObjectModel::registerModelNamed("TestChatModel", [] { return messageModel(); });
    auto model = NSManagedObjectModel::modelNamed("TestChatModel");
    ASSERT_TRUE(model);
    // The folder and the extension are ignored in the lookup. Getting the same pointer shows that
    // the model made for the first call was kept.
    EXPECT_EQ(NSManagedObjectModel::modelNamed("/bundle/TestChatModel.momd"), model);
    EXPECT_TRUE(model->entityNamed("MessageInfo"));
    EXPECT_EQ(NSManagedObjectModel::modelNamed("Missing"), nullptr);
}

}  // namespace
}  // namespace kelotest
