#pragma once
// The cancellation of a taken ("replied") or paid order, with a reason ("选择取消理由"): the
// server's reasons for the order's state (stored for a day), one chosen, "提交", a confirmation,
// then the cancellation by the path of the order's type. A cancelled paid order leads to the
// success page with only the first screen under it; any other order back to the first screen.
//
// Ride ids go to the server as 64-bit decimal text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class CancelReasonEntity;
class KLCancelInputView;
class RideEntity;
class UIButton;
class UIImageView;

class KLCancelTripViewController : public KLBaseController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public KLAlertDelegate {
public:
    static constexpr const char* kCellIdentifier = "cancelIdentify";
    // The reasons table is as high as the content view less this.
    static constexpr CGFloat kTableBottomMargin = 64;
    static constexpr const char* kReasonListPath = "V3/BookingPassenger/getCancelReasonList";
    static constexpr const char* kCancelPath = "V3/BookingPassenger/cancelBookingRideOrder";
    static constexpr const char* kCancelInterCityPath = "V3/BookingPassenger/cancelBookingInterCityRideOrder";
    static constexpr std::int32_t kReasonCacheSeconds = 86400;
    static constexpr const char* kRefusalNotice = "当日拒绝车主超过3次后，就不能下单了哦，请谨慎操作。";
    // The row after the server's reasons, with a free text of at least 10 characters. The list
    // counts only the server's reasons, so the row is never shown.
    static constexpr const char* kOtherReason = "其他";
    static constexpr NSUInteger kOtherReasonMinLength = 10;

    void initWithRideInfo(const std::shared_ptr<RideEntity>& ride);

    const std::shared_ptr<RideEntity>& ride() const { return ride_; }
    // 1 for a paid order, else 0.
    unsigned cancelType() const { return cancelType_; }
    const std::vector<std::shared_ptr<CancelReasonEntity>>& reasons() const { return reasons_; }
    long selectRow() const { return selectRow_; }
    const std::string& reason() const { return reason_; }
    std::shared_ptr<UITableView> tableView() const { return table_.lock(); }
    std::shared_ptr<UIButton> submitButton() const { return submit_.lock(); }
    // The box of the "其他" row, once that row was chosen.
    const std::shared_ptr<KLCancelInputView>& inputBox() const { return inputBox_; }

    void viewDidLoad() override;

    void back();
    void complete();
    void loadReasonListRequest();
    void loadSubmitCancelReasonRequest();
    void navigateToSuccess();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::string rideIdText() const;
    bool otherChosen() const { return selectRow_ == static_cast<long>(reasons_.size()); }

    std::shared_ptr<RideEntity> ride_;
    unsigned cancelType_ = 0;
    std::vector<std::shared_ptr<CancelReasonEntity>> reasons_;
    long selectRow_ = -1;
    std::string reason_;
    bool cancelled_ = false;
    std::weak_ptr<UITableView> table_;
    std::weak_ptr<UIButton> submit_;
    std::weak_ptr<UIImageView> tickedIcon_;
    std::shared_ptr<KLCancelInputView> inputBox_;
};
