#pragma once
// The weekday chooser of order reminders (storyboard "KLNotificationSet", scene "KLRepeat"):
// seven rows from "每周一" to "每周日", row r standing for bit r + 1 of the weekday set; a tap
// toggles the day; going back (the arrow, the edge swipe, Escape) reports the set to the
// delegate.
// genaralStringOfWeekDays writes a set as the settings list shows it ("工作日" for 62, "每天"
// for 254, else the chosen days as "周一 周三").

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class KLRepeatViewController;

class RepeatDelegate {
public:
    virtual ~RepeatDelegate() = default;
    virtual void repeatValueChanged(const std::shared_ptr<KLRepeatViewController>& chooser) = 0;
};

inline constexpr const char* kKLNotificationSetStoryboard = "KLNotificationSet";

class KLRepeatViewController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static std::string genaralStringOfWeekDays(std::int64_t days);
    static const char* weekdayName(int row);

    std::int64_t repeatDays() const { return repeatDays_; }
    void setRepeatDays(std::int64_t days) { repeatDays_ = days; }
    int pushState() const { return pushState_; }
    void setPushState(int state) { pushState_ = state; }
    const std::shared_ptr<RepeatDelegate>& repeatDelegate() const { return repeatDelegate_; }
    void setRepeatDelegate(const std::shared_ptr<RepeatDelegate>& delegate) { repeatDelegate_ = delegate; }
    std::shared_ptr<UITableView> tableview() const { return tableview_.lock(); }

    void viewDidLoad() override;
    void loaddata();
    void back();
    // Leaving by any way back (the arrow, the edge swipe, Escape) reports the set.
    void willGoBack() override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                      const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    void tableViewDidHighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::int64_t repeatDays_ = 0;
    int pushState_ = 0;
    std::shared_ptr<RepeatDelegate> repeatDelegate_;
    std::weak_ptr<UITableView> tableview_;
};
