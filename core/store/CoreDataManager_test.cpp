/*
 * Drives the store manager with a small Note model and checks the order and outcome of its
 * operations. The fixture's block makers append short lines to one log; a test queues operations,
 * and drain runs them and hands back the lines. One comparison thus shows which blocks ran, in
 * what order and with which rows, and a block that should not have run betrays itself by an extra
 * line. Some tests also reset the singletons halfway, to read from disk what an earlier manager
 * saved.
 */
#include "core/store/CoreDataManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFile = "StoreTestMessages.sqlite";
constexpr const char* kModel = "StoreTestMessage";

// A message-like entity: a number, a text, a flag that defaults to 1, a required text.
const bool kModelRegistered = NSManagedObjectModel::registerModelNamed(kModel, [] {
    // The registration runs while the globals are initialised, so the name is known before a test
    // body asks for the model.
    auto model = alloc<NSManagedObjectModel>();
    auto entity = NSEntityDescription::entityWithName("Note");
    // The last argument makes msgKey required. Its default lets the ordinary inserts, which do not
    // set it, be saved; tests that want a refused save set it to nil.
    entity->addAttribute("messageId", NSInteger64AttributeType, Value(0))
        .addAttribute("text", NSStringAttributeType)
        .addAttribute("isVisible", NSBooleanAttributeType, Value(true))
        .addAttribute("msgKey", NSStringAttributeType, Value(""), false);
    model->addEntity(entity);
    return model;
});

class CoreDataManagerTest : public kelotest::VirtualClockTest {
protected:
    // Asks for the shared manager on each call, so after a reset of the singletons a test gets the
    // new one and not a stale pointer.
    std::shared_ptr<CoreDataManager> manager() { return CoreDataManager::shareInstanceWithFileName(kFile, kModel); }

    // Without a format there is no predicate and all notes match. The ascending sort on messageId
    // gives the joined texts a fixed order. It is static so that blocks which do not capture the
    // fixture can call it too.
    static std::shared_ptr<NSFetchRequest> request(const std::string& format = {}, ValueArray args = {}) {
        auto r = NSFetchRequest::fetchRequestWithEntityName("Note");
        if (!format.empty()) r->setPredicateWithFormatArgumentArray(format, args);
        r->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", true)});
        return r;
    }
    // Logs before it sets anything, so a test can tell whether the block was called at all; texts
    // such as \"never\" must not turn up in a log.
    CoreDataManager::ObjectBlock fill(std::int64_t id, const std::string& text) {
        return [this, id, text](const std::shared_ptr<NSManagedObject>& object) {
            log.push_back("fill " + text);
            object->setValue("messageId", id);
            object->setValue("text", text);
        };
    }
    CoreDataManager::SuccessBlock success(const std::string& name) {
        return [this, name] {
            EXPECT_TRUE(NSThread::isMainThread());
            log.push_back("ok " + name);
        };
    }
    // Also checks that an error object comes along, which covers the failures the manager makes up
    // itself, such as the one for a null request.
    CoreDataManager::FailureBlock failure(const std::string& name) {
        return [this, name](const NSErrorPtr& error) {
            EXPECT_TRUE(NSThread::isMainThread());
            EXPECT_TRUE(error);
            log.push_back("failed " + name);
        };
    }
    // Puts a whole result into one line: rows a! and b! under the name read give \"read [a!,b!]\",
    // and no rows give \"read []\", so an empty success differs from a block that was not called.
    CoreDataManager::ResultsBlock texts(const std::string& name) {
        return [this, name](const std::vector<std::shared_ptr<NSManagedObject>>& results) {
            std::string joined;
            for (const auto& r : results) joined += (joined.empty() ? "" : ",") + r->get<std::string>("text");
            log.push_back(name + " [" + joined + "]");
        };
    }
    // Clears the log after copying it, so a second drain in a test returns only what happened
    // since the first.
    std::vector<std::string> drain() {
        runUntilIdle();
        auto out = log;
        log.clear();
        return out;
    }

    // The blocks hold a plain pointer to the fixture, so queued operations have to be drained
    // before the test ends.
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(CoreDataManagerTest, OneManagerOneContextAndTheStoreInCaches) {
    auto m = manager();
    // The names of a later call are ignored, which the two checks of the kept names confirm; the
    // context call with x and y below behaves the same way.
    EXPECT_EQ(CoreDataManager::shareInstanceWithFileName("other.sqlite", "other"), m);
    EXPECT_EQ(m->fileName(), kFile);
    EXPECT_EQ(m->modelName(), kModel);
    EXPECT_EQ(m->cdManagerQueue()->label(), "coredataManager");
    EXPECT_TRUE(m->cdManagerQueue()->isSerial());
    auto context = CoreDataManager::shareContrextWithFileName("x", "y");
    EXPECT_EQ(context->concurrencyType(), NSMainQueueConcurrencyType);
    ASSERT_EQ(context->persistentStoreCoordinator()->persistentStores().size(), 1u);
    EXPECT_EQ(context->persistentStoreCoordinator()->persistentStores()[0]->path(),
              NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kFile));
}

TEST_F(CoreDataManagerTest, OperationsRunLaterInCallOrderEachOutcomeBeforeTheNextStarts) {
    auto m = manager();
    m->insertObject(fill(1, "a"), "Note", success("insert a"), failure("insert a"));
    m->insertObject(fill(2, "b"), "Note", success("insert b"), failure("insert b"));
    m->updateObject([this](const std::shared_ptr<NSManagedObject>& o) {
        log.push_back("change " + o->get<std::string>("text"));
        o->setValue("text", o->get<std::string>("text") + "!");
    }, request(), success("update"), failure("update"));
    m->retriveObject(request(), texts("read"), failure("read"));
    // After the update the rows are a! with id 1 and b! with id 2, so this removes a! and the last
    // read finds b! alone.
    m->deleteObject(request("messageId = %@", {Value(1)}), success("delete"), failure("delete"));
    m->retriveObject(request(), texts("read again"), failure("read again"));
    EXPECT_TRUE(log.empty());  // every call returned at once

    EXPECT_EQ(drain(), (Log{"fill a", "ok insert a", "fill b", "ok insert b", "change a", "change b", "ok update",
                            "read [a!,b!]", "ok delete", "read again [b!]"}));
}

TEST_F(CoreDataManagerTest, CallsFromAnotherQueueKeepTheirOrder) {
    auto m = manager();
    // Capturing by reference is fine here because drain runs the block while the test's locals
    // still exist. Both operations are queued from the one block, so their order is defined.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        m->insertObject(fill(1, "bg"), "Note", success("insert"), failure("insert"));
        m->retriveObject(request(), texts("read"), failure("read"));
    });
    EXPECT_EQ(drain(), (Log{"fill bg", "ok insert", "read [bg]"}));
}

// A batch written in the private-queue context keeps the call order: it sees what the
// operations before it saved, the ones after it see its rows, its outcome comes between
// theirs; a batch whose save fails leaves nothing behind.
TEST_F(CoreDataManagerTest, ABackgroundBatchKeepsTheCallOrder) {
    auto m = manager();
    // Kept apart from log because the batches append to it off the main thread, while log is
    // written on the main thread. It is read after drain, when both batches are over.
    auto seen = std::make_shared<std::vector<std::string>>();
    auto batch = [seen](std::int64_t id, const std::string& text, bool complete) {
        return [seen, id, text, complete](const std::shared_ptr<NSManagedObjectContext>& context) {
            EXPECT_EQ(context->concurrencyType(), NSPrivateQueueConcurrencyType);
            EXPECT_FALSE(NSThread::isMainThread());
            // Counted before the batch inserts its own row: b finds a and notes 1, c finds a and b
            // and notes 2.
            auto rows = context->executeFetchRequest(*request());
            seen->push_back(text + " saw " + std::to_string(rows ? rows->size() : 0));
            auto row = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("Note", context);
            row->setValue("messageId", id);
            row->setValue("text", text);
            if (!complete) row->setValue("msgKey", Value());  // required: the save fails
        };
    };
    m->insertObject(fill(1, "a"), "Note", success("insert a"), failure("insert a"));
    m->insertBatchObjectsInBackground(batch(2, "b", true), success("batch b"), failure("batch b"));
    m->retriveObject(request(), texts("read"), failure("read"));
    // The refused row c must be missing from the read that follows, which therefore still gives a
    // and b.
    m->insertBatchObjectsInBackground(batch(3, "c", false), success("batch c"), failure("batch c"));
    m->retriveObject(request(), texts("read again"), failure("read again"));
    // Set up before drain, because the save that is refused does not run until then.
    kelotest::ExpectProblem refused("msgKey is a required value");
    EXPECT_EQ(drain(), (Log{"fill a", "ok insert a", "ok batch b", "read [a,b]", "failed batch c", "read again [a,b]"}));
    EXPECT_EQ(*seen, (std::vector<std::string>{"b saw 1", "c saw 2"}));
}

TEST_F(CoreDataManagerTest, FetchesThatMatchNothingStillSucceed) {
    auto m = manager();
    m->deleteObject(request("messageId = %@", {Value(99)}), success("delete"), failure("delete"));
    // The fetch gives an empty vector, not a failure, so the change block has nothing to visit and
    // a save with nothing pending succeeds.
    m->updateObject(fill(0, "never"), request("messageId = %@", {Value(99)}), success("update"), failure("update"));
    m->retriveObject(request(), texts("read"), failure("read"));
    EXPECT_EQ(drain(), (Log{"ok delete", "ok update", "read []"}));
}

TEST_F(CoreDataManagerTest, AnUnknownEntityInsertEndsInTheFailureBlock) {
    // Two are expected, one from the plain insert and one from the replace further down.
    kelotest::ExpectProblem unknown("no such entity: NoSuchEntity", 2);
    auto m = manager();
    m->insertObject(fill(1, "x"), "NoSuchEntity", success("insert"), failure("insert"));
    // There is no \"fill x\" line, since the fill block is skipped when no object could be made.
    EXPECT_EQ(drain(), (Log{"failed insert"}));

    // A replace into an unknown entity still deletes the matches and saves.
    m->insertObject(fill(1, "a"), "Note", success("a"), failure("a"));
    // The missing entity gives no object, so the fill is skipped, yet the row a is deleted and the
    // save reports success; the read then finds nothing.
    m->updateObjectWithDelete(request(), fill(2, "never"), "NoSuchEntity", success("replace"), failure("replace"));
    m->retriveObject(request(), texts("read"), failure("read"));
    EXPECT_EQ(drain(), (Log{"fill a", "ok a", "ok replace", "read []"}));
}

TEST_F(CoreDataManagerTest, ReplaceDeletesAndInsertsInOneSave) {
    auto m = manager();
    m->insertObject(fill(1, "old"), "Note", success("old"), failure("old"));
    // The old and the new note share id 1. The single \"ok replace\" line covers both the deletion
    // and the insert, and the read shows only the new text.
    m->updateObjectWithDelete(request("messageId = %@", {Value(1)}), fill(1, "new"), "Note", success("replace"),
                              failure("replace"));
    m->retriveObject(request(), texts("read"), failure("read"));
    EXPECT_EQ(drain(), (Log{"fill old", "ok old", "fill new", "ok replace", "read [new]"}));
}

TEST_F(CoreDataManagerTest, ABatchSeesItsOwnUnsavedInserts) {
    auto m = manager();
    m->insertBatchObjects([this](const std::shared_ptr<NSManagedObjectContext>& context) {
        for (const char* text : {"one", "two", "three"}) {
            // The next id reads the objects inserted so far, saved or not.
            auto last = request();
            // Descending order with a limit of one gives the note with the highest id.
            last->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false)});
            last->setFetchLimit(1);
            auto found = context->executeFetchRequest(*last);
            // A failed assertion leaves this block only; the save after the batch would still run.
            ASSERT_TRUE(found);
            // The first round finds nothing and takes 1. The second finds the unsaved 1 and takes
            // 2, the third takes 3, which gives one1, two2 and three3. If the fetch skipped
            // pending inserts, each round would take 1.
            const std::int64_t next = found->empty() ? 1 : (*found)[0]->get<std::int64_t>("messageId") + 1;
            auto object = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("Note", context);
            object->setValue("messageId", next);
            object->setValue("text", std::string(text) + std::to_string(next));
        }
    }, success("batch"), failure("batch"));
    m->retriveObject(request(), texts("read"), failure("read"));
    EXPECT_EQ(drain(), (Log{"ok batch", "read [one1,two2,three3]"}));
}

TEST_F(CoreDataManagerTest, AFailedFetchOrSaveCallsOnlyTheFailureAndLeavesNothingBehind) {
    kelotest::ExpectProblem badFetch("the predicate \"noSuchKey == 1\" cannot run on Note");
    kelotest::ExpectProblem required("msgKey is a required value");
    auto m = manager();
    // The key is not in the model, so the fetch itself fails and neither the deletion nor the save
    // is reached.
    m->deleteObject(request("noSuchKey = 1"), success("bad fetch"), failure("bad fetch"));
    // The manager makes its own error for the missing request and does not ask the context.
    m->deleteObject(nullptr, success("no request"), failure("no request"));
    // A required attribute left nil fails the save...
    m->insertObject([](const std::shared_ptr<NSManagedObject>& o) { o->setValue("msgKey", Value()); }, "Note",
                    success("invalid"), failure("invalid"));
    // ...and the next operation does not inherit its pending insert.
    m->insertObject(fill(5, "good"), "Note", success("good"), failure("good"));
    m->retriveObject(request(), texts("read"), failure("read"));
    EXPECT_EQ(drain(), (Log{"failed bad fetch", "failed no request", "failed invalid", "fill good", "ok good",
                            "read [good]"}));

    // A failed save of changes to stored objects undoes them: they read as stored, and the next
    // save neither fails on them nor writes them.
    m->updateObject([](const std::shared_ptr<NSManagedObject>& o) {
        // A valid change together with an invalid one: the save is refused as a whole, so the text
        // must go back to good as well.
        o->setValue("text", std::string("changed"));
        o->setValue("msgKey", Value());
    }, request(), success("invalid update"), failure("invalid update"));
    m->insertObject(fill(6, "next"), "Note", success("next"), failure("next"));
    m->retriveObject(request(), texts("read"), failure("read"));
    EXPECT_EQ(drain(), (Log{"failed invalid update", "fill next", "ok next", "read [good,next]"}));
    // Drops the manager and its context, so the next read comes from the file. It shows that the
    // text \"changed\" did not reach the disk either.
    platform::resetAllSingletons();
    manager()->retriveObject(request(), texts("after a relaunch"), failure("after a relaunch"));
    EXPECT_EQ(drain(), (Log{"after a relaunch [good,next]"}));
}

TEST_F(CoreDataManagerTest, SavedMessagesAreThereAfterARelaunchWithDefaults) {
    manager()->insertObject(fill(1, "kept"), "Note", success("insert"), failure("insert"));
    // Needed before the reset, since the insert is only queued until the loop runs.
    drain();
    platform::resetAllSingletons();

    // The fill block does not set isVisible, so the row can match only if the attribute's default
    // was stored with it.
    manager()->retriveObject(request("isVisible = 1"), texts("read"), failure("read"));
    EXPECT_EQ(drain(), (Log{"read [kept]"}));
}

TEST_F(CoreDataManagerTest, AStoreThatCannotOpenMakesEveryOperationFail) {
    // One each for the insert, the read and the filled batch; the empty batch adds none.
    kelotest::ExpectProblem noStore("the context has no store", 3);
    // A folder where the file should be: no store can be made there (a damaged file would be
    // set aside for a fresh one instead).
    fs::create_directories(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kFile));
    // Made after the folder is in place, because creating the manager opens the store straight
    // away.
    auto m = manager();
    m->insertObject(fill(1, "x"), "Note", success("insert"), failure("insert"));
    m->retriveObject(request(), texts("read"), failure("read"));
    m->insertBatchObjects([](const std::shared_ptr<NSManagedObjectContext>& context) {
        NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("Note", context);
    }, success("batch"), failure("batch"));
    // A save with nothing to write has nothing to fail on.
    m->insertBatchObjects(nullptr, success("empty batch"), failure("empty batch"));
    // \"fill x\" appears although the insert fails: making and filling the object works without a
    // store, and the save is what fails.
    EXPECT_EQ(drain(), (Log{"fill x", "failed insert", "failed read", "failed batch", "ok empty batch"}));
}

}  // namespace
