#pragma once
// The driver's order hall ("订单列表"): three order lists as pages under a segment bar in the
// navigation bar: "上班" (list type 1), "下班" (2) and "附近" (3).
//
// The commute pages carry the commute header (home and work from the profile): its edit button
// presents the address screen; its publish button lets a certified driver publish the day's
// commute route in one step (a departure sheet, then "/Route/addRoute" with route type 3, home
// to work on "上班", work to home on "下班"); an uncertified driver gets the certification
// prompt, and nobody logged in the login screen (nothing is published). Without home and work
// in the profile, choosing a commute page or starting to drag the pages opens the address
// screen and brings the hall back to "附近".
//
// The nearby page carries a tip leading to the same-city route form and, at the bottom, a
// menu rising in as the page comes in: a sort list, a filter list (their choices merged into
// the nearby list's requests as "order_by" / "filter_by") and the map of nearby orders.
//
// The router sets "selectedIndex" (0-2, anything else the first page) and "type" (1-3 picks
// page type - 1; other values are ignored).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "booking/KLDatePicker.h"
#include "matching/KLOrderSortController.h"
#include "ui/KLAlertView.h"
#include "ui/overlays/KLOptionMenu.h"
#include "ui/screens/KLSegementController.h"

class KLOrderListController;
class UITextField;

class KLBookOrderWraperController : public KLSegementController,
                                    public KLDatePickerDelegate,
                                    public KLAlertDelegate,
                                    public OptionMenuDelegate,
                                    public KLOrderSortControllerDelegate {
public:
    static constexpr CGFloat kMenuHeight = 50;
    // Between a sort or filter title and its triangle.
    static constexpr CGFloat kMenuTriangleGap = 4;
    static constexpr long kNearbyPage = 2;
    static constexpr long kNotCertifiedAlertTag = 1;

    struct Page {
        std::int64_t listType;
        const char* title;
    };
    static const std::vector<Page>& pages();

    // A row of the sort (tag 1) or filter (tag 2) list.
    struct MenuOption {
        std::int32_t tag;
        const char* title;
        std::int64_t value;
        const char* key;
        const char* requestValue;
    };
    static const std::vector<MenuOption>& menuOptions();
    // The request value of a sort choice ("tip_desc" for a value not listed) and of a filter
    // choice ("all" for a value not listed).
    static std::string orderByValue(std::int64_t value);
    static std::string filterByValue(std::int64_t value);

    // Makes the three lists.
    void init() override;

    // The selected page + 1; 1-3 select page value - 1, other values are ignored.
    long type() const { return selectedIndex() + 1; }
    void setType(long type);
    // The router's page: 0-2, else the first.
    void setHallIndex(long index);

    std::shared_ptr<KLOrderListController> listAt(long page) const;
    const std::shared_ptr<KLOptionMenu>& nearbyMenu() const { return nearbyMenu_; }
    const KLOptionMenuItemRef& distance() const { return distance_; }
    const KLOptionMenuItemRef& filter() const { return filter_; }
    const KLOptionMenuItemRef& mapItem() const { return mapItem_; }
    const std::shared_ptr<UITextField>& hiddenTextField() const { return hiddenTextField_; }
    const std::shared_ptr<KLDatePicker>& datePicker() const { return datePicker_; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

    void setAutoLayouts() override;
    void segementChanged(const std::shared_ptr<KLSegementControl>& control) override;
    void scrollViewChanged(double index) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    UIViewRef makePageHeader(long page) override;
    // The nearby page keeps room for its menu.
    CGFloat pageBottomInset(long page) const override;

    void pushAddressSettingViewController();
    void showDatePickerViewByType(std::int64_t rideType);
    void showGoDriverValidateAlert();
    void publishRouteWithStartTime(const std::string& startTime);
    void goValidate();
    void goMapView();
    void clickBackBtn();

    void KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    std::optional<bool> optionMenuShouldSelect(const std::shared_ptr<KLOptionMenu>& menu, const KLOptionMenuItemRef& item) override;
    void didSelectWithTagType(std::int32_t tag, std::int32_t type) override;

private:
    void buildNearbyMenu();
    void showNearbyPage();
    void editCommuteAddresses();
    void publishCommuteRoute();

    std::shared_ptr<KLOptionMenu> nearbyMenu_;
    KLOptionMenuItemRef distance_, filter_, mapItem_;
    std::shared_ptr<UITextField> hiddenTextField_;
    std::shared_ptr<KLDatePicker> datePicker_;
};
