#pragma once
// The driver's form for subscribing to a line ("发布路线"): a departure time, a start and an end,
// for a same-city line or an intercity line. The server answers with the new line's id, which
// goes to the delegate. A same-city form starts at the current location; an intercity form
// with the ends of the user's last successful intercity subscription, kept per user under
// "driverIntercityInfos_" + cid (only while logged in, so the next account never sees them).
// Under the form an operator's banner for driver searches may show ("driver_search",
// "driver_intercity_search"); without an image, or when it fails to load, it takes no space.
//
// Missing choices open their chooser instead of posting, in the order time, start, end. A
// point's keys that are missing (coordinates, long address, map city) are left out of the
// request. A departure that passed while the form stayed open is sent as chosen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "booking/KLDatePicker.h"
#include "map/KLDetailAdressController.h"
#include "map/KLLocateSearchController.h"
#include "ui/screens/KLBaseController.h"

class MapPointEntity;
class SysAdEventEntity;
class UIButton;
class UIImageView;

class OrderSearchSettingDelegate {
public:
    virtual ~OrderSearchSettingDelegate() = default;
    // The new line's id in decimal.
    virtual void subscribe(const std::string& lineId) = 0;
};

class KLOrderSearchSettingController : public KLBaseController,
                                       public LocateSearchDelegate,
                                       public KLDetailAdressControllerDelegate,
                                       public KLDatePickerDelegate {
public:
    static constexpr const char* kIntercityInfosKeyPrefix = "driverIntercityInfos_";

    bool isInterCityOrder() const { return isInterCityOrder_; }
    void setIsInterCityOrder(bool intercity) { isInterCityOrder_ = intercity; }
    std::shared_ptr<OrderSearchSettingDelegate> settingDelegate() const { return settingDelegate_.lock(); }
    void setSettingDelegate(const std::shared_ptr<OrderSearchSettingDelegate>& delegate) { settingDelegate_ = delegate; }

    const std::shared_ptr<MapPointEntity>& startMapPoint() const { return startMapPoint_; }
    const std::shared_ptr<MapPointEntity>& endMapPoint() const { return endMapPoint_; }
    // "yyyyMMddHHmmss", or nullopt until chosen.
    const std::optional<std::string>& startTime() const { return startTime_; }
    void setStartTime(std::optional<std::string> time);
    long selectedType() const { return selectedType_; }
    const std::shared_ptr<SysAdEventEntity>& sysAdEventEntity() const { return sysAdEventEntity_; }

    // The defaults key of the logged-in user's last intercity ends, or nullopt logged out.
    static std::optional<std::string> intercityInfosKey();

    void viewDidLoad() override;
    void initView();
    void initData();
    void updateAddressButton();
    void clickTimeBtn();
    // Opens the departure sheet: the chosen time while it lies ahead, else the model's default.
    void startSetTime();
    void clickAddrBtn(const std::shared_ptr<UIButton>& sender);
    void clickSwitchBtn();
    void swapStartAndEndAddress();
    void clickSearchBtn();
    bool checkInfo();
    void selectAddressWithPointTypeIsInterCityRide(long type, bool intercity);
    void addressSearchDidFinished(const std::shared_ptr<KLLocation>& location);
    void searchIntercityOrder();
    void saveDriverIntercityInfos();
    void gotoCityRideListOrderFromType(std::int64_t lineId, std::int64_t fromType);
    void requestAdData();
    void setHideAdView(bool hide);
    // The banner's "url" opens in the in-app web page, for http and https only.
    void clickAdLinkBtn();

    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>& picker, const KLLocationRef& location) override;
    void detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page, const KLLocationRef& location) override;
    void KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) override;
    const KLDatePickerRef& datePicker() const { return datePicker_; }
    const UITextFieldRef& hideDatePickerTF() const { return hideDatePickerTF_; }

    const std::shared_ptr<UIButton>& timeBtn() const { return timeBtn_; }
    const UIViewRef& timeView() const { return timeView_; }
    const UIViewRef& addrsView() const { return addrsView_; }
    const std::shared_ptr<UIButton>& startBtn() const { return startBtn_; }
    const std::shared_ptr<UIButton>& endBtn() const { return endBtn_; }
    const std::shared_ptr<UIButton>& switchBtn() const { return switchBtn_; }
    const std::shared_ptr<UIButton>& searchBtn() const { return searchBtn_; }
    const UIViewRef& adView() const { return adView_; }
    CGFloat adViewHeightCons() const { return adViewHeightCons_; }
    const std::shared_ptr<UIImageView>& adImageView() const { return adImageView_; }
    const std::shared_ptr<UIButton>& adLinkBtn() const { return adLinkBtn_; }

private:
    void buildScene();
    void layoutAdView();

    bool isInterCityOrder_ = false;
    std::weak_ptr<OrderSearchSettingDelegate> settingDelegate_;
    std::shared_ptr<MapPointEntity> startMapPoint_;
    std::shared_ptr<MapPointEntity> endMapPoint_;
    std::optional<std::string> startTime_;
    long selectedType_ = 0;
    std::shared_ptr<SysAdEventEntity> sysAdEventEntity_;
    std::shared_ptr<UIButton> timeBtn_, startBtn_, endBtn_, switchBtn_, searchBtn_, adLinkBtn_;
    UIViewRef timeView_, addrsView_, adView_;
    std::shared_ptr<UIImageView> adImageView_;
    CGFloat adViewHeightCons_ = 0;
    KLDatePickerRef datePicker_;
    UITextFieldRef hideDatePickerTF_;
};
