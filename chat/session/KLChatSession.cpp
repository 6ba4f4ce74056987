/*
 * Runs the poll timer of a conversation and gives the fallbacks behind the operations a concrete
 * session overrides. Starting puts a repeating timer in pollingTimer_, whose block calls polling;
 * that asks the delegate and on a fifth count replaces the very timer it was called from. Stopping
 * and restarting pass through invalidatePollingTimer, which keeps a session to one live timer. As
 * the block owns the session, a started session is freed after a stop or after a tick that finds
 * its delegate gone.
 */
#include "chat/session/KLChatSession.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/RequestOrigin.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/text/NSString.h"

KLChatSession::~KLChatSession() {
    if (pollingTimer_) pollingTimer_->invalidate();
}

void KLChatSession::startPollingMessage() {
    // Without this, a second start would leave the earlier timer ticking with its own hold on the
    // session, beyond the reach of a stop.
    invalidatePollingTimer();
    // The timer holds the session until it is stopped.
    auto keep = self<KLChatSession>();
    // The interval is read once, here: a later change of timerInterval_ takes effect with the next
    // start.
    pollingTimer_ = NSTimer::scheduledTimerWithTimeInterval(timerInterval_, true,
                                                           [keep](const std::shared_ptr<NSTimer>&) { keep->polling(); });
}

void KLChatSession::stopPollingMessage() {
    invalidatePollingTimer();
    timerInterval_ = kFirstPollInterval;
    isPollingMessage_ = false;
}

void KLChatSession::resetPollingMessage() {
    // A reply landing after its screen stopped the polls starts no timer: nothing would stop it.
    const bool polling = pollingTimer_ != nullptr;
    // Stopping clears pollingTimer_, so the check has to come before it; read afterwards, it would
    // never restart the polls.
    stopPollingMessage();
    if (polling) startPollingMessage();
}

void KLChatSession::invalidatePollingTimer() {
    if (pollingTimer_) pollingTimer_->invalidate();
    pollingTimer_.reset();
}

void KLChatSession::polling() {
    // Cleared before the delegate is asked, because the friend session's fetch sends no request
    // while history is being queried.
    isQueryingHistory_ = false;
    lastMsgID_.reset();
    auto delegate = delegate_.lock();
    if (!delegate) {
        // Its screen is gone: the timer is all that holds the session.
        stopPollingMessage();
        return;
    }
    if (!delegate->answersPollingMessage()) return;
    ++pollingTimes_;
    // The 5th poll takes 3 s to 6 s and the 45th takes 27 s to 30 s; at the 50th, min holds 33 s
    // down to 30 s. Restarting before the delegate is asked lets a stop made inside pollingMessage
    // end the new timer.
    if (pollingTimes_ % 5 == 0) {
        timerInterval_ = std::min(timerInterval_ + kPollIntervalStep, kLongestPollInterval);
        startPollingMessage();
    }
    {
        // A tick is the app's own: the fetch it starts waits for a poll's place.
        const RepeatedRequests::Background tick(RepeatedRequests::Kind::Poll);
        delegate->pollingMessage();
    }
    isPollingMessage_ = true;
}

// Logs and returns, so a fallback still has to give an empty value of its own.
void KLChatSession::mustOverride(const char* operation) {
    platform::logProblem(NSString::stringWithFormat("You must override %@ in a subclass.", {std::string(operation)}));
}

std::string KLChatSession::sessionStoreKey() const {
    mustOverride("sessionStoreKey");
    return {};
}

std::optional<ValueDictionary> KLChatSession::chatRequestLoadingInfo() {
    mustOverride("chatRequestLoadingInfo");
    return std::nullopt;
}

std::optional<ValueDictionary> KLChatSession::chatRequestSendingDataByMessageRideId(const MessageInfoEntity&,
                                                                                  const std::optional<std::string>&) const {
    mustOverride("chatRequestSendingDataByMessage:rideId:");
    return std::nullopt;
}

std::shared_ptr<KLMapPoint> KLChatSession::poiPointFromJson(const std::string&) const {
    mustOverride("poiPointFromJson:");
    return nullptr;
}

std::string KLChatSession::poiJsonFromShortAddressLongAddressLatitudeLongitude(const std::string&, const std::string&,
                                                                               double, double) const {
    mustOverride("poiJsonFromShortAddress:longAddress:latitude:longitude:");
    return {};
}

std::optional<Json> KLChatSession::rideInfoFromJson(const std::string&) const {
    mustOverride("rideInfoFromJson:");
    return std::nullopt;
}

std::string KLChatSession::rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
    const std::optional<std::string>&, const std::optional<std::string>&, const std::optional<std::string>&,
    const std::optional<std::string>&, const std::optional<std::string>&) const {
    mustOverride("rideInfoJsonFromRideId:planStartTime:startShorAddress:endAddress:rideIdInserted:");
    return {};
}

std::optional<Json> KLChatSession::linkMsgFromJson(const std::string&) const {
    mustOverride("linkMsgFromJson:");
    return std::nullopt;
}

std::string KLChatSession::linkMsgWithMsgLink(const std::string&, const std::string&) const {
    mustOverride("linkMsgWithMsg:link:");
    return {};
}
