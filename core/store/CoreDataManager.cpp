/*
 * Runs reads and writes on one managed store strictly one after another by turning each call into
 * a queued step. A call goes through perform or schedule, which passes it over the serial queue to
 * the main-queue context; there it joins steps_, and runSteps starts it once the step before has
 * called finished. The writing operations that use the main context end in the save helper, which
 * picks the outcome block. insertBatchObjectsInBackground works in writer_ instead and calls
 * finished later, from the main queue, so the steps behind it wait.
 */
#include "core/store/CoreDataManager.h"

#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"

namespace {

// Shared by all managers. Each scheduled step holds a token from begin(), so the count covers
// steps still waiting in a queue as well as the one running.
constinit platform::WorkCounter storeOperations;

// The one manager and the one context of the process, forgotten with the singletons.
class SharedStore : public NSObject {
public:
    // Recursive because shareInstanceWithFileName holds it while initWithFileName calls
    // shareContrextWithFileName, which locks it again on the same thread; a plain mutex would
    // deadlock there.
    std::recursive_mutex mutex;
    std::shared_ptr<CoreDataManager> manager;
    std::shared_ptr<NSManagedObjectContext> context;
};

// After the singletons are reset, the next call finds an empty SharedStore, so the manager and the
// context are made again from that call's names.
std::shared_ptr<SharedStore> sharedStore() { return platform::Singleton<SharedStore>::shared(); }

// Hands back a context even when something fails: without a model it has no coordinator, and with
// a refused name or a failed open it has a coordinator without a store. Callers therefore need no
// null check, and the trouble shows up in their fetches and saves.
std::shared_ptr<NSManagedObjectContext> makeContext(const std::string& fileName, const std::string& modelName,
                                                    NSManagedObjectContextConcurrencyType type = NSMainQueueConcurrencyType) {
    auto context = alloc<NSManagedObjectContext>(type);
    auto model = NSManagedObjectModel::modelNamed(modelName);
    if (!model) {
        platform::log::error("message store: no model named {}", modelName);
        return context;
    }
    auto coordinator = alloc<NSPersistentStoreCoordinator>(model);
    // Checked before the name is joined to the Caches path, so a refused name is not used to open
    // anything.
    if (!platform::isSafePathComponent(fileName)) {
        platform::log::error("message store: refused the store file name {}", fileName);
    } else {
        const std::string path = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), fileName);
        // The two options work as a pair: the first migrates an older store while it is opened,
        // the second derives the mapping from the two models, so no mapping model has to be
        // supplied.
        const ValueDictionary options{{NSMigratePersistentStoresAutomaticallyOption, true},
                                      {NSInferMappingModelAutomaticallyOption, true}};
        NSErrorPtr error;
        if (!coordinator->addPersistentStoreWithType(NSSQLiteStoreType, "", path, options, &error)) {
            // Without a store every operation ends in its failure block; the app goes on.
            platform::log::error("message store: the store cannot be opened: {}",
                                 error ? error->description() : std::string());
        }
    }
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

NSErrorPtr noRequestError() {
    return NSError::errorWithDomain(ManagedStoreErrorDomain, ManagedStoreInvalidFetchError, "No fetch request");
}

// The fetch of an operation; nullopt after the failure block was called.
std::optional<std::vector<std::shared_ptr<NSManagedObject>>> fetch(NSManagedObjectContext& context,
                                                                   const std::shared_ptr<NSFetchRequest>& request,
                                                                   const CoreDataManager::FailureBlock& failed) {
    NSErrorPtr error;
    // A null request is not dereferenced; results stays nullopt and the next line supplies the
    // error for the failure block. A fetch that matches nothing is different: it yields an empty
    // vector, which counts as success.
    auto results = request ? context.executeFetchRequest(*request, &error) : std::nullopt;
    if (!request) error = noRequestError();
    if (!results && failed) failed(error);
    return results;
}

// Saves the operation's changes. A failed save leaves nothing behind for later operations.
void save(NSManagedObjectContext& context, const CoreDataManager::SuccessBlock& success,
          const CoreDataManager::FailureBlock& failed) {
    NSErrorPtr error;
    if (context.save(&error)) {
        if (success) success();
        return;
    }
    platform::log::error("message store: save failed: {}", error ? error->description() : std::string());
    // Rolled back before the failure block runs, so that block already finds the context without
    // the refused changes. Left pending, they would be tried again by the next operation's save
    // and could fail it too.
    context.rollback();
    if (failed) failed(error);
}

}  // namespace

std::shared_ptr<CoreDataManager> CoreDataManager::shareInstanceWithFileName(const std::string& fileName,
                                                                            const std::string& modelName) {
    auto shared = sharedStore();
    std::lock_guard lock(shared->mutex);
    if (!shared->manager) shared->manager = alloc<CoreDataManager>()->initWithFileName(fileName, modelName);
    return shared->manager;
}

std::shared_ptr<NSManagedObjectContext> CoreDataManager::shareContrextWithFileName(const std::string& fileName,
                                                                                   const std::string& modelName) {
    auto shared = sharedStore();
    std::lock_guard lock(shared->mutex);
    if (!shared->context) shared->context = makeContext(fileName, modelName);
    return shared->context;
}

std::size_t CoreDataManager::operationsUnderWay() { return storeOperations.count(); }

std::shared_ptr<CoreDataManager> CoreDataManager::initWithFileName(const std::string& fileName,
                                                                   const std::string& modelName) {
    cdManagerQueue_ = dispatch_queue_create(CoreDataManagerQueueLabel, DISPATCH_QUEUE_SERIAL);
    fileName_ = fileName;
    modelName_ = modelName;
    // The names count here only when no context exists yet; one made earlier by a direct call is
    // taken as it is.
    context_ = shareContrextWithFileName(fileName, modelName);
    return self<CoreDataManager>();
}

// Turns synchronous work into a step. finished is called as soon as the work returns, so the work
// must have saved and called its outcome block by then; work that continues elsewhere has to go
// through schedule.
void CoreDataManager::perform(ContextBlock work) {
    schedule([context = context_, work = std::move(work)](const std::function<void()>& finished) {
        work(context);
        finished();
    });
}

void CoreDataManager::schedule(Step operation) {
    // Counted until it has finished, or until it is dropped unrun.
    Step step = [operation = std::move(operation), token = storeOperations.begin()](const std::function<void()>& finished) {
        operation([token, finished] {
            // Closed after the outcome block and before the next step can start. With two
            // operations queued the count is 2 while the first runs and 1 while the second does.
            token->close();
            finished();
        });
    };
    auto me = self<CoreDataManager>();
    // The serial queue fixes the order of the calls, and performBlock then moves to the main
    // thread, where steps_ and stepRunning_ are used without a lock. Holding me keeps the manager
    // alive until its queued steps have run.
    dispatch_async(cdManagerQueue_, [me, context = context_, step = std::move(step)] {
        context->performBlock([me, step] {
            me->steps_.push_back(step);
            me->runSteps();
        });
    });
}

// Starts steps in a loop, so a long row of steps that finish at once does not deepen the stack.
// While a step is running the call returns at once, and that step's end takes up the queue again.
void CoreDataManager::runSteps() {
    while (!stepRunning_ && !steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        stepRunning_ = true;
        // 0: running, 1: finished at once, 2: to finish later.
        auto state = std::make_shared<int>(0);
        auto me = self<CoreDataManager>();
        // A step must call finished exactly once. Without the call stepRunning_ stays set and the
        // steps behind wait for good; a second call would clear the flag while another step may be
        // running.
        step([me, state] {
            // Still 0 means that step has not returned yet, so the loop below is on the stack and
            // will go on by itself.
            if (*state == 0) {
                *state = 1;
                return;
            }
            // Reached when the loop has already left with state 2. For A, a background batch B and
            // C: A sets 1 and the loop goes on, B returns unfinished and the loop ends, and B's
            // later finished lands here and starts C.
            me->stepRunning_ = false;
            me->runSteps();
        });
        if (*state == 0) {
            *state = 2;
            // Leaves stepRunning_ true, which holds back steps that arrive in the meantime.
            return;
        }
        stepRunning_ = false;
    }
}

void CoreDataManager::insertObject(ObjectBlock fill, const std::string& entityName, SuccessBlock success,
                                   FailureBlock failed) {
    // Captures copies, since the work runs after the caller has returned and its references may be
    // gone.
    perform([=](const std::shared_ptr<NSManagedObjectContext>& context) {
        NSErrorPtr error;
        auto object =
            NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(entityName, context, &error);
        if (!object) {
            if (failed) failed(error);
            return;
        }
        if (fill) fill(object);
        save(*context, success, failed);
    });
}

void CoreDataManager::updateObject(ObjectBlock change, std::shared_ptr<NSFetchRequest> request, SuccessBlock success,
                                   FailureBlock failed) {
    perform([=](const std::shared_ptr<NSManagedObjectContext>& context) {
        auto results = fetch(*context, request, failed);
        if (!results) return;
        // Without a change block the save still runs and its outcome is still reported.
        if (change) {
            for (const auto& object : *results) change(object);
        }
        save(*context, success, failed);
    });
}

void CoreDataManager::deleteObject(std::shared_ptr<NSFetchRequest> request, SuccessBlock success,
                                   FailureBlock failed) {
    perform([=](const std::shared_ptr<NSManagedObjectContext>& context) {
        auto results = fetch(*context, request, failed);
        if (!results) return;
        for (const auto& object : *results) context->deleteObject(object);
        save(*context, success, failed);
    });
}

void CoreDataManager::retriveObject(std::shared_ptr<NSFetchRequest> request, ResultsBlock success,
                                    FailureBlock failed) {
    perform([=](const std::shared_ptr<NSManagedObjectContext>& context) {
        auto results = fetch(*context, request, failed);
        if (results && success) success(*results);
    });
}

void CoreDataManager::insertBatchObjects(ContextBlock batch, SuccessBlock success, FailureBlock failed) {
    perform([=](const std::shared_ptr<NSManagedObjectContext>& context) {
        if (batch) batch(context);
        save(*context, success, failed);
    });
}

void CoreDataManager::openWriter() {
    // Uses the names kept at creation, so this context opens the same file through its own
    // coordinator and sees what the main context has saved.
    if (!writer_) writer_ = makeContext(fileName_, modelName_, NSPrivateQueueConcurrencyType);
}

void CoreDataManager::insertBatchObjectsInBackground(ContextBlock batch, SuccessBlock success, FailureBlock failed) {
    openWriter();
    schedule([writer = writer_, batch = std::move(batch), success = std::move(success),
              failed = std::move(failed)](const std::function<void()>& finished) {
        // Returns before the batch has run, so runSteps sees an unfinished step and stops there.
        writer->performBlock([writer, batch, success, failed, finished] {
            if (batch) batch(writer);
            NSErrorPtr error;
            const bool saved = writer->save(&error);
            if (!saved) {
                platform::log::error("message store: save failed: {}", error ? error->description() : std::string());
                writer->rollback();
            }
            // Nothing of the batch is kept in the writer.
            writer->reset();
            // Back to the main queue because finished touches steps_ and stepRunning_. It comes
            // after the outcome block, so the next operation cannot overtake that block.
            dispatch_async(dispatch_get_main_queue(), [saved, error, success, failed, finished] {
                if (saved) {
                    if (success) success();
                } else if (failed) {
                    failed(error);
                }
                finished();
            });
        });
    });
}

void CoreDataManager::updateObjectWithDelete(std::shared_ptr<NSFetchRequest> request, ObjectBlock fill,
                                             const std::string& entityName, SuccessBlock success,
                                             FailureBlock failed) {
    perform([=](const std::shared_ptr<NSManagedObjectContext>& context) {
        auto results = fetch(*context, request, failed);
        if (!results) return;
        // The fetch came before the insert, so the new object cannot be among those deleted. Both
        // changes wait for the one save; if it fails, the rollback brings the old objects back.
        for (const auto& object : *results) context->deleteObject(object);
        // An entity the model does not have inserts nothing; the deletion is still saved.
        auto object = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(entityName, context);
        if (object && fill) fill(object);
        save(*context, success, failed);
    });
}
