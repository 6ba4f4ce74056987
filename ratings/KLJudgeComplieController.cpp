/*
 * Lets a user appeal a review and shows how an existing appeal stands. The optional record
 * complie_ decides between the two: refresh() shows the state view when it is set and the form
 * when it is empty. A tap on a row stores selectedRow_, submit() turns that row into a reason and
 * sends it, and an accepted reply fills complie_ and calls refresh() again, which swaps the form
 * for the state. While the form is up, keyboard notifications move the content view, and shift_
 * remembers by how much.
 */
#include "ratings/KLJudgeComplieController.h"

#include <cmath>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLCheckableCell.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLJudgeComplieController) {
    cls.property("complie", &Self::complieValue, &Self::setComplieValue);
    cls.property("rideId", &Self::rideId);
    cls.property("judgeId", &Self::judgeId);
    cls.property("complieDelegate", &Self::complieDelegate);
}

namespace {

constexpr const char* kComplieCellIdentifier = "Options";

// Runs during static initialisation, so the storyboard is registered before a screen asks for it
// by name. The bool just gives the registration an initialiser to run in.
[[maybe_unused]] const bool kJudgeComplieStoryboardRegistered = [] {
    platform::registerStoryboard("JudgeComplie")
        .scene("KLJudgeComplieController", [] { return alloc<KLJudgeComplieController>(); })
        .initialScene("KLJudgeComplieController");
    return true;
}();

// Takes the status as a number or as text, because the record built in submit() holds the string
// "1" while one passed in may hold a number. 3 and "3" both give 3; a missing field, another type
// or text without a leading number gives 0, which stateOf() answers with its last case.
long appealStatus(const Json& record) {
    auto it = record.is_object() ? record.find("status") : record.end();
    if (!record.is_object() || it == record.end()) return 0;
    if (it->is_number()) return static_cast<long>(it->get<double>());
    if (it->is_string()) return std::atol(it->get<std::string>().c_str());
    return 0;
}

}  // namespace

// The index here is the table row, and the text itself is what submit() sends. The own reason must
// stay last: row selection and submit() both find it as size() - 1, here 4. buildForm() sizes the
// table for five rows, so a new entry needs a change there too.
const std::vector<std::string>& KLJudgeComplieController::reasons() {
    static const std::vector<std::string> rows = {"评价内容与事实情况不符合", "评价星级与事实情况不符合", "评价内容有不文明用语",
                                                  "评价内容暴露了我的个人隐私", "其他原因"};
    return rows;
}

std::pair<std::string, std::string> KLJudgeComplieController::stateOf(long status) {
    if (status == 1) return {"icon_appeal_waiting_orange", "我们已经收到您的申诉，请耐心等待"};
    if (status == 2) return {"icon_appeal_waiting_orange", "您提交的评价申诉审核通过"};
    return {"icon_appeal_waiting_grey", "评价申诉未通过审核，请您理解"};
}

// A value that isn't a JSON object clears the record. This just stores it: viewDidLoad() picks up
// a record set earlier, while one set later needs a refresh() to show.
void KLJudgeComplieController::setComplieValue(const Value& value) {
    if (value.isNothing() || value.isNull()) {
        complie_.reset();
        return;
    }
    const Json json = value.toJson();
    if (json.is_object()) complie_ = json;
    else complie_.reset();
}

void KLJudgeComplieController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseController::goBack));
    setTitle("评价申诉");
    // Must come before refresh(), which writes to these labels and, through buildForm(), places
    // the table by the frame of messagelabel.
    buildStateViews();
    refresh();
}

void KLJudgeComplieController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // The flag pairs this removal with the addObserver in buildForm(). With an appeal present from
    // the start no form was built, so there is nothing to remove.
    if (!observingKeyboard_) return;
    observingKeyboard_ = false;
    NSNotificationCenter::defaultCenter()->removeObserver(this, UIKeyboardWillChangeFrameNotification, nullptr);
}

void KLJudgeComplieController::buildStateViews() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    messagelabel = alloc<UILabel>();
    messagelabel->initWithFrame(CGRectMake(15, 15, width - 30, 0));
    messagelabel->setNumberOfLines(0);
    messagelabel->setFont(UIFont::systemFontOfSize(13));
    messagelabel->setTextColor(KLPalette::textSecondary());
    messagelabel->setText("如果您认为这条评价不符合事实，请选择申诉原因，我们核实后会给您答复");
    // As high as its lines at this width: the reasons start below it.
    const CGFloat textHeight = std::ceil(messagelabel->sizeThatFits(CGSizeMake(width - 30, 1e6)).height);
    messagelabel->setFrame(CGRectMake(15, 15, width - 30, textHeight));
    content->addSubview(messagelabel);
    appealImage = alloc<UIImageView>();
    appealImage->initWithFrame(CGRectMake((width - 60) / 2, 60, 60, 60));
    content->addSubview(appealImage);
    desLabel = alloc<UILabel>();
    desLabel->initWithFrame(CGRectMake(15, 135, width - 30, 22));
    desLabel->setTextAlignment(NSTextAlignmentCenter);
    desLabel->setFont(UIFont::systemFontOfSize(16));
    desLabel->setTextColor(KLPalette::textMain());
    content->addSubview(desLabel);
    conentLabel = alloc<UILabel>();
    conentLabel->initWithFrame(CGRectMake(30, 167, width - 60, 60));
    conentLabel->setNumberOfLines(0);
    conentLabel->setTextAlignment(NSTextAlignmentCenter);
    conentLabel->setFont(UIFont::systemFontOfSize(14));
    conentLabel->setTextColor(KLPalette::textSecondary());
    content->addSubview(conentLabel);
}

// The table and the box are tested for null because a screen opened with an existing appeal has
// not built them. After an accepted submit() they do exist and have to be hidden.
void KLJudgeComplieController::refresh() {
    if (complie_) {
        if (optionsTable_) optionsTable_->setHidden(true);
        if (inputView_) inputView_->setHidden(true);
        messagelabel->setHidden(true);
        const auto [icon, text] = stateOf(appealStatus(*complie_));
        appealImage->setHidden(false);
        appealImage->setImage(UIImage::imageNamed(icon));
        desLabel->setHidden(false);
        desLabel->setText(text);
        auto reason = complie_->find("reason");
        conentLabel->setHidden(false);
        conentLabel->setText("\"" + (reason != complie_->end() && reason->is_string() ? reason->get<std::string>() : std::string()) + "\"");
        contentView()->setBackgroundColor(UIColor::whiteColor());
        setRightItem(nullptr);
        return;
    }
    buildForm();
    appealImage->setHidden(true);
    desLabel->setHidden(true);
    conentLabel->setHidden(true);
}

void KLJudgeComplieController::buildForm() {
    // The table also marks that the form exists, so a repeated refresh() adds no second set of
    // views.
    if (optionsTable_) return;
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    const CGFloat width = content->bounds().size.width;
    optionsTable_ = alloc<UITableView>();
    // Five rows of 45 points make 225. If the text above is 32 points high, messagelabel ends at
    // 47, the table runs from 62 to 287 and the box from 297 to 397.
    optionsTable_->initWithFrameStyle(CGRectMake(0, CGRectGetMaxY(messagelabel->frame()) + 15, width, 5 * kRowHeight), UITableViewStylePlain);
    optionsTable_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    optionsTable_->setBounces(false);
    optionsTable_->setAllowsMultipleSelection(false);
    optionsTable_->registerNibForCellReuseIdentifier(KLCheckableCell::kNibName, kComplieCellIdentifier);
    optionsTable_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self()));
    optionsTable_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self()));
    content->addSubview(optionsTable_);
    inputView_ = alloc<KLTextInputView>();
    inputView_->initWithFrame(CGRectMake(0, CGRectGetMaxY(optionsTable_->frame()) + 10, width, 100));
    inputView_->setMaxTextNumber(static_cast<std::int64_t>(kReasonMaxLength));
    inputView_->setPlaceHolder("请输入");
    inputView_->setBackgroundColor(UIColor::whiteColor());
    inputView_->layer()->setCornerRadius(0);
    inputView_->setHidden(true);
    content->addSubview(inputView_);
    if (!observingKeyboard_) {
        observingKeyboard_ = true;
        NSNotificationCenter::defaultCenter()->addObserver(
            self(), SEL("keyboardWillChangeFrame:", &KLJudgeComplieController::keyboardWillChangeFrame),
            UIKeyboardWillChangeFrameNotification, nullptr);
    }
    ZBNavigationController::setNavigationBarRightItemWithTitle("提交", self<UIViewController>(),
                                                              SEL("submit", &KLJudgeComplieController::submit));
}

NSInteger KLJudgeComplieController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(reasons().size());
}

UITableViewCellRef KLJudgeComplieController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                           const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kComplieCellIdentifier, indexPath);
    auto checkable = std::dynamic_pointer_cast<KLCheckableCell>(cell);
    if (checkable && checkable->titleLabel()) checkable->titleLabel()->setText(reasons()[static_cast<std::size_t>(indexPath.row())]);
    if (cell) cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    return cell;
}

std::optional<CGFloat> KLJudgeComplieController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

void KLJudgeComplieController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    // Stored for submit(). Leaving the last row hides the box but keeps its text, which is there
    // again when the row is chosen once more and still counts for the length check.
    selectedRow_ = indexPath.row();
    if (!inputView_) return;
    const bool own = indexPath.row() == static_cast<NSInteger>(reasons().size()) - 1;
    inputView_->setHidden(!own);
    if (!own) inputView_->resignFirstResponder();
}

void KLJudgeComplieController::submit() {
    if (inputView_) inputView_->resignFirstResponder();
    const std::string own = inputView_ ? inputView_->text() : std::string();
    // Checked ahead of the row, so 201 characters left in a hidden box stop a fixed reason too,
    // while 200 pass. size() would not do here: it counts UTF-8 bytes, three for a common Chinese
    // character.
    if (NSString::length(own) > kReasonMaxLength) {
        KLNotifyView::showMessage(kTooLongText);
        return;
    }
    if (!selectedRow_) return;
    const bool isOwn = *selectedRow_ == static_cast<NSInteger>(reasons().size()) - 1;
    const std::string reason = isOwn ? own : reasons()[static_cast<std::size_t>(*selectedRow_)];
    if (reason.empty()) return;
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("review_id", judgeId);
    params.set("ride_id", rideId);
    params.set("reason", reason);
    // The weak pointer lets the screen go while the request runs; a reply that comes after that is
    // dropped. params is copied into the handler, so the record holds what was sent even if the
    // row or text has changed since.
    std::weak_ptr<KLJudgeComplieController> weak = weakSelf<KLJudgeComplieController>();
    KLPhpClient::request("/User/reviewComplaint", params, [weak, params](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        if (reply && KLPhpClient::replyHasCode(*reply, 0)) {
            // The appeal is built from the sent fields, not read from the reply. refresh() finds
            // "reason" among them, and appealStatus() turns "1" into 1, the waiting state.
            Json record = Json::object();
            for (const auto& [key, value] : params) record[key] = value.toJson();
            record["status"] = "1";
            me->complie_ = record;
            // Told after complie_ is set, so a delegate that reads complie() sees the new record.
            // If the delegate is gone, the screen still switches to the state view.
            if (auto delegate = std::dynamic_pointer_cast<JudgeComplieDelegate>(me->complieDelegate.lock())) {
                delegate->complieDidFinished(me, record);
            }
            me->refresh();
            return;
        }
        // A message in the reply wins over the error's own text; with neither it stays empty.
        // complie_ is left alone, so the form remains for another try.
        std::string message;
        if (reply && reply->is_object() && reply->contains("message") && (*reply)["message"].is_string()) message = (*reply)["message"].get<std::string>();
        else if (error) message = error->localizedDescription();
        KLNotifyView::showMessage(message);
    });
}

void KLJudgeComplieController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesBegan(touches, event);
    if (!inputView_ || !inputView_->isFirstResponder()) return;
    for (const auto& touch : touches) {
        // The touch is converted to the box's own coordinates, hence bounds and not frame. One
        // touch inside is enough to keep the editing going.
        if (touch && CGRectContainsPoint(inputView_->bounds(), touch->locationInView(inputView_))) return;
    }
    inputView_->resignFirstResponder();
}

// Lifts the content view by what the keyboard covers of the box and adds that to shift_, the total
// lift. With the box's bottom at 475 and the keyboard's top at 409, the view rises 66. If the
// keyboard then grows to 369, the box ends at 409, the overlap is 40 and shift_ becomes 106. Once
// the keyboard is off screen, the view comes down by 106 and shift_ is 0 again.
void KLJudgeComplieController::keyboardWillChangeFrame(std::shared_ptr<NSNotification> notification) {
    if (!notification || !inputView_) return;
    auto endValue = notification->userInfo()[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    if (!endValue) return;
    const CGRect end = endValue->CGRectValue();
    auto content = contentView();
    const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
    CGRect frame = content->frame();
    if (end.origin.y >= screenHeight) {
        frame.origin.y += shift_;
        shift_ = 0;
        UIView::animateWithDuration(0.25, [content, frame] { content->setFrame(frame); });
        return;
    }
    // Measured where the box stands now, with earlier lifts included, so the overlap is just what
    // is still missing. A null view means window coordinates, which match the keyboard's screen
    // coordinates when the window starts at the screen's top.
    const CGRect box = inputView_->convertRectToView(inputView_->bounds(), nullptr);
    const CGFloat overlap = CGRectGetMaxY(box) - end.origin.y;
    if (overlap <= 0) return;
    shift_ += overlap;
    frame.origin.y -= overlap;
    UIView::animateWithDuration(0.25, [content, frame] { content->setFrame(frame); });
}
