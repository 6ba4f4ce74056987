/*
 * Serves the whole process as the one recorder and player of voice notes. An attempt starts after
 * the permission check, is counted by a one-second main-queue timer and ends in
 * recorderDidRecordWithFile, where it is judged, its completion runs and the timer goes.
 * setCurrentStatus chooses which of four boxes is visible in a container laid over the key window.
 * Playback writes the note to a temporary file and switches between loudspeaker and earpiece by
 * the proximity sensor; notes from an address are downloaded, checked and cached first.
 */
#include "ui/media/KLVoiceRecordManager.h"

#include <cstdlib>
#include <string>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/storage/NSCache.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/services/media/AVAudioSession.h"
#include "platform/services/webimage/MediaLoader.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/view/UIDevice.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/media/AmrFileCodec.h"
#include "ui/media/KLCancelRecordAlert.h"
#include "ui/media/KLTimeShortAlert.h"
#include "ui/media/KLTimeoutAlert.h"
#include "ui/media/KLVoiceVolumnAlert.h"

namespace {

constexpr const char kVoiceRecordPermissionText[] = "请在应用权限设置中允许可洛拼车访问你的麦克风";
constexpr std::int64_t kVoiceRecordLimitSeconds = 60;

// The timer that takes the box container away a second after a too-short recording: one for
// the process, outside the manager.
struct VoiceHUDRemoval : NSObject {
    std::shared_ptr<NSTimer> timer;
};

std::shared_ptr<NSTimer>& voiceHUDRemovalTimer() { return platform::Singleton<VoiceHUDRemoval>::shared()->timer; }

// The system version as a number of its first two parts ("8.0" below "10.3").
bool voiceRecordSystemBelow8() {
    // atoi stops at the first dot, so "7.1.2" gives 7 and "10.3" gives 10. Compared as text,
    // "10.3" would sort before "8". A version without leading digits gives 0 and counts as below
    // 8.
    const std::string& version = platform::device::systemVersion();
    return std::atoi(version.c_str()) < 8;
}

}  // namespace

std::shared_ptr<KLVoiceRecordManager> KLVoiceRecordManager::sharedManager() {
    return platform::Singleton<KLVoiceRecordManager>::shared([] {
        // setup runs on the finished object and not in a constructor, because it passes the
        // manager itself to the recorder as its delegate.
        auto manager = alloc<KLVoiceRecordManager>();
        manager->setup();
        return manager;
    });
}

KLVoiceRecordManager::~KLVoiceRecordManager() {
    // The timer's handler and the observer refer to the manager weakly, so they do not keep it
    // alive and have to be withdrawn here.
    cancelTimer();
    if (proximityObserver_) NSNotificationCenter::defaultCenter()->removeObserver(proximityObserver_.get());
}

void KLVoiceRecordManager::setup() {
    recorder_ = alloc<VTKAmrRecorder>();
    recorder_->init();
    recorder_->setDelegate(std::dynamic_pointer_cast<VTKAmrRecorderDelegate>(self<KLVoiceRecordManager>()));
    player_ = alloc<VTKAmrPlayer>();
    auto session = AVAudioSession::sharedInstance();
    // One category covers both directions, so the session is not switched between recording and
    // playing.
    session->setCategory(AVAudioSessionCategoryPlayAndRecord);
    session->setActive(true);
}

const std::string& KLVoiceRecordManager::tmpRecordDirPath() {
    // The path is kept after the first success. A failure leaves it empty, so the next call tries
    // again.
    if (tmpRecordDirPath_.empty()) tmpRecordDirPath_ = VTKAmrRecorder::createDirectoryInTemporaryWithName("VoiceRecords").value_or("");
    return tmpRecordDirPath_;
}

// ---- The boxes ----

std::shared_ptr<UIView> KLVoiceRecordManager::alertView() {
    // Created on first use and kept; taking it off the window does not destroy it or the boxes
    // inside.
    if (!alertView_) {
        alertView_ = alloc<UIView>();
        alertView_->initWithFrame(UIScreen::mainScreen()->bounds());
        alertView_->setBackgroundColor(UIColor::clearColor());
        alertView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    return alertView_;
}

namespace {
// Fills the slot on first use and returns the same box afterwards. The flexible margins keep it
// centred when the container later takes the window's size, and it starts hidden so that showOnly
// decides when it appears.
template <class Box>
std::shared_ptr<Box> voiceRecordBox(std::shared_ptr<Box>& slot, const std::shared_ptr<UIView>& container) {
    if (!slot) {
        slot = alloc<Box>();
        const CGRect b = container->bounds();
        // In a container 320 wide the box starts at (320 - 120) / 2 = 100.
        slot->initWithFrame(CGRectMake((b.size.width - KLVoiceHUDBox::kSide) / 2, (b.size.height - KLVoiceHUDBox::kSide) / 2,
                                       KLVoiceHUDBox::kSide, KLVoiceHUDBox::kSide));
        slot->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                  UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        slot->setHidden(true);
        container->addSubview(slot);
    }
    return slot;
}
}  // namespace

std::shared_ptr<KLVoiceVolumnAlert> KLVoiceRecordManager::voiceVolumnAlert() { return voiceRecordBox(voiceVolumnAlert_, alertView()); }
std::shared_ptr<KLCancelRecordAlert> KLVoiceRecordManager::cancelRecordAlert() { return voiceRecordBox(cancelRecordAlert_, alertView()); }
std::shared_ptr<KLTimeoutAlert> KLVoiceRecordManager::timeoutAlert() { return voiceRecordBox(timeoutAlert_, alertView()); }
std::shared_ptr<KLTimeShortAlert> KLVoiceRecordManager::timeShortAlert() { return voiceRecordBox(timeShortAlert_, alertView()); }

bool KLVoiceRecordManager::hasPendingRemoval() {
    // A timer that has fired or been invalidated does not count, even if the slot still holds it.
    const auto& timer = voiceHUDRemovalTimer();
    return timer && timer->isValid();
}

// ---- Permission ----

void KLVoiceRecordManager::checkMicrophonePermission() {
    std::weak_ptr<KLVoiceRecordManager> weak = self<KLVoiceRecordManager>();
    // No success block is given: this call exists to explain a refusal, not to start anything.
    recorder_->checkMicrophonePermissionAndRunSuccess(nullptr, [weak] {
        auto me = weak.lock();
        if (!me) return;
        auto alert = alloc<KLAlertView>();
        alert->init();
        alert->setTitle(std::string("提示"));
        alert->setContent(std::string(kVoiceRecordPermissionText));
        alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(me));
        // The settings address exists from iOS 8 on; older systems get a single button that just
        // closes the alert.
        if (voiceRecordSystemBelow8()) {
            alert->setCancelText(std::string("知道了"));
            alert->setHideConfirm(true);
        } else {
            alert->setCancelText(std::string("取消"));
            alert->setConfirmText(std::string("前往设置"));
        }
        alert->show();
    });
}

void KLVoiceRecordManager::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // The system is checked again, so the settings are not opened on a version that lacks them.
    if (index == 1 && !voiceRecordSystemBelow8()) {
        UIApplication::sharedApplication()->openURL(NSURL::URLWithString(UIApplicationOpenSettingsURLString));
    }
}

// ---- Recording ----

void KLVoiceRecordManager::startRecordWithStart(StartBlock start, CompletionBlock completion, TimerCountBlock timerCount) {
    std::weak_ptr<KLVoiceRecordManager> weak = self<KLVoiceRecordManager>();
    recorder_->checkMicrophonePermissionAndRunSuccess(
        [weak, start = std::move(start), completion = std::move(completion), timerCount = std::move(timerCount)] {
            auto me = weak.lock();
            if (!me) return;
            // Clears what the previous attempt left behind; a cancelled one leaves both flags set.
            me->canceled_ = false;
            me->needStop_ = false;
            // This attempt's completion is kept before anything can end the attempt.
            me->recordCompleteBlock_ = completion;
            if (!me->recorder_->recordWithPath(me->tmpRecordDirPath() + "/0")) {
                // The failure takes the normal ending. With no timer yet, that method sees that
                // the attempt never started, passes null to the completion and shows no box.
                me->recorderDidRecordWithFile(me->recorder_, nullptr);
                return;
            }
            me->beginRecording();
            // From here timer_ is set, which marks the attempt as started.
            me->startTimer(timerCount);
            if (start) start();
        },
        [] { KLNotifyView::showMessage(kVoiceRecordPermissionText); });
}

void KLVoiceRecordManager::beginRecording() {
    auto container = alertView();
    // The container was made with the screen's bounds, so it is fitted to the window each time and
    // raised above its other views. Without a key window the status still changes, but nothing is
    // shown.
    if (auto window = UIApplication::sharedApplication()->keyWindow()) {
        container->setFrame(window->bounds());
        window->addSubview(container);
        window->bringSubviewToFront(container);
    }
    setCurrentStatus(KLVoiceRecordStatusRecording);
}

void KLVoiceRecordManager::startTimer(TimerCountBlock timerCount) {
    // A timer left from before would count along with the new one.
    cancelTimer();
    timerCountBlock_ = std::move(timerCount);
    currentDuration_ = 0;
    timer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    // The first tick is due at once and reports 0; the others follow a second apart.
    dispatch_source_set_timer(timer_, DISPATCH_TIME_NOW, NSEC_PER_SEC, 0);
    std::weak_ptr<KLVoiceRecordManager> weak = self<KLVoiceRecordManager>();
    dispatch_source_set_event_handler(timer_, [weak] {
        if (auto me = weak.lock()) me->tick();
    });
    // A dispatch source is created suspended and delivers nothing until it is resumed.
    dispatch_resume(timer_);
}

// Reports the count and then raises it, so currentDuration_ is one ahead of the last number shown.
// The tick that shows 50 leaves 60 - 50 = 10 and starts the countdown; the tick that shows 60
// leaves 0 and ends the recording with a duration of 60.
void KLVoiceRecordManager::tick() {
    if (timerCountBlock_) timerCountBlock_(currentDuration_);
    const std::int64_t remaining = kVoiceRecordLimitSeconds - currentDuration_;
    if (remaining <= 10) {
        applyTimeoutStatus();
        timeoutAlert()->setCurrentCount(remaining);
        if (remaining <= 0) {
            endRecord();
            return;
        }
    }
    // Once a stop is requested the count stays fixed, so a late tick cannot lengthen the note.
    if (!needStop_) ++currentDuration_;
}

void KLVoiceRecordManager::applyTimeoutStatus() {
    // Stored first, so that with the finger outside the button cancelPrepareCancel leads to the
    // countdown and not back to the volume box.
    previousStatus_ = KLVoiceRecordStatusTimeout;
    // A finger outside the button keeps the cancel box up; coming back shows the countdown.
    if (currentStatus_ != KLVoiceRecordStatusPrepareCancel) setCurrentStatus(KLVoiceRecordStatusTimeout);
}

void KLVoiceRecordManager::cancelTimer() {
    if (!timer_) return;
    dispatch_source_cancel(timer_);
    // Null also means that no attempt is running, which recorderDidRecordWithFile relies on.
    timer_.reset();
}

// Just asks the recorder to stop; the result is dealt with when the recorder reports to
// recorderDidRecordWithFile.
void KLVoiceRecordManager::endRecord() {
    needStop_ = true;
    recorder_->stop();
}

void KLVoiceRecordManager::cancelRecord() {
    // Set before the stop, since the report may arrive during that call and must already find the
    // attempt cancelled.
    canceled_ = true;
    endRecord();
}

void KLVoiceRecordManager::recorderDidRecordWithFile(const std::shared_ptr<VTKAmrRecorder>&, const VTKAmrFileInfoRef& info) {
    // Read before cancelTimer at the end clears it.
    const bool started = timer_ != nullptr;
    // The length is the manager's own count of ticks and replaces whatever the recorder supplied.
    if (info) info->duration = static_cast<double>(currentDuration_);
    VTKAmrFileInfoRef result;
    KLVoiceRecordStatus status = KLVoiceRecordStatusIdle;
    if (!started) {
        // The recorder never started: no note, no box, and the next attempt starts clean.
        canceled_ = false;
        needStop_ = false;
    } else if (canceled_) {
        status = KLVoiceRecordStatusIdle;
    } else if (!info || info->duration <= 1) {
        // The first tick raises the count to 1 at once, so a release after half a second has a
        // duration of 1 and is too short, while one after a second and a half has 2 and is kept.
        status = KLVoiceRecordStatusTimeShort;
    } else {
        result = info;
    }
    // Each attempt's completion runs once.
    CompletionBlock completion = std::move(recordCompleteBlock_);
    // A moved-from function has no defined content, so it is emptied explicitly; a second report
    // then finds nothing to run.
    recordCompleteBlock_ = nullptr;
    timerCountBlock_ = nullptr;
    if (completion) completion(result);
    setCurrentStatus(status);
    cancelTimer();
}

void KLVoiceRecordManager::recorderDidPickSpeakPower(const std::shared_ptr<VTKAmrRecorder>&, float power) {
    // The level is passed on whichever box is visible, so the volume box is current when it comes
    // back.
    voiceVolumnAlert()->setSpeakPower(power);
}

// ---- The boxes by status ----

void KLVoiceRecordManager::showOnly(const std::shared_ptr<UIView>& box) {
    // Asking for all four creates those not yet made. A box is recognised by its pointer, so the
    // argument must come from these same getters.
    for (const std::shared_ptr<UIView>& each : std::initializer_list<std::shared_ptr<UIView>>{
             voiceVolumnAlert(), cancelRecordAlert(), timeoutAlert(), timeShortAlert()}) {
        each->setHidden(each != box);
    }
}

void KLVoiceRecordManager::setCurrentStatus(KLVoiceRecordStatus status) {
    auto& pending = voiceHUDRemovalTimer();
    // A new status cancels the removal still due from a too-short recording. Otherwise an attempt
    // started within that second would lose its container midway.
    if (pending) {
        pending->invalidate();
        pending.reset();
    }
    // Saved before it is overwritten; this is what dragging back onto the button returns to.
    previousStatus_ = currentStatus_;
    currentStatus_ = status;
    switch (status) {
        case KLVoiceRecordStatusIdle:
            // Removing the container hides whichever box was showing; their hidden flags stay as
            // they are until the next showOnly.
            alertView()->removeFromSuperview();
            break;
        case KLVoiceRecordStatusRecording:
            showOnly(voiceVolumnAlert());
            break;
        case KLVoiceRecordStatusPrepareCancel:
            showOnly(cancelRecordAlert());
            break;
        case KLVoiceRecordStatusTimeout:
            showOnly(timeoutAlert());
            break;
        case KLVoiceRecordStatusTimeShort: {
            previousStatus_ = KLVoiceRecordStatusTimeShort;
            showOnly(timeShortAlert());
            // Held weakly, so the timer does not keep the view alive.
            std::weak_ptr<UIView> container = alertView();
            pending = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [container](const std::shared_ptr<NSTimer>&) {
                if (auto view = container.lock()) view->removeFromSuperview();
                // Empties the slot once the work is done, so that hasPendingRemoval turns false.
                voiceHUDRemovalTimer().reset();
            });
            break;
        }
    }
}

// The status is passed by value, so setCurrentStatus can overwrite previousStatus_ without
// changing its own argument. From recording to prepare-cancel and back, the value passed is
// recording.
void KLVoiceRecordManager::cancelPrepareCancel() { setCurrentStatus(previousStatus_); }

// ---- Playback ----

void KLVoiceRecordManager::proximityChanged() {
    // Near the ear: the earpiece; away: the loudspeaker.
    player_->setSpeakMode(!UIDevice::currentDevice()->proximityState());
}

// Undoes what playWithData switched on. The check on the observer lets it run when there is none.
void KLVoiceRecordManager::playbackEnded() {
    UIDevice::currentDevice()->setProximityMonitoringEnabled(false);
    if (proximityObserver_) {
        NSNotificationCenter::defaultCenter()->removeObserver(proximityObserver_.get());
        proximityObserver_.reset();
    }
}

void KLVoiceRecordManager::playWithData(const std::optional<NSData>& data, EndBlock completion) {
    // Without data the completion is not called either; the callers here pass a note they have
    // already checked for.
    if (!data) return;
    // One observer is enough: if an earlier playback left one in place, it is used again.
    if (!proximityObserver_) {
        std::weak_ptr<KLVoiceRecordManager> weak = self<KLVoiceRecordManager>();
        proximityObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            UIDeviceProximityStateDidChangeNotification, nullptr, nullptr,
            [weak](const std::shared_ptr<NSNotification>&) {
                if (auto me = weak.lock()) me->proximityChanged();
            });
    }
    const std::string path = tmpRecordDirPath() + "/forPlay";
    // Each note goes to the same file, replacing the one played before.
    if (tmpRecordDirPath().empty() || !data->writeToFile(path, true)) {
        // The note cannot be played: the playback ends here, as a failed download does.
        playbackEnded();
        if (completion) completion();
        return;
    }
    // Playback begins on the loudspeaker; proximityChanged moves it once the sensor reports.
    player_->setSpeakMode(true);
    UIDevice::currentDevice()->setProximityMonitoringEnabled(true);
    std::weak_ptr<KLVoiceRecordManager> weak = self<KLVoiceRecordManager>();
    // The completion runs even if the manager is gone, because the caller may keep state that
    // depends on it.
    player_->playWithPath(path, [weak, completion = std::move(completion)] {
        if (auto me = weak.lock()) me->playbackEnded();
        if (completion) completion();
    });
}

bool KLVoiceRecordManager::isPlayableNote(const NSData& data) {
    // The lower bound is checked before the loop below reads the magic bytes, so that it stays
    // within the data.
    if (data.length() > kVoiceNoteMaximumLength || data.length() < static_cast<std::size_t>(amr::kMagicLength)) return false;
    const std::uint8_t* bytes = data.bytes();
    for (int i = 0; i < amr::kMagicLength; ++i) {
        if (bytes[i] != static_cast<std::uint8_t>(amr::kMagic[i])) return false;
    }
    // Walks from frame header to frame header. The type sits in bits 3 to 6: header 0x3C gives 7
    // and passes, 0x44 gives 8 and is refused.
    std::size_t at = amr::kMagicLength;
    while (at < data.length()) {
        const std::uint8_t header = bytes[at];
        // Types 8 and above (and a set top bit) are no speech frame of the table.
        if ((header & 0x80) != 0 || ((header >> 3) & 0x0F) > 7) return false;
        at += static_cast<std::size_t>(amr::frameSizeForHeader(header));
    }
    // Whole frames end exactly at the last byte; a note cut short in its last frame carries the
    // position past the end and is refused.
    return at == data.length();
}

std::optional<NSData> KLVoiceRecordManager::cachedNote(const std::shared_ptr<NSURL>& url) {
    // A null address or a cache not yet created counts as not found.
    if (!voiceCache_ || !url) return std::nullopt;
    const Value cached = voiceCache_->objectForKey(Value(url->absoluteString()));
    if (const NSData* data = cached.data()) return *data;
    return std::nullopt;
}

void KLVoiceRecordManager::playWithURL(const std::shared_ptr<NSURL>& url, DownloadBlock downloadCompletion, EndBlock completion) {
    // Nothing to play: the attempt ends, nothing is kept.
    EndBlock ended = completion;
    // The completion also serves as the failure block, so the caller hears of the end either way.
    // The copy named ended has to exist before completion is moved away in this call.
    playWithURL(url, std::move(downloadCompletion), std::move(completion), [ended](const NSErrorPtr&) {
        if (ended) ended();
    });
}

void KLVoiceRecordManager::playWithURL(const std::shared_ptr<NSURL>& url, DownloadBlock downloadCompletion, EndBlock completion,
                                       FailureBlock failure) {
    if (!voiceCache_) {
        voiceCache_ = alloc<NSCache>();
        // At most about 20 notes are meant to stay; NSCache chooses itself what to drop.
        voiceCache_->setCountLimit(20);
    }
    if (auto cached = cachedNote(url)) {
        // The caller receives the bytes before playback starts, in the same order as after a
        // download.
        if (downloadCompletion) downloadCompletion(*cached);
        playWithData(cached, std::move(completion));
        return;
    }
    const std::string address = url ? url->absoluteString() : std::string();
    std::weak_ptr<KLVoiceRecordManager> weak = self<KLVoiceRecordManager>();
    auto finish = [weak, address, downloadCompletion = std::move(downloadCompletion), completion = std::move(completion),
                   failure = std::move(failure)](const std::optional<NSData>& data, const NSErrorPtr& error) {
        auto me = weak.lock();
        // A download that arrived without an error still has to be a complete note. If there is no
        // error to pass on, the failure block gets one made here.
        if (!me || error || !data || !isPlayableNote(*data)) {
            if (failure) failure(error ? error : NSError::errorWithDomain("KLVoiceRecord", kVoiceNoteUnplayableError, ValueDictionary{}));
            return;
        }
        if (downloadCompletion) downloadCompletion(*data);
        me->playWithData(data, completion);
        // Only notes that passed the check are kept, under the same address text that cachedNote
        // looks up.
        me->voiceCache_->setObject(Value(*data), Value(address));
    };
    // A refused address answers through the same completion, after this call.
    platform::MediaLoader::load(address, kVoiceNoteMaximumLength, finish);
}

// Just stops the player; the sensor and the observer are tidied up by the block given to
// playWithPath.
void KLVoiceRecordManager::stopPlay() { player_->stop(); }
