#pragma once
// The order push reminder settings of a driver (storyboard "KLNotificationSet", scene
// "NotificationSet"): followed-order reminders, same-way order reminders with their way and
// time preferences and weekdays, and the ringtone. The screen edits a copy of the settings and
// sends them all at once with "提交"; leaving with unsent edits asks first, and switching off
// a same-way reminder that was on asks before sending.
//
// Settings missing from the profile (all of them, or some) are taken from the defaults; the
// way preference shown comes from this device's last choice; nothing is sent without a cid.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/push/KLRepeatViewController.h"
#include "shell/push/KLSelectNotifyItemViewController.h"
#include "ui/KLAlertView.h"
#include "ui/KLTableViewCell.h"
#include "ui/screens/KLBaseController.h"

class UIButton;
class UILabel;
class UISwitch;

inline constexpr const char* kLocalMessagePushStateKey = "local_message_push_state";

// The text row of the settings list (prototype "KLNotificationNormalCell").
class KLNotificationNormalCell : public KLTableViewCell {
public:
    // Between the value's right end and the disclosure arrow.
    static constexpr CGFloat kValueGap = 10;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    std::shared_ptr<UILabel> leftLabel() const { return leftLabel_.lock(); }
    std::shared_ptr<UILabel> rightLabel() const { return rightLabel_.lock(); }

private:
    std::weak_ptr<UILabel> leftLabel_;
    std::weak_ptr<UILabel> rightLabel_;
};

class KLNotificationSetController : public KLBaseController,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public KLSelectNotifyItemDelegate,
                                    public RepeatDelegate,
                                    public KLAlertDelegate {
public:
    static constexpr const char* kSceneIdentifier = "NotificationSet";
    enum : long { kDiscardAlertTag = 1, kSwitchOffAlertTag = 2 };

    // The settings a user without profile settings starts from.
    static ValueDictionary defaultSettings();
    static std::string interestWayOrTimeStringFromInt(std::int64_t value, int type);

    const ValueDictionary& cachedData() const { return cachedData_; }
    bool isBtnOn() const { return isBtnOn_; }
    bool notictyBtnOn() const { return notictyBtnOn_; }
    std::shared_ptr<UITableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<UIButton> noticyBtn() const { return noticyBtn_.lock(); }
    // "提交" is enabled.
    bool hasEdits() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                      const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                            const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    void watchedBtnClick(const std::shared_ptr<UISwitch>& control);
    void orderNotifyclick(const std::shared_ptr<UISwitch>& control);
    void voiceNotifyclick(const std::shared_ptr<UISwitch>& control);

    void onBackSelectedItemWithType(int type, int index) override;
    void repeatValueChanged(const std::shared_ptr<KLRepeatViewController>& chooser) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    void back();
    void comit();
    void updateNotification();
    void InstructionsBtnClick(const std::shared_ptr<UIButton>& button);

private:
    std::int64_t setting(const char* key) const;
    void setSetting(const char* key, std::int64_t value);
    void enableCommit();
    void showAlert(long tag, const std::optional<std::string>& title, const std::string& content,
                   const std::optional<std::string>& confirm);
    void loadSettings();
    void buildScene();

    ValueDictionary cachedData_;
    bool isBtnOn_ = false;
    bool notictyBtnOn_ = false;
    std::weak_ptr<UITableView> tableView_;
    std::weak_ptr<UIButton> noticyBtn_;
    std::shared_ptr<UITableView> userUpdateTarget_;
};
