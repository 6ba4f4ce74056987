#pragma once
// The home and work addresses with the commute times ("address" of the storyboard "Account"):
// two address rows ("家庭住址", "工作地址"), each picked in the location picker, and two time
// rows ("上班时间", "下班时间") on an hour and five-minute wheel. It starts from the profile.
// "提交" (enabled once something was picked or set) saves the four through the current user
// ("/User/updateUserInfo" with the living_ and working_ keys and the times); on success it
// stores the driver side as the role ("role_type" 2), tells its delegate
// (addressAndTimeSetSuccess) and closes. With an address missing it says "地址没填全哦";
// without the times it closes unsaved. "取消" after a change asks "确定放弃此次编辑？".
// A certified driver whose home or work differs from the stored one confirms the save first.
// Presented modally in a navigation controller, or pushed.

#include <memory>
#include <optional>
#include <string>

#include "map/KLLocateSearchController.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "profile/pages/KLTimePicker.h"
#include "shell/links/KLLinks.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;

inline constexpr const char* kAddressSceneIdentifier = "address";

class KLAddressController : public KLBaseController,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public LocateSearchDelegate,
                            public KLAlertDelegate {
public:
    static constexpr CGFloat kAddressRowHeight = 90;
    static constexpr CGFloat kTimeRowHeight = 45;

    std::shared_ptr<KLAddressControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLAddressControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void save();
    void back();
    // 0 home, 1 work.
    void pickAddress(int type);
    // 0 on-work, 1 off-work.
    void pickTime(int which);
    void KLpickerViewSureBtnClick();
    void KLpickerViewCancelBtnClick();

    const std::string& homeAddress() const { return homeAddress_; }
    const std::string& workAddress() const { return workAddress_; }
    const std::string& onworkTime() const { return onworkTime_; }
    const std::string& offworkTime() const { return offworkTime_; }
    const std::shared_ptr<KLBarButtonItem>& saveItem() const { return saveItem_; }
    const UITableViewRef& tableView() const { return tableView_; }
    const KLTimePickerRef& timePicker() const { return timePicker_; }
    // The hidden field of a time (0 on-work, 1 off-work) once it was used.
    const UITextFieldRef& timeFieldIfMade(int which) const { return timeFields_[which]; }

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>& picker, const KLLocationRef& location) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

private:
    // Saves when all four are there, closes unsaved without the times, else says what is missing.
    void saveNow();
    bool asksBeforeSaving() const;
    void leave();
    void changed();
    UITextFieldRef timeField(int which);
    // The address of the type picked here, else the profile's point.
    std::optional<ValueDictionary> pointOf(int type) const;

    std::weak_ptr<KLAddressControllerDelegate> delegate_;
    ValueDictionary profileDic_;
    std::optional<ValueDictionary> livingAddress_;
    std::optional<ValueDictionary> workingAddress_;
    std::string homeAddress_, workAddress_, longHomeAddress_, longWorkAddress_;
    std::string onworkTime_, offworkTime_;
    int searchType_ = 0;
    UITableViewRef tableView_;
    KLTimePickerRef timePicker_;
    UITextFieldRef timeFields_[2];
    std::shared_ptr<KLBarButtonItem> saveItem_;
};
using KLAddressControllerRef = std::shared_ptr<KLAddressController>;
