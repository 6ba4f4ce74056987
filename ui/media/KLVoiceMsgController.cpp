/*
 * Runs the screen that edits one voice note, kept as data, an address or both, together with its
 * length. reloadWithData is the path by which a new, restored or deleted note reaches both the
 * fields and the views. The enabled state of the confirm item doubles as the mark of an unsaved
 * change: back asks before leaving when it is on. Confirming leads, perhaps through a question, to
 * commit, which hands the note to the delegate directly or after an upload, and then the screen is
 * popped.
 */
#include "ui/media/KLVoiceMsgController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/KLBarButtonItem.h"
#include "ui/UIView+Loading.h"
#include "ui/media/KLVoiceRecordManager.h"
#include "ui/media/KLVoiceRecordView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLVoiceMsgController) {}

namespace {

// All three dialogs answer to the same delegate method, which tells them apart by these tags. None
// is 0, the value used there for a missing alert.
enum : long { kVoiceMsgGiveUpTag = 100, kVoiceMsgDeleteTag = 101, kVoiceMsgPersonalTag = 102 };

// Whether a note plays on any voice-note screen.
struct VoiceMsgPlaying : NSObject {
    bool on = false;
};

// The flag belongs to the process and not to a screen, so it outlives the controller that set it.
bool& voiceMsgPlaying() { return platform::Singleton<VoiceMsgPlaying>::shared()->on; }

}  // namespace

bool KLVoiceMsgController::isPlaying() { return voiceMsgPlaying(); }

void KLVoiceMsgController::init() { initWithData(std::nullopt, 0); }

void KLVoiceMsgController::initWithData(const std::optional<NSData>& data, double duration) {
    // The base class is named on purpose: this class's own init calls initWithData, so an
    // unqualified init would recurse without end.
    KLBaseController::init();
    voiceData_ = data;
    duration_ = duration;
}

// The address is merely stored; the note is downloaded when the user first plays it.
void KLVoiceMsgController::initWithURL(const std::shared_ptr<NSURL>& url, double duration) {
    KLBaseController::init();
    voiceURL_ = url;
    duration_ = duration;
}

// Data counts by itself; an address counts unless it is the marker of a deleted note.
bool KLVoiceMsgController::holdsNote() const {
    return voiceData_.has_value() || (voiceURL_ && voiceURL_->absoluteString() != kVoiceNoteDeletedAddress);
}

void KLVoiceMsgController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // The content starts under the navigation bar.
    setEdgesForExtendedLayout(UIRectEdgeNone);
    auto me = self<NSObject>();
    confirmItem_ = alloc<KLBarButtonItem>();
    confirmItem_->initWithTitle("确认", 2, me, SEL("confirm", &KLVoiceMsgController::confirm));
    // Nothing has changed yet, so there is nothing to confirm.
    confirmItem_->setEnable(false);
    setRightItem(confirmItem_);
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<UIViewController>(),
                                                     SEL("back", &KLVoiceMsgController::back));

    auto content = contentView();
    recordedView_ = alloc<KLVoiceRecordView>();
    recordedView_->initWithStyle(KLVoiceRecordView::Large);
    recordedView_->setAccessibilityLabel("语音");
    recordedView_->addTarget(me, SEL("playOrStop", &KLVoiceMsgController::playOrStop), UIControlEventTouchUpInside);
    content->addSubview(recordedView_);

    deleteButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    deleteButton_->setTitle("删除", UIControlStateNormal);
    deleteButton_->setTitleColor(UIColor::colorWithRed(132 / 255.0, 132 / 255.0, 132 / 255.0, 1), UIControlStateNormal);
    deleteButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    deleteButton_->sizeToFit();
    deleteButton_->addTarget(me, SEL("deleteNote", &KLVoiceMsgController::deleteNote), UIControlEventTouchUpInside);
    content->addSubview(deleteButton_);

    inputView_ = alloc<KLVoiceInputView>();
    const CGRect b = content->bounds();
    // The panel takes the bottom 255 points: in a content height of 600 it starts at 345. The
    // flexible top margin keeps it at the bottom when the height changes.
    inputView_->initWithFrame(CGRectMake(0, b.size.height - 255, b.size.width, 255));
    inputView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    inputView_->setDelegate(std::dynamic_pointer_cast<KLVoiceInputViewDelegate>(self<KLVoiceMsgController>()));
    content->addSubview(inputView_);

    // Handing the fields back to themselves changes no data; it brings the views in line with what
    // the initializer stored.
    reloadWithData(voiceData_, duration_, voiceURL_);
    // Read after the reload, which sets the hidden state from holdsNote. Deleting later depends on
    // this value.
    isOriginEmpty_ = recordedView_->isHidden();

    KLVoiceRecordManager::sharedManager()->checkMicrophonePermission();
}

void KLVoiceMsgController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // The end block of the note being played stops the waves and the playing switch.
    KLVoiceRecordManager::sharedManager()->stopPlay();
}

// Centres the bubble 55 points down and hangs the delete button beside it. With a width of 320 and
// a bubble 100 wide, the bubble starts at 110 and the button at 110 + 100 + 15 = 225. It has to
// run again after each change of duration, as the bubble is measured anew here.
void KLVoiceMsgController::layoutBubble() {
    const CGSize size = recordedView_->sizeThatFits(CGSizeZero);
    const CGFloat width = contentView()->bounds().size.width;
    recordedView_->setFrame(CGRectMake((width - size.width) / 2, 55, size.width, size.height));
    const CGSize d = deleteButton_->frame().size;
    deleteButton_->setFrame(CGRectMake(recordedView_->frame().origin.x + size.width + 15,
                                       55 + (size.height - d.height) / 2, d.width, d.height));
}

void KLVoiceMsgController::reloadWithData(const std::optional<NSData>& data, double duration,
                                          const std::shared_ptr<NSURL>& url) {
    voiceData_ = data;
    duration_ = duration;
    voiceURL_ = url;
    recordedView_->setHidden(!holdsNote());
    deleteButton_->setHidden(recordedView_->isHidden());
    recordedView_->setRecordDuration(duration);
    layoutBubble();
}

void KLVoiceMsgController::setConfirmEnabled(bool on) { confirmItem_->setEnable(on); }
// The item is created in viewDidLoad; before that the answer is false.
bool KLVoiceMsgController::confirmEnabled() const { return confirmItem_ && confirmItem_->enable(); }

// ---- Recording ----

void KLVoiceMsgController::voiceInputTouchedDown() {
    // From here on just the views change. voiceData_, duration_ and voiceURL_ keep the former
    // note, so that an attempt without a result can bring it back.
    recordedView_->setAlpha(0);
    recordedView_->setHidden(false);
    recordedView_->showRecordingBlink();
    recordedView_->setRecordDuration(0);
    layoutBubble();
    // Saved before the next line switches the item off, because a failed attempt must restore this
    // state.
    preEnable_ = confirmEnabled();
    setConfirmEnabled(false);
    deleteButton_->setHidden(true);
}

// The decision rests on the data and not on the success flag, so a recording whose file could not
// be read counts as no note.
void KLVoiceMsgController::voiceRecordFinishedWithData(const std::optional<NSData>& data, double duration, bool) {
    recordedView_->stopRecordingBlink();
    if (data) {
        // The former address is dropped, since it belongs to the note just replaced.
        reloadWithData(data, duration, nullptr);
        setConfirmEnabled(!recordedView_->isHidden());
    } else {
        // Cancelled, too short or unreadable: the note as it was.
        reloadWithData(voiceData_, duration_, voiceURL_);
        setConfirmEnabled(preEnable_);
    }
}

// ---- Playing ----

void KLVoiceMsgController::playOrStop() {
    auto manager = KLVoiceRecordManager::sharedManager();
    // A tap while any note plays means stop, whichever screen started it.
    if (voiceMsgPlaying()) {
        manager->stopPlay();
        recordedView_->stopPlayingBlink();
        voiceMsgPlaying() = false;
        return;
    }
    // Set before playback is requested, because the manager may call the end block within that
    // very call, for instance when it cannot write the note to disk. Set afterwards, the flag
    // would stay on with nothing playing.
    voiceMsgPlaying() = true;
    std::weak_ptr<KLVoiceMsgController> weak = self<KLVoiceMsgController>();
    // The flag is cleared even if the controller is gone, as other screens read it too.
    auto ended = [weak] {
        if (auto me = weak.lock()) me->recordedView_->stopPlayingBlink();
        voiceMsgPlaying() = false;
    };
    // Data in hand is preferred to the address, which saves a download.
    if (voiceData_) {
        recordedView_->showPlayingBlink();
        manager->playWithData(voiceData_, ended);
    } else if (voiceURL_) {
        manager->playWithURL(
            voiceURL_,
            [weak](const NSData& data) {
                auto me = weak.lock();
                if (!me) return;
                // Keeps the downloaded bytes beside the address, so the next tap plays from data.
                // The manager runs this block before it starts the player.
                me->reloadWithData(data, me->duration_, me->voiceURL_);
                me->recordedView_->showPlayingBlink();
            },
            ended);
    } else {
        voiceMsgPlaying() = false;
    }
}

// ---- Deleting, going back, confirming ----

void KLVoiceMsgController::showDialog(const std::string& content, const std::string& cancel, const std::string& confirm,
                                      long tag) {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("提示"));
    alert->setContent(content);
    alert->setCancelText(cancel);
    alert->setConfirmText(confirm);
    alert->setTag(tag);
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<KLVoiceMsgController>()));
    alert->show();
}

void KLVoiceMsgController::deleteNote() { showDialog("确认删除本条语音？", "取消", "确认", kVoiceMsgDeleteTag); }

// Leaves at once when there is no change to lose.
void KLVoiceMsgController::back() {
    if (confirmEnabled()) {
        showDialog("确认放弃此次编辑？", "取消", "确认", kVoiceMsgGiveUpTag);
    } else {
        leave();
    }
}

void KLVoiceMsgController::confirm() {
    auto user = GlobalObj::userInfoEntity();
    const bool loggedIn = user && user->hasLogIn();
    std::string personal;
    if (user && user->personality && user->personality->voice_msg) personal = user->personality->voice_msg->url;
    // A user who is not logged in is treated as already having a personal voice, which suppresses
    // the question. It is asked of a logged-in user with no stored address, if the opener
    // requested it and there is a note to offer.
    const bool hasPersonal = !loggedIn || !personal.empty();
    if (!hasPersonal && needAskToSetPersonal_ && holdsNote()) {
        showDialog("同时将本条语音设置为个人语音，可在个人主页展示，让更多人认识你", "忽略", "设置为个人语音",
                   kVoiceMsgPersonalTag);
        return;
    }
    commit();
}

// Index 1 is the confirming button; for giving up and deleting, other answers leave everything as
// it is.
void KLVoiceMsgController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    switch (alert ? alert->tag() : 0) {
        case kVoiceMsgGiveUpTag:
            if (index == 1) leave();
            break;
        case kVoiceMsgDeleteTag:
            if (index == 1) {
                reloadWithData(std::nullopt, 0, nullptr);
                // Deleting a note the screen was opened with is a change.
                setConfirmEnabled(!isOriginEmpty_);
            }
            break;
        case kVoiceMsgPersonalTag:
            // Either answer goes on to commit; this one decides whether the personal voice is set
            // after the upload.
            needSetPersonal_ = index == 1;
            if (needSetPersonal_) {
                if (auto d = delegate()) d->voiceMsgNeedSetToPersonal(true);
            }
            commit();
            break;
        default:
            break;
    }
}

// Without needGetURL_ the delegate gets the data at once and a null address. Otherwise the note is
// uploaded and the delegate waits for the server's address.
void KLVoiceMsgController::commit() {
    if (!needGetURL_) {
        if (auto d = delegate()) d->voiceMsgSettedWithDataDurationURL(voiceData_, duration_, nullptr);
        leave();
        return;
    }
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    // The fraction is cut off, so 12.7 is sent as 12.
    params.set("duration_seconds", static_cast<std::int64_t>(duration_));
    if (voiceData_) params.set("data", *voiceData_);
    UIView_Loading::showLoading(contentView(), "上传中...");
    // The screen may be closed during the upload; the reply is then dropped and the delegate is
    // not called.
    std::weak_ptr<KLVoiceMsgController> weak = self<KLVoiceMsgController>();
    KLPhpClient::upload(
        "/System/uploadVoiceMessage", params,
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (auto me = weak.lock()) me->uploadFinished(error, reply);
        },
        KLPhpClient::UploadAMR);
}

void KLVoiceMsgController::uploadFinished(const NSErrorPtr& error, const std::optional<Json>& reply) {
    UIView_Loading::hideLoading(contentView());
    std::optional<std::string> url;
    // The address is taken only from a reply without an error and with code 0.
    if (!error && reply && KLPhpClient::replyHasCode(reply, 0)) url = platform::stringValue(*reply, "url");
    // Null if the address is absent, empty or not a valid URL; all of these are handled as a
    // failed upload.
    auto address = url && !url->empty() ? NSURL::URLWithString(*url) : nullptr;
    if (!address) {
        // The note stays on the screen; the opener hears nothing until an upload succeeds.
        std::optional<std::string> message;
        // The server's own message comes first, then the error's description, then a general text.
        if (reply && platform::hasKey(*reply, "message")) message = ServerReply::message(*reply);
        if (!message && error) message = error->localizedDescription();
        KLNotifyView::showMessage(message.value_or(kReplyMessageServiceFailure));
        return;
    }
    if (auto d = delegate()) d->voiceMsgSettedWithDataDurationURL(voiceData_, duration_, address);
    if (needSetPersonal_) {
        ValueDictionary params;
        if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
        // The address built above is not null here, so url is known to hold a value.
        params.set("url", *url);
        // The screen does not wait for this request: it closes right away, and the callbacks do
        // not use the controller.
        KLPhpClient::request(
            "/User/setVoiceMessage", params, [](const NSErrorPtr&, const std::optional<Json>&) { KLUser::currentUser()->sync(); },
            [](const NSErrorPtr&, const std::optional<Json>&) {});
    }
    leave();
}

// Popping makes the view disappear, which also stops a note that is playing.
void KLVoiceMsgController::leave() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
