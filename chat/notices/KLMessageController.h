#pragma once
// The messages tab (the initial controller of the storyboard "SystemMessage", the fourth root
// tab): one list of three sections, a row for friends, the broadcast, activity and notice
// rows, then the recent private chats, newest first. The numbers are the badge model's and
// the recent-chat rows'; this screen only reads them, again at every "update" of the badge
// model and every "recent_chat_did_save". A swipe deletes a chat with its stored messages.
// While nobody is logged in the list has no rows and the log-in prompt covers it (follows
// "AUTH_STATE_CHANGED").
//
// A chat row without a name the user's own records gave (a link's chat whose details never came)
// is listed under the user's phone, else the user's id, and each time the tab shows it asks for
// the details again (the friend store, else "V3/User/getUserSimpleInfo"), once per showing,
// never while a request for them is out, and after a failure only once its pause has passed
// (ChatPartnerLookup.h).

#include <array>
#include <memory>
#include <set>
#include <string>

#include "platform/uikit/table/UITableView.h"
#include "ui/KLTableViewCell.h"
#include "ui/screens/KLBaseController.h"

class KLLoginView;
class KLRecentChat;
class NSNotification;
class RLMResults;
class UIImageView;
class UILabel;

// A count row: icon, title and the count (round, hidden at 0).
class KLMessageCell : public KLTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KLMessageCell";
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    const std::shared_ptr<UIImageView>& icon() const { return icon_; }
    const std::shared_ptr<UILabel>& titleLab() const { return titleLab_; }
    const std::shared_ptr<UILabel>& MsgCount() const { return msgCount_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> icon_;
    std::shared_ptr<UILabel> titleLab_;
    std::shared_ptr<UILabel> msgCount_;
};

// A recent chat: avatar, name, time, the text to read and the unread count.
class KLFriendChatCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "__chat_cell";
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void configWithChat(const std::shared_ptr<KLRecentChat>& chat);
    const std::shared_ptr<UIImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<UILabel>& nickNameLabel() const { return nickNameLabel_; }
    const std::shared_ptr<UILabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<UILabel>& messageCountLabel() const { return messageCountLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> avatarImageView_;
    std::shared_ptr<UILabel> nickNameLabel_;
    std::shared_ptr<UILabel> dateLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::shared_ptr<UILabel> messageCountLabel_;
};

class KLMessageController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kStoryboardName = "SystemMessage";
    static constexpr CGFloat kRowHeight = 70;

    ~KLMessageController() override;
    // Made from the storyboard: sets the tab's item.
    void awakeFromNib() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const UITableViewRef& tableView() const { return tableView_; }
    const std::array<long, 3>& messageCountAry() const { return messageCountAry_; }
    const std::shared_ptr<RLMResults>& recentChats() const { return recentChats_; }
    // The prompt while logged out, else nullptr.
    const std::shared_ptr<KLLoginView>& loginView() const { return loginView_; }

    void newMessage();
    void updateRecentChat(std::shared_ptr<NSNotification> notification);
    void authDidChanged(std::shared_ptr<NSNotification> notification);
    void showLoginViewIfNeeded();
    void startChatting(const std::shared_ptr<KLRecentChat>& chat);

    // The text of a count: the number below 100, else "···".
    static std::string countText(long count);
    // The name a chat row shows: the user's name, else the phone, else the user's id.
    static std::string rowName(const KLRecentChat& chat);

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& table) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& table, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& table, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& table, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<UITableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(const UITableViewRef& table,
                                                                                     const NSIndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const UITableViewRef& table,
                                                                                          const NSIndexPath& indexPath) override;
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& table, UITableViewCellEditingStyle style,
                                                      const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<KLRecentChat> chatAt(NSInteger row) const;
    void askMissingDetails();

    UITableViewRef tableView_;
    std::array<long, 3> messageCountAry_{0, 0, 0};
    std::shared_ptr<RLMResults> recentChats_;
    std::shared_ptr<KLLoginView> loginView_;
    std::set<std::string> askedDetails_;  // users asked for during this showing
};
