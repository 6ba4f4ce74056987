#pragma once
// The home and company of a commuting booking (initial screen of "AddressSetting"): the ride's
// start and end, named "家" and "公司" in the ride's direction (types 1 and 4 go from home, 2 and
// 5 from the company). Either end is picked in the location picker; "保存" is on only while the
// pair differs from the stored home and company and both ends are set. The save goes to
// "V3/User/updateUserInfo"; the server's once-a-day refusal (1612) is explained in a dialog
// that ends the screen. On success the booking form takes the pair (adressSetingDataBack:).

#include <cstdint>
#include <memory>
#include <string>

#include "map/KLLocateSearchController.h"
#include "platform/foundation/values/Value.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class adressSetingDelegate;
class KLMapPoint;
class NSLayoutConstraint;
class UIButton;
class UIImageView;
class UILabel;

class AdressSettingViewController : public KLBaseController, public LocateSearchDelegate, public KLAlertDelegate {
public:
    static constexpr const char* kStoryboardName = "AddressSetting";

    // The screen made from its layout, with the form's ride type and address information
    // ("start_adr", "start_long_adr", "start_la", "start_lon" and the same "end_" keys).
    static std::shared_ptr<AdressSettingViewController> initWithtargetRideTypeAndadressInfo(
        const std::shared_ptr<adressSetingDelegate>& target, std::int64_t rideType, const ValueDictionary& adressInfo);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setStartPoint();
    void setEndPoint();
    void saveAdress();
    void saveAdressInfo();
    void back();
    // The pair differs from the stored home and company (never for ride types other than 1, 2, 4, 5).
    bool hasModifiedAddress() const;

    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>& picker, const KLLocationRef& location) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    std::int64_t rideType() const { return rideType_; }
    const std::shared_ptr<adressSetingDelegate>& delegate() const { return delegate_; }
    const std::shared_ptr<UIButton>& rightBtn() const { return rightBtn_; }
    std::shared_ptr<UILabel> startLabel() const { return startLabel_.lock(); }
    std::shared_ptr<UILabel> endLabel() const { return endLabel_.lock(); }
    std::shared_ptr<UIImageView> startImage() const { return startImage_.lock(); }
    std::shared_ptr<UIImageView> endImage() const { return endImage_.lock(); }
    std::shared_ptr<UILabel> startHoldLabel() const { return startHoldLabel_.lock(); }
    std::shared_ptr<UILabel> endHoldLabel() const { return endHoldLabel_.lock(); }
    std::shared_ptr<UILabel> startAdressLabel() const { return startAdressLabel_.lock(); }
    std::shared_ptr<UILabel> endAdressLabel() const { return endAdressLabel_.lock(); }
    std::shared_ptr<UILabel> startLongAdressLabel() const { return startLongAdressLabel_.lock(); }
    std::shared_ptr<UILabel> endLongAdressLabel() const { return endLongAdressLabel_.lock(); }
    std::shared_ptr<UIView> adressBackView() const { return adressBackView_.lock(); }
    CGFloat addressBackViewHeight() const { return addressBackViewHeight_; }

    const std::string& start_longitude() const { return start_longitude_; }
    const std::string& start_latitude() const { return start_latitude_; }
    const std::string& start_address() const { return start_address_; }
    const std::string& start_long_address() const { return start_long_address_; }
    const std::string& end_longitude() const { return end_longitude_; }
    const std::string& end_latitude() const { return end_latitude_; }
    const std::string& end_address() const { return end_address_; }
    const std::string& end_long_address() const { return end_long_address_; }

private:
    void buildLayout();
    // Pushes the picker, opened at the start (0), the end (1) or nowhere (-1).
    void openPicker(int at);
    void applyPanelHeight();
    void showEnd(int type);
    void applySaveRule();
    void leave();

    int selectedType_ = 0;
    std::shared_ptr<UIButton> rightBtn_;
    std::weak_ptr<UIImageView> startImage_, endImage_;
    std::weak_ptr<UILabel> startLabel_, endLabel_;
    std::weak_ptr<UIView> adressBackView_;
    CGFloat addressBackViewHeight_ = 0;
    std::weak_ptr<UILabel> startHoldLabel_, startAdressLabel_, startLongAdressLabel_;
    std::weak_ptr<UILabel> endHoldLabel_, endAdressLabel_, endLongAdressLabel_;
    std::int64_t rideType_ = 0;
    std::string start_longitude_, start_latitude_, start_address_, start_long_address_;
    std::string end_longitude_, end_latitude_, end_address_, end_long_address_;
    std::shared_ptr<adressSetingDelegate> delegate_;
};
