/*
 * Lets the user write or pick a text, record a voice note, and hand both to the delegate. The
 * handed-in text and note are copied into the input row and the voice row when the view loads;
 * from then on those two controls hold the current values, and commit reads them from there. Each
 * change, whether typed, tapped as a phrase or brought back by the voice editor, ends in
 * checkCommitEnable, which alone decides whether the message may be submitted. The phrases are
 * fetched separately, and the screen works without them.
 */
#include "booking/KLLeaveMessageController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/media/KLVoiceMsgButton.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLLeaveMessageController) {}

// The ride type and the role only choose which phrase list viewDidLoad requests. Text and voice
// note come through their own setters, which must be called before the view loads, because
// loadMainView reads them once.
void KLLeaveMessageController::initWithRideTypeAsDriver(std::int64_t type, bool asDriver) {
    init();
    type_ = type;
    isDriverMessages_ = asDriver;
    messages_.clear();
}

void KLLeaveMessageController::setVoiceDuration(const std::optional<NSData>& voice, double duration) {
    voiceData_ = voice;
    url_.reset();
    duration_ = duration;
}

void KLLeaveMessageController::setVoiceURLDuration(const std::optional<std::string>& url, double duration) {
    url_ = url;
    voiceData_.reset();
    duration_ = duration;
}

std::int64_t KLLeaveMessageController::messageTypeWithRideType(std::int64_t rideType) {
    if (rideType == 7) return 2;
    if (rideType == 21) return 3;
    return 0;
}

void KLLeaveMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // The bar comes first because loadMainView ends by setting the state of commitItem_. The
    // request goes last, when the chips' view exists to take the reply.
    loadNavigation();
    loadMainView();
    if (isDriverMessages_) fetchMsgsListAsDriver();
    else fetchMsgsListAsPassenger();
}

void KLLeaveMessageController::loadNavigation() {
    setTitle("留言");
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    auto me = self<NSObject>();
    auto cancel = alloc<KLBarButtonItem>();
    cancel->initWithTitle("取消", 0, me, SEL("back", &KLLeaveMessageController::back));
    cancel->setEnable(true);
    setLeftItem(cancel);
    commitItem_ = alloc<KLBarButtonItem>();
    commitItem_->initWithTitle("提交", 0, me, SEL("commit", &KLLeaveMessageController::commit));
    commitItem_->setEnable(false);
    setRightItem(commitItem_);
}

void KLLeaveMessageController::loadMainView() {
    auto content = contentView();
    inputText_ = alloc<KLTextInputView>();
    inputText_->initWithFrame(CGRectMake(0, 0, content->bounds().size.width, 100));
    inputText_->setBackgroundColor(UIColor::whiteColor());
    inputText_->setPlaceHolder("输入留言");
    inputText_->setMaxTextNumber(kMaxTextLength);
    inputText_->setInputDelegate(self<KLLeaveMessageController>());
    if (!msg_.empty()) {
        inputText_->setText(msg_);
        // Remembers that a text was handed in, even after the user erases it: this is what lets an
        // emptied text count as a change worth submitting.
        isTextInited_ = true;
    }
    content->addSubview(inputText_);
    cb::make(inputText_, [&](cb::Maker& m) {
        m.top().left().right().equalTo(content);
        m.height().equalTo(100);
    });

    toLeaveMsg_ = alloc<KLVoiceMsgButton>();
    toLeaveMsg_->initWithFrame(CGRectMake(0, 110, content->bounds().size.width, 45));
    if (voiceData_) toLeaveMsg_->setVoiceData(voiceData_);
    else toLeaveMsg_->setURL(url_);
    toLeaveMsg_->setDuration(duration_);
    // Stays true for the life of the screen, also when the note is later removed. An empty address
    // does not count as a note.
    isVoiceInited_ = voiceData_.has_value() || (url_ && !url_->empty());
    toLeaveMsg_->addTarget(self(), SEL("touchLeaveMsg", &KLLeaveMessageController::touchLeaveMsg), UIControlEventTouchUpInside);
    content->addSubview(toLeaveMsg_);
    cb::make(toLeaveMsg_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(inputText_).bottom()).offset(10);
        m.left().right().equalTo(content);
        m.height().equalTo(45);
    });

    messagesView_ = alloc<KLMessagesView>();
    messagesView_->initWithFrame(CGRectMake(0, 165, content->bounds().size.width, 200));
    messagesView_->setDelegate(self<KLLeaveMessageController>());
    content->addSubview(messagesView_);
    cb::make(messagesView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(toLeaveMsg_).bottom()).offset(10);
        m.left().right().bottom().equalTo(content);
    });
    // Sets the first state of the button from what was handed in: a valid text alone already
    // enables it, an empty screen leaves it off.
    checkCommitEnable();
}

// A reply without "list" leaves the phrases as they are, while a "list" that is not an array
// empties them. Items without a string "content" are skipped one by one, so a bad item does not
// cost the others.
void KLLeaveMessageController::receivePhrases(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object() || !reply->contains("list")) return;
    std::vector<std::string> phrases;
    const Json& list = (*reply)["list"];
    if (list.is_array()) {
        for (const auto& item : list) {
            if (item.is_object() && item.contains("content") && item["content"].is_string()) {
                phrases.push_back(item["content"].get<std::string>());
            }
        }
    }
    messages_ = phrases;
    if (messagesView_) {
        messagesView_->setMsgs(messages_);
        messagesView_->reloadData();
    }
}

void KLLeaveMessageController::fetchMsgsListAsDriver() {
    ValueDictionary params;
    if (KLAuth::isLoggedIn()) params.set("user_cid", KLAuth::userCid().value_or(""));
    // The driver's list takes the ride type as it is, unlike the passenger's list, which takes the
    // mapped phrase kind under another key.
    params.set("route_type", type_);
    // The weak reference keeps a pending request from holding a closed screen alive; a reply that
    // comes too late is dropped.
    auto me = weakSelf<KLLeaveMessageController>();
    KLPhpClient::request(
        kRouteBaseCommentListPath, params,
        [me](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (auto screen = me.lock()) screen->receivePhrases(reply);
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLLeaveMessageController::fetchMsgsListAsPassenger() {
    ValueDictionary params;
    if (KLAuth::isLoggedIn()) params.set("user_cid", KLAuth::userCid().value_or(""));
    // Ride type 7 goes out as 2 and 21 as 3; other ride types share 0.
    params.set("type", messageTypeWithRideType(type_));
    auto me = weakSelf<KLLeaveMessageController>();
    KLPhpClient::request(
        kTakeAWordListPath, params,
        [me](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (auto screen = me.lock()) screen->receivePhrases(reply);
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

bool KLLeaveMessageController::checkCommitEnable() {
    const bool voice = toLeaveMsg_ && (toLeaveMsg_->voiceData() || (toLeaveMsg_->URL() && !toLeaveMsg_->URL()->empty()));
    // A note that was handed in counts as held even after its removal, so that removing it can be
    // submitted too.
    const bool voiceHeld = voice || isVoiceInited_;
    const std::string text = inputText_ ? inputText_->text() : std::string();
    const std::string trimmed = NSString::stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
    // Blankness is judged on the trimmed text but length on the full one: 48 letters followed by 3
    // spaces make 51 units and are refused, although the trimmed text would fit.
    const bool textValid = (!trimmed.empty() && static_cast<std::int64_t>(NSString::length(text)) <= kMaxTextLength) ||
                           (text.empty() && isTextInited_ && !canNotErase_);
    // If both a text and a note were handed in, only the first clause can hold, so the text
    // decides. If only a note was handed in, the second clause holds whatever the text is. If only
    // a text was, the text decides again. If neither was, a recorded note or a valid text is
    // enough.
    const bool enabled = (voiceHeld && textValid) || (voiceHeld && !isTextInited_) || (textValid && !isVoiceInited_);
    if (commitItem_) commitItem_->setEnable(enabled);
    return enabled;
}

void KLLeaveMessageController::textViewDidChange(const UITextViewRef&) { checkCommitEnable(); }

// The separator counts towards the limit: "你好" followed by "谢谢" becomes "你好；谢谢", 5 units. The
// check is made here so that the button does not depend on setText reporting a change.
void KLLeaveMessageController::messageViewDidAddMsg(const std::shared_ptr<KLMessagesView>&, const std::string& msg) {
    const std::string current = inputText_->text();
    inputText_->setText(current.empty() ? msg : current + "；" + msg);
    checkCommitEnable();
}

void KLLeaveMessageController::touchLeaveMsg() {
    UsageAnalytics::primary()->event("ordermessage_voice");
    auto editor = alloc<KLVoiceMsgController>();
    // The editor opens on the note held now, not on the one handed in at the start. A non-empty
    // address is preferred to the data.
    if (toLeaveMsg_->URL() && !toLeaveMsg_->URL()->empty()) {
        editor->initWithURL(NSURL::URLWithString(*toLeaveMsg_->URL()), toLeaveMsg_->duration());
    } else {
        editor->initWithData(toLeaveMsg_->voiceData(), toLeaveMsg_->duration());
    }
    editor->setTitle("录制语音留言");
    editor->setNeedAskToSetPersonal(true);
    editor->setDelegate(self<KLLeaveMessageController>());
    // The editor gets the same flag that voiceMsgSettedWithDataDurationURL tests on return, so
    // both sides agree on whether a missing address means a failed note.
    editor->setNeedGetURL(needGetURL_);
    if (auto navigation = navigationController()) navigation->pushViewController(editor, true);
}

void KLLeaveMessageController::voiceMsgSettedWithDataDurationURL(const std::optional<NSData>& data, double duration,
                                                                  const std::shared_ptr<NSURL>& url) {
    if (needGetURL_) {
        // A note whose upload failed comes back without an address: it is dropped.
        toLeaveMsg_->setVoiceData(url ? data : std::nullopt);
        toLeaveMsg_->setURL(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt);
    } else {
        // Without uploads a new recording has no address, so the old one is cleared; otherwise
        // commit would report the address of the replaced note beside the new data.
        toLeaveMsg_->setURL(std::nullopt);
        toLeaveMsg_->setVoiceData(data);
    }
    toLeaveMsg_->setDuration(duration);
    checkCommitEnable();
}

void KLLeaveMessageController::back() { close(); }

void KLLeaveMessageController::commit() {
    if (auto d = delegate()) {
        // The personal flag is reported before the message, so the delegate already has it when
        // the message arrives. The delegate is held weakly: if it is gone, the screen just closes.
        d->voiceMessageNeedSetToPersonal(needSetPersonal_);
        d->messageDidFinishedVoiceRecordDurationURL(inputText_->text(), toLeaveMsg_->voiceData(), toLeaveMsg_->duration(),
                                                    toLeaveMsg_->URL());
    }
    close();
}

void KLLeaveMessageController::close() {
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
    else dismissViewControllerAnimated(true);
}
