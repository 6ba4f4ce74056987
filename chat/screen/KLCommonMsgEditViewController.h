#pragma once
// The quick-reply editor "常用语": the server's phrases first (in server order, from the older
// client's hour-long cache), then the user's own (read off the main thread), then the add row.
// A phrase row hands its phrase to the delegate. "编辑" lets the own phrases be deleted (the
// server's turn grey and "取消" fades while editing); the add row opens the add screen while
// fewer than five own phrases are listed, else the limit toast. A saved phrase is listed and
// stored. Shown modally in a navigation controller; "取消" dismisses it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "chat/screen/KLCommonMsgAddViewController.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class KLQuickChatListEntity;
class UIButton;
class UILabel;

// A phrase row: the phrase in a label 15 in, 14.5 down, as wide as the screen less 30, and a
// hairline at the bottom.
class KLCommonMsgTableViewCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "quick_chat_cell";
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void configCellWithMsg(const std::string& message);
    // The phrase's height at the label's width, plus 29.
    static CGFloat cellHeightWithMsg(const std::string& message);

    const std::shared_ptr<UILabel>& msgLabel() const { return msgLabel_; }
    const std::string& message() const { return message_; }

private:
    std::shared_ptr<UILabel> msgLabel_;
    std::string message_;
    CGFloat labelWidth_ = 0;
};

class KLCommonMsgEditViewController;

class KLCommonMsgEditViewControllerDelegate {
public:
    virtual ~KLCommonMsgEditViewControllerDelegate() = default;
    virtual void didSelectQuickMsgInViewController(const std::string& phrase,
                                                   const std::shared_ptr<KLCommonMsgEditViewController>& editor) {
        (void)phrase, (void)editor;
    }
};

class KLCommonMsgEditViewController : public KLBaseController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public KLCommonMsgAddViewControllerDelegate {
public:
    static constexpr const char* kAddReuseIdentifier = "add_quick_chat_cell";
    static constexpr CGFloat kAddRowHeight = 50;

    void viewDidLoad() override;

    const std::vector<std::string>& quickChatArr() const { return quickChatArr_; }
    std::size_t systemChatMsgNum() const { return systemChatMsgNum_; }
    const UITableViewRef& tableView() const { return tableView_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& editButton() const { return editButton_; }
    std::shared_ptr<KLCommonMsgEditViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLCommonMsgEditViewControllerDelegate>& delegate) { delegate_ = delegate; }

    void getQuickChatList();
    void updateTableView(const std::shared_ptr<KLQuickChatListEntity>& list);
    void addQuickChat();
    std::string quickMsgAtIndexPath(const NSIndexPath& indexPath) const;
    void editeHandler();
    void backHandler();
    void animateSystemChatMsgsState(bool wasEditing);
    void reloadDefaultChatRows();
    void didSaveMsgMessage(const std::shared_ptr<KLCommonMsgAddViewController>& screen, const std::string& phrase) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& table, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<UITableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(const UITableViewRef& table,
                                                                                     const NSIndexPath& indexPath) override;
    bool implementsCommitEditingStyle() const override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& table, UITableViewCellEditingStyle style,
                                                      const NSIndexPath& indexPath) override;

private:
    std::size_t ownCount() const { return quickChatArr_.size() - systemChatMsgNum_; }
    bool isOwnRow(NSInteger row) const;

    std::vector<std::string> quickChatArr_;
    std::size_t systemChatMsgNum_ = 0;
    UITableViewRef tableView_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> editButton_;
    std::weak_ptr<KLCommonMsgEditViewControllerDelegate> delegate_;
};
