#pragma once
// "隐私设置": two switches sent to the server at once. "接收陌生人给我发送临时会话消息" follows the
// profile's "n_friend_msg_enable" (on at 1, default 1) through "/User/enableStrangersMsg";
// "抢单前可以通过手机号码联系到我" follows "phone_hidden" (on at 0, default 0) through
// "/User/setPrivicySetting". An accepted change says "设置成功" and is kept in the current
// user's stored record; a refused or failed one flips the switch back and says
// "设置失败，请重新设置". Created plainly and pushed.

#include <memory>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseTableController.h"

class UISwitch;

class KLPrivacySettingController : public KLBaseTableController {
public:
    static constexpr const char* kStrangersKey = "tmpChatAllowRecevingMsg";
    static constexpr const char* kPhoneKey = "enableContactMeByPhoneNumBeforeAcceptMyOrder";

    void viewDidLoad() override;
    void goBack() override;

    const ValueDictionary& dataSource() const { return dataSource_; }

    void switchTmpChatAllowRecevingMsg(std::shared_ptr<NSObject> sender);
    void switchHiddenMyPhoneNum(std::shared_ptr<NSObject> sender);

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;

private:
    // Sends one change; on success stores `value` under the screen's key and the profile key.
    void send(const std::shared_ptr<UISwitch>& control, const char* path, ValueDictionary params, const char* key,
              const char* profileKey, std::int64_t value);

    ValueDictionary dataSource_;
};
