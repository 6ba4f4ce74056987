#pragma once
// The quick-reply list: a plain white table of the server's phrases (the older client's hour-long
// cache), a hairline across its top, meant to sit below a chat input. A tapped phrase goes to the
// delegate; the user's own phrases are not listed here.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"

class KLQuickChatEntity;
class KLQuickChatListEntity;
class UIControl;

class KLCommonMsgViewDelegate {
public:
    virtual ~KLCommonMsgViewDelegate() = default;
    virtual void commonMsgViewSelected(const std::string& phrase) { (void)phrase; }
};

class KLCommonMsgView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "commonMsgCell";

    // A new list view (the argument is not used), already loading the phrases.
    static std::shared_ptr<KLCommonMsgView> initWithView(const UIViewRef& view);

    const std::vector<std::shared_ptr<KLQuickChatEntity>>& messageList() const { return messageList_; }
    const UITableViewRef& commonMsgTableView() const { return commonMsgTableView_; }
    std::shared_ptr<KLCommonMsgViewDelegate> commonMsgDelegate() const { return commonMsgDelegate_.lock(); }
    void setCommonMsgDelegate(const std::shared_ptr<KLCommonMsgViewDelegate>& delegate) { commonMsgDelegate_ = delegate; }

    void getQuickChatList();
    void updateTableView(const std::shared_ptr<KLQuickChatListEntity>& list);
    // As a tap on the row of the control's tag.
    void selectedAction(const std::shared_ptr<UIControl>& control);

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& table, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;

private:
    void layoutFromNib();

    std::vector<std::shared_ptr<KLQuickChatEntity>> messageList_;
    UITableViewRef commonMsgTableView_;
    std::weak_ptr<KLCommonMsgViewDelegate> commonMsgDelegate_;
};
