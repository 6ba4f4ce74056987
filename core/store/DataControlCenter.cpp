/*
 * Answers descriptors posted as send notifications. The mode picks the path: cache-first reads the
 * row on its own thread, answers from it and goes on to the server unless the row is fresh, while
 * server-only goes straight to the main-thread server step. Replies arrive as receive
 * notifications, are passed to the caller and, when successful, stored on another thread. One
 * descriptor object travels through all of this and carries the state, so its respond mode, value
 * and error are overwritten from step to step.
 */
#include "core/store/DataControlCenter.h"

#include <cmath>
#include <cstdlib>

#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/api/RequestOrigin.h"
#include "core/api/SystemUtil.h"
#include "core/store/CacheDataEntity.h"
#include "core/store/DataBaseManager.h"
#include "core/store/DataControlRender.h"
#include "core/store/HttpManager+DataControl.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Selector.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/values/NSDate.h"

namespace {

std::shared_ptr<DataControlRender> renderOf(const std::shared_ptr<NSNotification>& notification) {
    // Null when the notification carries no object or one of another class; the handlers then
    // ignore it.
    return notification ? std::dynamic_pointer_cast<DataControlRender>(notification->object()) : nullptr;
}

// A descriptor posted while no dispatcher is started would be dropped without a word: report
// it. The application starts the dispatcher at launch.
void watchDataControlRequestsWithoutLayer() {
    NSNotificationCenter::defaultCenter()->addObserverForName(
        DATA_CONTROL_SEN_NOTIFICATION, nullptr, nullptr, [](const std::shared_ptr<NSNotification>& notification) {
            // Looked up at each post, not once at boot, so the reports stop as soon as a
            // dispatcher exists.
            if (platform::Singleton<DataControlCenter>::exists()) return;
            auto render = renderOf(notification);
            platform::logProblem(std::string(DATA_CONTROL_SEN_NOTIFICATION) + " with no data-control layer started: " +
                                 (render ? render->requestName() : std::string("(no descriptor)")) +
                                 " is not requested");
        });
}

// The constant exists for its initializer, which registers the hook during static initialization.
[[maybe_unused]] const bool kDataControlCenterWatchHooked =
    platform::registerBootHook("DataControlCenter.watch", 0, watchDataControlRequestsWithoutLayer);

// Runs a member on the main thread: at once when already there, else queued without waiting.
void onMain(const std::shared_ptr<DataControlCenter>& center, const std::shared_ptr<DataControlRender>& render,
            void (DataControlCenter::*member)(std::shared_ptr<DataControlRender>), bool inlineOnMain) {
    if (inlineOnMain && NSThread::isMainThread()) {
        (center.get()->*member)(render);
        return;
    }
    // The block holds shared pointers, so the dispatcher and the descriptor live until the queued
    // call has run.
    dispatch_async(dispatch_get_main_queue(), [center, render, member] { (center.get()->*member)(render); });
}

// Whether a cached row saved at `stamp` (microseconds) is still fresh.
bool isFresh(const DataControlRender& render, const std::string& stamp) {
    // A valid time of zero means never fresh, even for a row saved in this very microsecond.
    if (render.cacheValidTime() == 0) return false;
    const double saved = std::strtod(stamp.c_str(), nullptr);
    const double now = NSDate::date().timeIntervalSince1970() * 1000000;
    // The allowance is worked out at single precision.
    const float allowance = render.cacheValidTime() * 1000 * 1000;
    // The distance counts in both directions, so a stamp ahead of the clock is judged like one
    // behind it. With a valid time of 10 the allowance is 10,000,000: an age of exactly 10 seconds
    // is fresh, one of 10.5 seconds (10,500,000) is not.
    return std::fabs(now - saved) <= allowance;
}

}  // namespace

std::shared_ptr<DataControlCenter> DataControlCenter::sharedConstantWithDBName(const std::string& dbName) {
    return platform::Singleton<DataControlCenter>::shared(
        [&dbName] { return alloc<DataControlCenter>()->initWithDBName(dbName); });
}

std::shared_ptr<DataControlCenter> DataControlCenter::initWithDBName(const std::string& dbName) {
    dbName_ = dbName;
    // Runs before the observers are added, so no request can reach the cache while its file may
    // still be replaced.
    DataBaseManager::checkDataVersionInDB(dbName_);
    auto center = NSNotificationCenter::defaultCenter();
    auto me = self<DataControlCenter>();
    center->addObserver(me, SEL("responseSendNotification:", &DataControlCenter::responseSendNotification),
                        DATA_CONTROL_SEN_NOTIFICATION, nullptr);
    center->addObserver(me, SEL("responseReceiveNotification:", &DataControlCenter::responseReceiveNotification),
                        DATA_CONTROL_REC_NOTIFICATION, nullptr);
    return me;
}

void DataControlCenter::responseSendNotification(std::shared_ptr<NSNotification> notification) {
    auto render = renderOf(notification);
    if (!render) return;
    // Taken now, while the poster's call is still running; the cache thread and the queued
    // main-thread steps run outside the poster's scope and could not find it there.
    render->setOrigin(RepeatedRequests::background());
    switch (render->viewRequestModal()) {
        case DataControlRender::RequestCacheFirst:
            // A thread of its own keeps the database read and the unarchiving off the poster's
            // thread.
            NSThread::detachNewThreadSelector(
                SEL("requestLocalCacheService:", &DataControlCenter::requestLocalCacheService), self(), Value(render));
            break;
        case DataControlRender::RequestServerOnly:
            onMain(self<DataControlCenter>(), render, &DataControlCenter::requestRemoteDataService, true);
            break;
        // Any other mode ends here: no request is made and no answer is posted.
        default:
            break;
    }
}

void DataControlCenter::requestLocalCacheService(std::shared_ptr<DataControlRender> render) {
    if (!render) return;
    NSErrorPtr error;
    auto row = DataBaseManager::getCacheData(*render, dbName_, &error);
    if (error) platform::log::warn("data control: the cache could not be read: {}", error->description());
    // Set before the row is looked at, so a read error, a missing row or a missing stamp all lead
    // on to the server.
    render->setViewRespondModal(DataControlRender::RespondCachedThenServer);
    if (row && row->savedTime() && !row->savedTime()->empty()) {
        Value cached;
        if (!row->requestedCacheData().empty()) {
            cached = NSKeyedUnarchiver::unarchiveObjectWithData(row->requestedCacheData());
        }
        if (isFresh(*render, *row->savedTime())) {
            render->setViewRespondModal(DataControlRender::RespondCachedFinal);
            if (!cached.isNil()) render->setRequestedValue(cached);
            // A fresh row is final even offline, so the caller gets the cached value together with
            // the network error in a single answer.
            if (!SystemUtil::connectedToNetwork()) {
                render->setNetworkStatus(false);
                render->setErrorInfo(ErrorEntity::errorInfoWithCode(kReplyCodeNoNetwork, kReplyMessageNoNetwork));
            }
        } else if (!cached.isNil()) {
            render->setRequestedValue(cached);
        }
    }
    auto me = self<DataControlCenter>();
    // Both steps are queued on the serial main queue, in this order, so the caller sees the cached
    // answer before the server step can change the descriptor.
    onMain(me, render, &DataControlCenter::postNotificationToView, false);
    if (render->viewRespondModal() == DataControlRender::RespondCachedThenServer) {
        onMain(me, render, &DataControlCenter::requestRemoteDataService, false);
    }
}

void DataControlCenter::requestRemoteDataService(std::shared_ptr<DataControlRender> render) {
    if (!render) return;
    // Clears a success left from an earlier use of the same descriptor; the offline path below
    // must not report it.
    render->setIsResponseSuccess(false);
    if (SystemUtil::connectedToNetwork()) {
        HttpManager_DataControl::getRemoteData(render);
        return;
    }
    render->setErrorInfo(ErrorEntity::errorInfoWithCode(kReplyCodeNoNetwork, kReplyMessageNoNetwork));
    render->setViewRespondModal(DataControlRender::RespondServer);
    // The offline answer goes straight to the caller and not through responseReceiveNotification,
    // so nothing is stored for it.
    postNotificationToView(render);
}

void DataControlCenter::responseReceiveNotification(std::shared_ptr<NSNotification> notification) {
    auto render = renderOf(notification);
    if (!render) return;
    render->setViewRespondModal(DataControlRender::RespondServer);
    onMain(self<DataControlCenter>(), render, &DataControlCenter::postNotificationToView, false);
    // The answer is already queued, so the caller does not wait for the write. A failed reply, or
    // one with neither a value nor a replacement, leaves the stored row as it was.
    if (render->isResponseSuccess() && (!render->requestedValue().isNil() || !render->updateDataSouce().isNil())) {
        NSThread::detachNewThreadSelector(
            SEL("updateRequestedRemoteData:", &DataControlCenter::updateRequestedRemoteData), self(), Value(render));
    }
}

void DataControlCenter::updateRequestedRemoteData(std::shared_ptr<DataControlRender> render) {
    if (!render) return;
    NSErrorPtr error;
    bool stored = true;
    if (render->viewRequestModal() == DataControlRender::RequestCacheFirst) {
        // Cache-first stores the reply itself. Server-only touches the cache only when
        // pushedCacheOperation is non-zero, and then stores updateDataSouce, not the reply.
        stored = DataBaseManager::saveCacheData(*render, dbName_, &error);
    } else if (render->viewRequestModal() == DataControlRender::RequestServerOnly && render->pushedCacheOperation() != 0) {
        stored = DataBaseManager::updateCacheData(*render, dbName_, &error);
    }
    // Both conditions are needed: an update with nothing to store returns false without an error
    // and is not worth a warning.
    if (!stored && error) {
        platform::log::warn("data control: the reply of {} was not cached: {}", render->requestName(),
                            error->description());
    }
}

void DataControlCenter::postNotificationToView(std::shared_ptr<DataControlRender> render) {
    // Without a notification name the descriptor ends here; the request was still made and its
    // reply may still be stored.
    if (!render || !render->notificationName()) return;
    NSNotificationCenter::defaultCenter()->postNotificationName(*render->notificationName(), render);
}
