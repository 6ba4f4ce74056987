#pragma once
// The chat message store: one SQLite-backed managed store in the Caches folder and one
// main-queue context, for the whole process whoever is logged in.
//
// Every operation returns at once. Its work is queued on the serial queue "coredataManager"
// and from there handed to the context, which performs it on the main thread; so operations
// take effect in call order and each one's outcome block runs (on the main thread) before
// the next operation starts. A fetch that fails calls the failure block and nothing else
// happens; otherwise the changes are made and saved, and the save's outcome picks the block.
//
// A batch written off the main thread (insertBatchObjectsInBackground) keeps that order: it
// starts once the operations before it have ended, runs in the store's private-queue context
// (a connection of its own, made on first use), and the next operation starts after its
// outcome block.
//
// A damaged store file is moved aside as "<file>.corrupt" and a fresh store takes its place
// before anything reads it (the platform's store road does it). A store that still cannot be
// opened (a change of model that cannot be inferred, a folder that cannot be written) is
// logged; the context then has no store and every operation ends in its failure block.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/runloop/Dispatch.h"

class NSFetchRequest;
class NSManagedObject;
class NSManagedObjectContext;

inline constexpr const char* CoreDataManagerQueueLabel = "coredataManager";

class CoreDataManager : public NSObject {
public:
    using ObjectBlock = std::function<void(const std::shared_ptr<NSManagedObject>& object)>;
    using ContextBlock = std::function<void(const std::shared_ptr<NSManagedObjectContext>& context)>;
    using SuccessBlock = std::function<void()>;
    using ResultsBlock = std::function<void(const std::vector<std::shared_ptr<NSManagedObject>>& results)>;
    using FailureBlock = std::function<void(const NSErrorPtr& error)>;

    // The one manager, made by the first call with that call's names.
    static std::shared_ptr<CoreDataManager> shareInstanceWithFileName(const std::string& fileName,
                                                                      const std::string& modelName);
    // The one context, made by the first call: the model registered under modelName, a store
    // at Caches/<fileName> with automatic lightweight migration.
    static std::shared_ptr<NSManagedObjectContext> shareContrextWithFileName(const std::string& fileName,
                                                                             const std::string& modelName);

    // Two-phase creation: makes the queue, keeps the names, makes sure the context exists.
    std::shared_ptr<CoreDataManager> initWithFileName(const std::string& fileName, const std::string& modelName);

    // Inserts one object of the entity, fills it, saves. An entity the model does not have
    // ends in the failure block.
    void insertObject(ObjectBlock fill, const std::string& entityName, SuccessBlock success, FailureBlock failed);
    // Fetches, changes each result in order, saves.
    void updateObject(ObjectBlock change, std::shared_ptr<NSFetchRequest> request, SuccessBlock success,
                      FailureBlock failed);
    // Fetches, deletes every result, saves.
    void deleteObject(std::shared_ptr<NSFetchRequest> request, SuccessBlock success, FailureBlock failed);
    // Fetches and hands over the results; saves nothing.
    void retriveObject(std::shared_ptr<NSFetchRequest> request, ResultsBlock success, FailureBlock failed);
    // Lets the block insert or change what it likes in the context, saves.
    void insertBatchObjects(ContextBlock batch, SuccessBlock success, FailureBlock failed);
    // As insertBatchObjects, in the private-queue context, off the main thread: the block
    // must not touch main-thread state. The outcome blocks run on the main thread.
    void insertBatchObjectsInBackground(ContextBlock batch, SuccessBlock success, FailureBlock failed);
    // Makes the private-queue context and its connection now, on the main thread, instead of
    // at the first background batch (a screen's first page marks its rows read that way): for
    // an idle moment such as a session's start. Nothing when it exists.
    void openWriter();
    // Fetches and deletes the results, inserts one new object of the entity (when the model
    // has it) and fills it, then saves: a replace in one save.
    void updateObjectWithDelete(std::shared_ptr<NSFetchRequest> request, ObjectBlock fill,
                                const std::string& entityName, SuccessBlock success, FailureBlock failed);

    // Operations queued or running, of every manager: each counts until its outcome block ran.
    static std::size_t operationsUnderWay();

    const std::string& fileName() const { return fileName_; }
    const std::string& modelName() const { return modelName_; }
    const dispatch_queue_t& cdManagerQueue() const { return cdManagerQueue_; }

private:
    // One operation on the main thread; it calls `finished` when it is done (at once, or later
    // from the main thread).
    using Step = std::function<void(const std::function<void()>& finished)>;
    // Queues work for the context; it runs on the main thread in call order.
    void perform(ContextBlock work);
    // Queues a step; steps start on the main thread in call order, each once the one before
    // has finished.
    void schedule(Step step);
    void runSteps();

    std::deque<Step> steps_;  // main thread
    bool stepRunning_ = false;

    std::string fileName_;
    std::string modelName_;
    dispatch_queue_t cdManagerQueue_;
    std::shared_ptr<NSManagedObjectContext> context_;
    std::shared_ptr<NSManagedObjectContext> writer_;  // the private-queue context, made on first use
};
