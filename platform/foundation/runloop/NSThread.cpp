/*
 * Decides which thread counts as the main one by comparing the caller's id with a single
 * process-wide id. That id is taken during static initialisation, and markMainThread() can replace
 * it later. NSThread::isMainThread() adds a second condition, that no background queue is current,
 * and assertMainThread() relies on this stricter answer.
 */
#include "platform/foundation/runloop/NSThread.h"

#include <atomic>
#include <cassert>
#include <thread>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/BackgroundExecutor.h"
#include "platform/foundation/runloop/NSObject+Perform.h"

namespace platform {

namespace {

// A function-local static, so a static initialiser in another file that asks first still finds an
// initialised id.
std::atomic<std::thread::id>& mainThreadId() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}
// Static initialisation runs on the thread that starts the process.
[[maybe_unused]] const bool g_mainThreadCaptured = (mainThreadId(), true);

}  // namespace

bool isMainSystemThread() {
    return std::this_thread::get_id() == mainThreadId().load();
}

void markMainThread() {
    mainThreadId().store(std::this_thread::get_id());
}

void assertMainThread(const char* what) {
    if (NSThread::isMainThread()) return;
    logProblem(std::string(what ? what : "a main-thread operation") + " called off the main thread");
    assert(false && "main-thread operation called off the main thread");
}

}  // namespace platform

bool NSThread::isMainThread() {
    return platform::isMainSystemThread() && platform::BackgroundExecutor::currentQueue() == nullptr;
}

void NSThread::detachNewThreadSelector(SEL selector, const std::shared_ptr<NSObject>& target, Value argument) {
    performSelectorInBackgroundWithObject(target, std::move(selector), std::move(argument));
}
