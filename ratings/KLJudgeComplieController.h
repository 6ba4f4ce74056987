#pragma once
// "评价申诉" (storyboard "JudgeComplie"): appeal a received review once, for one of four fixed
// reasons or "其他原因" with an own text of up to 200 characters (the length is checked
// whatever row is chosen). After an accepted appeal, or for a review that has one, only the
// appeal's state shows: status 1 "我们已经收到您的申诉，请耐心等待", 2 "您提交的评价申诉审核通过",
// anything else "评价申诉未通过审核，请您理解", with the reason in straight double quotes.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/uikit/table/UITableView.h"
#include "ratings/KLAllJudgementsViewController.h"
#include "ui/screens/KLBaseController.h"

class KLTextInputView;
class NSNotification;
class UIImageView;
class UILabel;

class KLJudgeComplieController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr std::size_t kReasonMaxLength = 200;
    static constexpr CGFloat kRowHeight = 45;
    static constexpr const char* kTooLongText = "你输入的内容过长，不能超过200个字符哦";

    // The fixed reasons and "其他原因", in row order.
    static const std::vector<std::string>& reasons();
    // Icon and state text of an appeal status.
    static std::pair<std::string, std::string> stateOf(long status);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void refresh();
    void submit();
    void keyboardWillChangeFrame(std::shared_ptr<NSNotification> notification);
    // A touch outside the text box while it is edited ends the editing.
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    // The existing appeal ("status", "reason"), or none.
    const std::optional<Json>& complie() const { return complie_; }
    void setComplie(const std::optional<Json>& value) { complie_ = value; }
    Value complieValue() const { return complie_ ? Value::fromJson(*complie_) : Value(); }
    void setComplieValue(const Value& value);
    std::string rideId;
    std::string judgeId;
    std::weak_ptr<NSObject> complieDelegate;

    std::shared_ptr<UILabel> messagelabel;
    std::shared_ptr<UIImageView> appealImage;
    std::shared_ptr<UILabel> desLabel;
    std::shared_ptr<UILabel> conentLabel;
    const UITableViewRef& optionsTable() const { return optionsTable_; }
    const std::shared_ptr<KLTextInputView>& reasonInputView() const { return inputView_; }
    CGFloat keyboardShift() const { return shift_; }

private:
    void buildForm();
    void buildStateViews();

    std::optional<Json> complie_;
    UITableViewRef optionsTable_;
    std::shared_ptr<KLTextInputView> inputView_;
    std::optional<NSInteger> selectedRow_;
    bool observingKeyboard_ = false;
    CGFloat shift_ = 0;
};
