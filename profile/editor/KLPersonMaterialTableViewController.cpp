/*
 * Edits a working copy of the user's profile and sends it in one piece. judgeTheUserDictionary()
 * fills userInfoDic_ once from the current user; the rows take their texts from it and are
 * addressed by rowCode(). The field screens report to the delegate methods, which write the
 * dictionary and call fieldChanged() to redraw and enable the commit button. comit() sends the
 * dictionary; back() asks before dropping edits. The avatar takes a separate path: it is uploaded
 * as soon as it is picked and never enters the dictionary.
 */
#include "profile/editor/KLPersonMaterialTableViewController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "certification/CarPickerField.h"
#include "core/api/HttpManager.h"
#include "core/location/KLCityManagner.h"
#include "core/model/IndustryEntity.h"
#include "core/model/IndustyEntityList.h"
#include "core/model/StylishEntity.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "map/KLNormalCityAddressController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "profile/editor/KLAgePicker.h"
#include "profile/editor/KLAvatarController.h"
#include "profile/editor/KLCompanyViewController.h"
#include "profile/editor/KLPersonGenderController.h"
#include "profile/editor/KLPersonMarriedStatusController.h"
#include "profile/editor/KLPersonNormalCell.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/media/KLImagePickerController.h"
#include "ui/media/UIImage+Size.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLPersonMaterialTableViewController) {}
KELO_CLASS(KLPercentCell) {}

namespace {

// Runs in static initialisation. The gender chooser adds its scene under the same storyboard name
// from another translation unit, and the order between the two is unspecified, so neither
// registration may rely on the other having run.
[[maybe_unused]] const bool kMyMaterialStoryboardRegistered = [] {
    platform::registerStoryboard(kMyMaterialStoryboard)
        .scene(KLPersonMaterialTableViewController::kScene, [] {
            auto editor = alloc<KLPersonMaterialTableViewController>();
            // The table style has to be given here, since the storyboard hands the editor out
            // ready for use.
            editor->initWithStyle(UITableViewStyleGrouped);
            return editor;
        })
        .initialScene(KLPersonMaterialTableViewController::kScene);
    return true;
}();

// Stands in the "url" of a voice message that was removed: voiceMsgSettedWithDataDurationURL()
// writes it and voiceSet() reads it as no voice.
constexpr const char* kMaterialDeletedVoice = "_SYS_DELETE";
// Indexed by the stored status, so the order must match the rows of
// KLPersonMarriedStatusController.
const char* const kMaterialMarriedTexts[] = {"保密", "单身", "已婚", "同性", "恋爱中"};

CGFloat materialScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// Reads a field as text whether it is stored as a string or a number; other kinds, such as a
// dictionary or a missing value, count as empty. The completeness checks depend on that empty
// result.
std::string materialText(const Value& value) {
    if (auto s = value.string()) return *s;
    if (value.isNumber()) return value.stringValue().value_or("");
    return {};
}

}  // namespace

// ---- KLPercentCell ----

void KLPercentCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = materialScreenWidth();
    setFrame(CGRectMake(0, 0, width, 50));
    auto left = alloc<UILabel>();
    left->initWithFrame(CGRectMake(15, 0, width / 2, 50));
    left->setFont(UIFont::systemFontOfSize(15));
    left->setTextColor(KLPalette::rgb(22, 22, 22));
    contentView()->addSubview(left);
    leftLabel_ = left;
    auto right = alloc<KLLabel>();
    right->initWithFrame(CGRectMake(width / 2, 0, width / 2 - 15, 50));
    right->setFont(UIFont::systemFontOfSize(13));
    contentView()->addSubview(right);
    rightLabel_ = right;
}

void KLPercentCell::drawRect(const CGRect& rect) {
    UITableViewCell::drawRect(rect);
    if (auto right = rightLabel()) right->setTextColor(KLPalette::accent());
}

// ---- the editor ----

KLPersonMaterialTableViewController::~KLPersonMaterialTableViewController() {
    if (registered_) KLUser::currentUser()->unload(kUserUpdateEvent, this);
}

void KLPersonMaterialTableViewController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    setAutomaticallyAdjustsScrollViewInsets(false);
    tableView()->setBackgroundColor(KLPalette::pageBackground());
    // Filled here and not in viewWillAppear(), which runs again after each field screen closes and
    // would overwrite unsaved edits. It must also precede loadData(), whose answer looks up
    // "industry_id" in the dictionary.
    judgeTheUserDictionary();
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("back", &KLPersonMaterialTableViewController::back));
    setTitle("资料编辑");
    commitButton_ = alloc<KLBarButtonItem>();
    commitButton_->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(),
                                 SEL("comit", &KLPersonMaterialTableViewController::comit));
    // Nothing to send yet; setIsUpdate() or a finished avatar upload enables it.
    commitButton_->setEnable(false);
    setRightItem(commitButton_);
    KLUser::currentUser()->on(kUserUpdateEvent, self(), SEL("userUpdated", &KLPersonMaterialTableViewController::userUpdated));
    // Remembers the registration so that it is undone exactly once, by whichever way of leaving
    // comes first.
    registered_ = true;
    loadData();
}

void KLPersonMaterialTableViewController::viewWillAppear(bool animated) {
    KLBaseTableController::viewWillAppear(animated);
    loadData();
    tableView()->reloadData();
}

// Also called when a field screen merely covers the editor; the checks below keep the listener in
// that case, as the editor will be shown again.
void KLPersonMaterialTableViewController::viewDidDisappear(bool animated) {
    KLBaseTableController::viewDidDisappear(animated);
    // Closed by any way (its navigation dismissed, or popped): no more updates.
    auto navigation = navigationController();
    if (isBeingDismissed() || isMovingFromParentViewController() || (navigation && navigation->isBeingDismissed()))
        unregisterUpdates();
}

// May be called repeatedly: dismiss() calls it first, and viewDidDisappear() usually follows for
// the same closing.
void KLPersonMaterialTableViewController::unregisterUpdates() {
    if (!registered_) return;
    registered_ = false;
    KLUser::currentUser()->unload(kUserUpdateEvent, this);
}

// Redraws without refilling userInfoDic_, so a change of the user record does not wipe out edits
// in progress. What can change on screen is what is read straight from the user, such as whether
// an avatar exists.
void KLPersonMaterialTableViewController::userUpdated() {
    if (isViewLoaded()) tableView()->reloadData();
}

std::string KLPersonMaterialTableViewController::text(std::string_view key) const { return materialText(userInfoDic_[key]); }

std::int64_t KLPersonMaterialTableViewController::integer(std::string_view key) const {
    return userInfoDic_[key].integerValue();
}

// Builds the working copy from three sources: the login's cid, the user's own properties and
// profile, and the "personality" record. Some names differ between record and editor, for instance
// "homeTown" becomes "hometown".
void KLPersonMaterialTableViewController::judgeTheUserDictionary() {
    auto user = KLUser::currentUser();
    userInfoDic_.set("user_id", KLAuth::userCid().value_or(""));
    userInfoDic_.set("nick_name", user->valueForProperty("name"));
    userInfoDic_.set("gender", user->valueForProperty("gender"));
    const Value profile = user->profileInfo();
    userInfoDic_.set("industry_id", profile["industry_id"]);
    const Value& signature = profile["signature"];
    // A missing signature becomes empty text, so the dictionary sent later carries a string there.
    userInfoDic_.set("signature", signature.isNothing() ? Value(std::string()) : signature);
    const Value personality = user->valueForProperty("personality");
    // Without a personality record the keys below stay unset, and text() and integer() then see
    // them as empty and 0.
    if (!personality.dictionary()) return;
    const std::pair<const char*, const char*> keys[] = {{"ageSection", "age_section"}, {"profession", "profession"},
                                                        {"homeTown", "hometown"},     {"stylishes", "stylishes"},
                                                        {"company_name", "company_name"}, {"married_status", "married_status"},
                                                        {"voice_msg", "voice_msg"}};
    // Presence decides, not content: a key that exists is copied even if its value is null. An
    // absent status becomes 0 ("保密") and other absent texts become empty, while an absent
    // "voice_msg" is left out altogether, so no voice entry is sent unless one is recorded or
    // deleted.
    for (const auto& [recordKey, editorKey] : keys) {
        const Value& value = personality[recordKey];
        if (personality.dictionary()->contains(recordKey)) {
            userInfoDic_.set(editorKey, value);
        } else if (std::string_view(recordKey) == "married_status") {
            userInfoDic_.set(editorKey, Value(std::int64_t{0}));
        } else if (std::string_view(recordKey) != "voice_msg") {
            userInfoDic_.set(editorKey, Value(std::string()));
        }
    }
}

// Resets the row titles and asks for the industry list again. Positions in this table are the row
// codes used all over the class: the outer index is the tens digit and the inner one the units
// digit, so moving a title means changing the switches too.
void KLPersonMaterialTableViewController::loadData() {
    titleNameAry_ = {{"基本资料"}, {"头像", "昵称", "个人语音"}, {"年龄层", "职业", "公司", "个性签名"}, {"性别", "情感状态", "家乡", "我的范儿"}};
    requestIndustry();
}

// Turns the stored industry number into its name. Until a match arrives workSucceed_ stays false
// and the occupation row falls back to the stored profession; a failed request or an unknown
// number leaves it that way without a message.
void KLPersonMaterialTableViewController::requestIndustry() {
    workSucceed_ = false;
    // The request may outlive the editor, so the callback holds it weakly and gives up if it is
    // gone.
    std::weak_ptr<KLPersonMaterialTableViewController> weak = self<KLPersonMaterialTableViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getIndustries", {}, true, 86400,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            auto list = std::dynamic_pointer_cast<IndustyEntityList>(model);
            if (!me || !status || status->code() != 0 || !list) return;
            // Read when the answer arrives, not when the request starts, so an industry chosen in
            // between is the one looked up.
            const std::int64_t wanted = me->integer("industry_id");
            for (const auto& industry : list->industries) {
                if (!industry || industry->_id != wanted) continue;
                me->industryEntity_ = industry;
                me->workString_ = industry->name;
                me->workSucceed_ = true;
                const std::string profession = me->text("profession");
                // A known industry without a profession shows this prompt next to the industry's
                // name.
                me->workDetail_ = profession.empty() ? "请输入" : profession;
                if (me->isViewLoaded()) me->tableView()->reloadData();
                return;
            }
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {}, HttpModelClass::of<IndustyEntityList>());
}

// A voice counts only if the entry is a dictionary whose address is neither empty nor the deletion
// marker. A duration alone is not enough.
bool KLPersonMaterialTableViewController::voiceSet() const {
    const Value& voice = userInfoDic_["voice_msg"];
    if (!voice.dictionary()) return false;
    const std::string url = materialText(voice["url"]);
    return !url.empty() && url != kMaterialDeletedVoice;
}

// Adds fixed weights. Everything filled except the voice gives 15+5+5+10+5+5+10+10+10 = 75, plus
// 10 = 85; with a voice the last part is 25 and the sum exactly 100. An empty profile starts at
// 10. The relationship status is not weighed. Changing a weight must keep the full sum at 100, or
// the completeness row would never disappear.
int KLPersonMaterialTableViewController::getCurrentFinishItemPercent() const {
    int percent = 0;
    // The avatar is looked up in the user, because its upload bypasses the dictionary.
    if (!KLUser::currentUser()->valueForProperty("logourl").isNil()) percent += 15;
    if (!text("nick_name").empty()) percent += 5;
    if (!text("age_section").empty()) percent += 5;
    if (integer("industry_id") != 0) percent += 10;
    if (!text("signature").empty()) percent += 5;
    if (integer("gender") != 0) percent += 5;
    if (!text("hometown").empty()) percent += 10;
    if (!text("stylishes").empty()) percent += 10;
    if (!text("company_name").empty()) percent += 10;
    return percent + (voiceSet() ? 25 : 10);
}

// Counts the same fields as the percentage. It starts at 1, matching the 10 percent granted in any
// case, so an empty profile gives 1 and a full one 1 + 1 + 6 + 1 + 1 + 1 = 11.
int KLPersonMaterialTableViewController::getCurrentFinishItemCount() const {
    int count = 1;
    if (!KLUser::currentUser()->valueForProperty("logourl").isNil()) ++count;
    for (const char* key : {"nick_name", "age_section", "signature", "hometown", "stylishes", "company_name"})
        if (!text(key).empty()) ++count;
    if (integer("industry_id") != 0) ++count;
    if (integer("gender") != 0) ++count;
    return count + (voiceSet() ? 1 : 0);
}

// Depends on unsaved edits, so a single change can add or remove the first section. Section
// numbers are only valid together with a table reload after such a change.
bool KLPersonMaterialTableViewController::showsPercentRow() const { return getCurrentFinishItemPercent() < 100; }

// Splits at each bar and joins the parts with two spaces: "浙江|杭州" becomes "浙江  杭州". Text without a
// bar comes back unchanged.
std::string KLPersonMaterialTableViewController::hometownText(const std::string& stored) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = stored.find('|', start);
        parts.push_back(stored.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // When the first two parts are equal, as in "北京|北京", one is enough. "吉林" is exempt, since
    // province and city share that name, so both are shown.
    if (parts.size() >= 2 && parts[0] == parts[1] && parts[0] != "吉林") return parts[0];
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "  " : "") + parts[i];
    return out;
}

// Shortens the list of tags to half the screen width by dropping tags from the end and appending
// the total. With five tags A to E that do not fit, it tries "A、B、C、D等5个范儿", then "A、B、C等5个范儿" and
// so on.
std::string KLPersonMaterialTableViewController::myStyleStr(const std::vector<std::string>& contents) {
    auto joined = [&](std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += (i ? "、" : "") + contents[i];
        return out;
    };
    const auto font = UIFont::systemFontOfSize(16);
    const CGFloat limit = materialScreenWidth() / 2;
    auto fits = [&](const std::string& text) { return NSStringDrawing::sizeWithFont(text, font).width <= limit; };
    std::string text = joined(contents.size());
    if (fits(text)) return text;
    // The number is that of all tags, not of the hidden ones, so the suffix stays the same through
    // the loop.
    const std::string suffix = NSString::stringWithFormat("等%i个范儿", static_cast<int>(contents.size()));
    // The decrement happens right after the test, so the first pass keeps one tag fewer than there
    // are and the last keeps none. If not even the bare suffix fits, it is returned anyway.
    for (std::size_t kept = contents.size(); kept-- > 0;) {
        text = joined(kept) + suffix;
        if (fits(text)) return text;
    }
    return text;
}

// Gives the right-hand text for a row code and, as a side effect, sets flagclour_: 1 for a real
// value, 0 for a prompt. The flag is valid only until the next call.
std::string KLPersonMaterialTableViewController::returnRightLabelText(int code) {
    auto filledOr = [&](const std::string& value, const char* empty) {
        flagclour_ = value.empty() ? 0 : 1;
        return value.empty() ? std::string(empty) : value;
    };
    switch (code) {
        case 11: return filledOr(text("nick_name"), "请输入");
        case 12:
            flagclour_ = voiceSet() ? 1 : 0;
            return voiceSet() ? "我的语音" : "点击录制";
        case 20: {
            const std::string age = text("age_section");
            // The stored age may carry more after a bar, and only the part before it is shown.
            // Without a bar find() gives npos and substr() keeps the whole text.
            return filledOr(age.substr(0, age.find('|')), "请选择");
        }
        case 21:
            if (integer("industry_id") == 0) {
                workString_ = "点击填写职业信息";
                flagclour_ = 0;
                return workString_;
            }
            if (!workSucceed_) {
                // Until the list answers: the stored profession, drawn filled.
                flagclour_ = 1;
                return text("profession");
            }
            flagclour_ = 1;
            // For students industry and profession can be the same word; it is shown once instead
            // of "学生 学生".
            if (workString_ == workDetail_ && workString_ == "学生") return workDetail_;
            return workString_ + " " + workDetail_;
        case 22: return filledOr(text("company_name"), "点击填写公司信息");
        case 23: return filledOr(text("signature"), "点击填写个性签名");
        case 30:
            flagclour_ = 1;
            return integer("gender") == 1 ? "男" : "女";
        case 31: {
            const std::int64_t status = integer("married_status");
            // The range check also guards the array access below. Status 0 and unknown values show
            // "保密" in the prompt colour.
            flagclour_ = status >= 1 && status <= 4 ? 1 : 0;
            return flagclour_ ? kMaterialMarriedTexts[status] : "保密";
        }
        case 32: return filledOr(text("hometown").empty() ? "" : hometownText(text("hometown")), "点击填写家乡信息");
        case 33: {
            const std::string stored = text("stylishes");
            if (stored.empty()) {
                flagclour_ = 0;
                return "点击填写我的范儿";
            }
            flagclour_ = 1;
            std::vector<std::string> contents;
            // The stored text is a compact form; the parser yields the tags, of which only the
            // contents are displayed.
            for (const auto& tag : StylishEntity::entitiesFromStoredText(stored)) contents.push_back(tag->content);
            return contents.empty() ? std::string() : myStyleStr(contents);
        }
        default: flagclour_ = 0; return {};
    }
}

// Maps a table position to a code that does not depend on whether the completeness row is shown.
// With the row, section 1 row 2 gives 12; without it, section 0 row 2 gives (0 + 1) * 10 + 2 = 12,
// the voice row both times. This holds while no group has more than ten rows.
int KLPersonMaterialTableViewController::rowCode(const NSIndexPath& indexPath) const {
    const NSInteger group = indexPath.section() + (showsPercentRow() ? 0 : 1);
    return static_cast<int>(group * 10 + indexPath.row());
}

std::optional<NSInteger> KLPersonMaterialTableViewController::numberOfSectionsInTableView(const UITableViewRef&) {
    // Four groups, or three once the profile is complete.
    return static_cast<NSInteger>(titleNameAry_.size()) - (showsPercentRow() ? 0 : 1);
}

NSInteger KLPersonMaterialTableViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    const std::size_t group = static_cast<std::size_t>(section + (showsPercentRow() ? 0 : 1));
    // Applies the same shift as rowCode(); the two must agree, or rows would be drawn with another
    // group's titles. A section past the end has no rows.
    return group < titleNameAry_.size() ? static_cast<NSInteger>(titleNameAry_[group].size()) : 0;
}

std::optional<CGFloat> KLPersonMaterialTableViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                             const NSIndexPath& indexPath) {
    const int code = rowCode(indexPath);
    if (code == 0) return 50;
    if (code == 10) return KLPersonRows::kAvatarRowHeight;
    return KLPersonRows::kRowHeight;
}

std::optional<CGFloat> KLPersonMaterialTableViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 10;
}

UITableViewCellRef KLPersonMaterialTableViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                      const NSIndexPath& indexPath) {
    const int code = rowCode(indexPath);
    // Undoes rowCode(): 12 leads to group 1, entry 2, "个人语音".
    const std::string& title = titleNameAry_[static_cast<std::size_t>(code / 10)][static_cast<std::size_t>(code % 10)];
    if (code == 0) {
        auto cell = std::dynamic_pointer_cast<KLPercentCell>(tableView->dequeueReusableCellWithIdentifier(KLPercentCell::kReuseIdentifier));
        if (!cell) {
            cell = alloc<KLPercentCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLPercentCell::kReuseIdentifier);
        }
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->setAccessoryType(UITableViewCellAccessoryNone);
        cell->leftLabel()->setText(NSString::stringWithFormat("%@(%i/%i)", title.c_str(), getCurrentFinishItemCount(), kTotalItems));
        auto right = std::static_pointer_cast<KLLabel>(cell->rightLabel());
        right->setText(NSString::stringWithFormat("资料完善%ld%%", static_cast<long>(getCurrentFinishItemPercent())));
        right->setTextAlignment(NSTextAlignmentCenter);
        right->setTextColor(KLPalette::accent());
        right->setEdgeInsets(UIEdgeInsetsMake(5, 6, 5, 6));
        right->setBackgroundColor(UIColor::clearColor());
        right->layer()->setBorderWidth(0.5);
        right->layer()->setBorderColor(KLPalette::accent()->CGColor());
        right->setClipsToBounds(true);
        // Fits the label to its text, so it has to follow the text and the insets; the position
        // below is worked out from the resulting size.
        right->sizeToFit();
        CGRect frame = right->frame();
        // Right-aligns and centres the label. On a 375 point wide screen a label of 90 by 24 gets
        // x = 375 - 15 - 90 = 270 and y = (50 - 24) / 2 = 13, and half its height, 12, as corner
        // radius, which rounds the ends fully.
        frame.origin = CGPointMake(materialScreenWidth() - 15 - frame.size.width, (50 - frame.size.height) / 2);
        right->setFrame(frame);
        right->layer()->setCornerRadius(frame.size.height / 2);
        return cell;
    }
    if (code == 12) {
        auto cell = std::dynamic_pointer_cast<KLPersonalVoiceCell>(tableView->dequeueReusableCellWithIdentifier(KLPersonRows::kVoiceIdentifier));
        if (!cell) {
            cell = alloc<KLPersonalVoiceCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLPersonRows::kVoiceIdentifier);
        }
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        // Fetched into a variable first because this call sets flagclour_; as an argument beside
        // the flag, the order of evaluation would be unspecified and the colour could belong to an
        // earlier row.
        const std::string right = returnRightLabelText(code);
        cell->configCellWithLeftTitleAndRightContentAndRightClourFlag(title, right, flagclour_);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLPersonNormalCell>(tableView->dequeueReusableCellWithIdentifier(KLPersonRows::kNormalIdentifier));
    if (!cell) {
        cell = alloc<KLPersonNormalCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLPersonRows::kNormalIdentifier);
    }
    cell->setHasHighlighted(true);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    cell->setHasTopLine(false);
    // The avatar row fills itself and has no text, so it leaves before the flag is used.
    if (code == 10) {
        cell->configCell();
        return cell;
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    const std::string right = returnRightLabelText(code);
    // The cell wants the opposite sense of the flag: 1 for empty.
    cell->setIsempty(flagclour_ == 1 ? 0 : 1);
    cell->configCellWithLeftTitleAndRightContentAndRightClourFlag(title, right, flagclour_);
    return cell;
}

void KLPersonMaterialTableViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const int code = rowCode(indexPath);
    const std::string& title = titleNameAry_[static_cast<std::size_t>(code / 10)][static_cast<std::size_t>(code % 10)];
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Some titles have a key under which a first tap is remembered; an empty key means that the
    // row has nothing to record.
    const std::string key = KLPersonRows::seenKey(title);
    if (!key.empty()) {
        defaults->setObject(Value(KLPersonRows::kSeenValue), key);
        defaults->synchronize();
    }
    // Each field screen gets the stored value and this editor as delegate, and reports back
    // through one of the methods further down.
    auto me = self<KLPersonMaterialTableViewController>();
    switch (code) {
        case 10: setAvatar(); return;
        case 11: {
            auto screen = std::dynamic_pointer_cast<KLViewPersonNameController>(
                UIStoryboard::storyboardWithName(kMyMaterialStoryboard, nullptr)->instantiateViewControllerWithIdentifier(KLViewPersonNameController::kScene));
            screen->setUserName(text("nick_name"));
            screen->setDelegate(me);
            return presentField(screen);
        }
        case 12: {
            const Value& voice = userInfoDic_["voice_msg"];
            std::shared_ptr<NSURL> url;
            double duration = 0;
            // With no recorded entry the recorder opens with a null address and zero duration.
            if (voice.dictionary() && voice.dictionary()->contains("url")) {
                url = NSURL::URLWithString(materialText(voice["url"]));
                duration = static_cast<double>(voice["duration_seconds"].integerValue());
            }
            auto screen = alloc<KLVoiceMsgController>();
            screen->initWithURL(url, duration);
            screen->setTitle("录制个人语音");
            screen->setDelegate(me);
            // The editor stores an address and not the sound data, so it needs the recorder to
            // deliver a URL.
            screen->setNeedGetURL(true);
            // Pushed onto the editor's own stack, unlike the other field screens, which are
            // presented in a stack of their own.
            if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
            return;
        }
        case 20: {
            // Made on the first tap and kept for later ones, being just the carrier that brings up
            // the picker in place of the keyboard.
            if (!hideField_) {
                hideField_ = CarPickerField::make(view(), nullptr, "年龄层", self(),
                                                  SEL("cancel", &KLPersonMaterialTableViewController::cancel),
                                                  SEL("confirmAge", &KLPersonMaterialTableViewController::confirmAge));
            }
            // A new picker each time, so a choice abandoned with cancel() does not reappear. It is
            // held in a member because confirmAge() reads the age from it.
            agepicker_ = alloc<KLAgePicker>();
            agepicker_->init();
            agepicker_->setAge(text("age_section"));
            // Must be set before the field takes focus, since that is when the input view is
            // brought up.
            hideField_->setInputView(agepicker_->view());
            hideField_->becomeFirstResponder();
            return;
        }
        case 21: {
            UsageAnalytics::primary()->event("taxi_userinfo_industry");
            auto screen = alloc<KLListShowViewController>();
            screen->initWithlistName(0);
            screen->setProfession(text("profession"));
            screen->setIndustryId(integer("industry_id"));
            screen->setDelegate(me);
            return presentField(screen);
        }
        case 22: {
            auto screen = alloc<KLCompanyViewController>();
            screen->init();
            screen->setCompanyName(text("company_name"));
            screen->setDelegate(me);
            return presentField(screen);
        }
        case 23: {
            UsageAnalytics::primary()->event("taxi_userinfo_signature");
            auto screen = alloc<KLSelfSignViewController>();
            screen->init();
            screen->setSignatureStr(text("signature"));
            screen->setDelegate(me);
            return presentField(screen);
        }
        case 30: {
            auto screen = std::dynamic_pointer_cast<KLPersonGenderController>(
                UIStoryboard::storyboardWithName(kMyMaterialStoryboard, nullptr)->instantiateViewControllerWithIdentifier(KLPersonGenderController::kScene));
            screen->setGender(integer("gender"));
            screen->setDelegate(me);
            return presentField(screen);
        }
        case 31: {
            auto screen = alloc<KLPersonMarriedStatusController>();
            // init() selects the grouped table style and has to precede the use of the screen.
            screen->init();
            screen->setMarriedStatus(integer("married_status"));
            screen->setDelegate(me);
            return presentField(screen);
        }
        case 32: {
            auto screen = alloc<KLNormalCityAddressController>();
            screen->init();
            screen->setDelegate(me);
            return presentField(screen);
        }
        case 33: {
            auto screen = alloc<KLMyStyleViewController>();
            screen->init();
            screen->setStylishesStr(text("stylishes"));
            screen->setDelegate(me);
            return presentField(screen);
        }
        default: return;
    }
}

// Wraps the screen in a navigation controller, because the field screens place their title and
// cancel button in a navigation bar.
void KLPersonMaterialTableViewController::presentField(const UIViewControllerRef& screen) {
    if (!screen) return;
    auto wrapper = alloc<KLBaseNavigationController>();
    wrapper->initWithRootViewController(screen);
    presentViewController(wrapper, true);
}

// isUpdate_ and the button are separate on purpose: the flag says that the dictionary holds
// unsaved edits, while a finished avatar upload enables only the button.
void KLPersonMaterialTableViewController::setIsUpdate() {
    isUpdate_ = true;
    if (commitButton_) commitButton_->setEnable(true);
}

// Common end of the delegate methods, called after the dictionary has been written. loadData()
// clears workSucceed_ before the redraw, so a newly chosen profession is not shown beside the
// previous industry's name.
void KLPersonMaterialTableViewController::fieldChanged() {
    loadData();
    if (isViewLoaded()) tableView()->reloadData();
    setIsUpdate();
}

void KLPersonMaterialTableViewController::comitBtnClickreturnName(const std::string& name) {
    userInfoDic_.set("nick_name", name);
    fieldChanged();
}

// Both values are written before the refresh, because the industry lookup uses the number and the
// row's text uses the profession.
void KLPersonMaterialTableViewController::comitBtnClickreturnIndustryIdAndProfession(std::int64_t industryId,
                                                                                     const std::string& profession) {
    userInfoDic_.set("industry_id", Value(industryId));
    userInfoDic_.set("profession", profession);
    fieldChanged();
}

void KLPersonMaterialTableViewController::comitBtnClickReturnCompany(const std::string& company) {
    userInfoDic_.set("company_name", company);
    fieldChanged();
}

void KLPersonMaterialTableViewController::comitBtnClickReturnSignature(const std::string& signature) {
    userInfoDic_.set("signature", signature);
    fieldChanged();
}

void KLPersonMaterialTableViewController::comitBtnClickStylishes(const std::string& stylishes) {
    userInfoDic_.set("stylishes", stylishes);
    fieldChanged();
}

// The value arrives as text, "1" or "2", and is stored that way; the readers in this class take it
// through integer().
void KLPersonMaterialTableViewController::comitBtnClickWithGender(const std::string& gender) {
    userInfoDic_.set("gender", gender);
    fieldChanged();
}

void KLPersonMaterialTableViewController::comitBtnClickWithMarriedStatus(std::int64_t status) {
    userInfoDic_.set("married_status", Value(status));
    fieldChanged();
}

// This picker is closed by the editor, whereas the gender and status choosers close themselves. It
// closes even when no city was chosen; a null city or one without a hometown text leaves the
// dictionary untouched.
void KLPersonMaterialTableViewController::cityDidSelectCity(const std::shared_ptr<UIViewController>& picker, const Json& city) {
    if (picker) ProfileFieldScreens::dismiss(picker);
    if (city.is_null()) return;
    const auto hometown = KLCityManagner::homeTownOfCity(city);
    if (!hometown) return;
    userInfoDic_.set("hometown", *hometown);
    fieldChanged();
}

// A null address means that the recording was removed, so the deletion marker is stored in its
// place. The duration is cut to whole seconds, 12.8 becoming 12. The sound data is ignored.
void KLPersonMaterialTableViewController::voiceMsgSettedWithDataDurationURL(const std::optional<NSData>&, double duration,
                                                                          const std::shared_ptr<NSURL>& url) {
    const std::string address = url ? url->absoluteString() : std::string(kMaterialDeletedVoice);
    ValueDictionary voice;
    voice.set("url", address);
    voice.set("duration_seconds", Value(static_cast<std::int64_t>(duration)));
    userInfoDic_.set("voice_msg", Value(voice));
    // The address is kept a second time under a plain key, outside the nested entry that
    // voiceSet() and the recorder read.
    userInfoDic_.set("voice_url", address);
    fieldChanged();
}

// Cancel of the age picker only: the dictionary was not touched while scrolling, so the redraw
// shows the old age.
void KLPersonMaterialTableViewController::cancel() {
    loadData();
    tableView()->reloadData();
    if (hideField_) hideField_->resignFirstResponder();
}

// The scrolled age enters the dictionary only here, as the picker does not report while it moves.
void KLPersonMaterialTableViewController::confirmAge() {
    if (hideField_) hideField_->resignFirstResponder();
    if (agepicker_) userInfoDic_.set("age_section", agepicker_->age());
    setIsUpdate();
    loadData();
    tableView()->reloadData();
}

// ---- avatar ----

void KLPersonMaterialTableViewController::setAvatar() {
    std::weak_ptr<KLPersonMaterialTableViewController> weak = self<KLPersonMaterialTableViewController>();
    auto sheet = alloc<KLActionSheetController>();
    auto album = alloc<KLActionSheetAction>();
    auto camera = alloc<KLActionSheetAction>();
    // The sheet owns its actions, so a strong reference to it inside an action would form a cycle
    // and keep both alive.
    std::weak_ptr<KLActionSheetController> weakSheet = sheet;
    album->initWithTitleAndAction("从相册选择", [weak, weakSheet](const KLActionSheetActionRef&) {
        // The sheet is taken down before the picker is put up, as both are presented from this
        // editor.
        if (auto s = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(s);
        if (auto me = weak.lock()) me->presentPicker(KLImagePickerController::kPhotoStoryboard, 0);
    });
    camera->initWithTitleAndAction("拍照", [weak, weakSheet](const KLActionSheetActionRef&) {
        if (auto s = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(s);
        if (auto me = weak.lock()) me->presentPicker(KLImagePickerController::kCameraStoryboard, 2);
    });
    sheet->initWithTitleActions("上传本人真实头像，能提高接单率哦", {album, camera});
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
}

void KLPersonMaterialTableViewController::presentPicker(const std::string& storyboard, long camera) {
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    auto picker = std::dynamic_pointer_cast<KLImagePickerController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!picker) return;
    auto window = UIApplication::sharedApplication()->keyWindow();
    const CGFloat width = window ? window->bounds().size.width : materialScreenWidth();
    // 0 leaves the picker's camera preference alone; only the "拍照" action passes another value.
    if (camera) picker->setPrefferCamera(camera);
    // A square as wide as the window, falling back to the screen width while there is no key
    // window.
    picker->setCropSize(CGSizeMake(width, width));
    picker->setPickerDelegate(std::dynamic_pointer_cast<KLImagePickerDelegate>(self<UIViewController>()));
    presentViewController(picker, true);
}

void KLPersonMaterialTableViewController::imagePickerFinished(const std::shared_ptr<KLImagePickerController>&,
                                                             const UIImageRef& image) {
    if (!image) return;
    UIImageRef scaled = image;
    // Limits the width to 1024 before encoding: an image 2048 wide is scaled by 1024 / 2048 = 0.5.
    // Narrower images are never enlarged.
    if (image->size().width > 1024) scaled = UIImage_Size::resizeImage(image, 1024 / image->size().width);
    // If no JPEG can be made, nothing is uploaded and the current avatar stays.
    if (auto jpeg = UIImageJPEGRepresentation(scaled, 0.6)) uploadAvatar(*jpeg);
}

void KLPersonMaterialTableViewController::uploadAvatar(const NSData& jpeg) {
    ValueDictionary upload;
    upload.set("cid", KLUser::currentUser()->valueForProperty("cid"));
    upload.set("logourl", Value(jpeg));
    // Kept in a member because upload() is also a button action without arguments: "重新上传" sends
    // the same picture again without another pick.
    modified_ = upload;
    this->upload();
}

void KLPersonMaterialTableViewController::upload() {
    if (!modified_) return;
    UIView_Loading::showLoading(view(), "上传中...");
    // The callback works with its own copy, so it caches the picture that was really sent even if
    // modified_ has been replaced meanwhile.
    const ValueDictionary sent = *modified_;
    std::weak_ptr<KLPersonMaterialTableViewController> weak = self<KLPersonMaterialTableViewController>();
    KLUser::currentUser()->setValueForProperty(Value(sent), "avatar", [weak, sent](const std::optional<std::string>& message) {
        auto me = weak.lock();
        if (!me) return;
        UIView_Loading::hideLoading(me->view());
        if (message) {
            KLNotifyView::showMessage(*message);
            auto retry = alloc<UIBarButtonItem>();
            retry->initWithTitle("重新上传", UIBarButtonItemStyleDone, me, SEL("upload", &KLPersonMaterialTableViewController::upload));
            // Takes the place of the commit button until an upload succeeds, when the callback's
            // last lines bring that button back.
            me->navigationItem()->setRightBarButtonItem(retry);
            return;
        }
        KLAvatarUpload::cacheUnderNewAddresses(sent);
        // The avatar row and the completeness row both depend on the new picture.
        if (me->isViewLoaded()) me->tableView()->reloadData();
        me->setRightItem(me->commitButton_);
        // Enables the button without setting isUpdate_: the avatar is already saved, so comit()
        // then simply closes and back() does not ask.
        me->commitButton_->setEnable(true);
    });
}

// ---- leaving ----

void KLPersonMaterialTableViewController::comit() {
    // Without edits there is nothing to send, for example after an avatar upload alone.
    if (!isUpdate_) return dismiss();
    std::weak_ptr<KLPersonMaterialTableViewController> weak = self<KLPersonMaterialTableViewController>();
    // Sends the entire dictionary, including fields that were not edited. On an error the editor
    // stays open with isUpdate_ still set, so the user can press the button again.
    KLUser::currentUser()->setValueForProperty(Value(userInfoDic_), "userInfo", [weak](const std::optional<std::string>& message) {
        auto me = weak.lock();
        if (!me) return;
        if (message) {
            KLNotifyView::showMessage(*message);
            return;
        }
        KLNotifyView::showMessage("修改成功");
        me->dismiss();
    });
}

// Asks only if there are unsaved edits; an avatar alone does not count, being stored already. The
// answer comes in alertDissmissedBy().
void KLPersonMaterialTableViewController::back() {
    if (commitButton_ && commitButton_->isEnabled() && isUpdate_) {
        auto alert = alloc<KLAlertView>();
        alert->init();
        alert->setContent(std::string("确定放弃此次编辑？"));
        alert->setCancelText(std::string("取消"));
        alert->setConfirmText(std::string("确定"));
        alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
        alert->show();
        return;
    }
    dismiss();
}

void KLPersonMaterialTableViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Index 1 is the confirm button and drops the edits; with another index the editor stays as it
    // was.
    if (index == 1) dismiss();
}

// Closes the editor in the way it was opened. Alone in its stack, it was presented together with
// the navigation controller, which is dismissed; with screens below it, it was pushed and is
// popped; without a stack it dismisses itself.
void KLPersonMaterialTableViewController::dismiss() {
    // Done before the closing animation, so that updates arriving during it no longer redraw the
    // table.
    unregisterUpdates();
    auto navigation = navigationController();
    if (navigation && navigation->viewControllers().size() < 2) {
        navigation->dismissViewControllerAnimated(true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true);
    }
}
