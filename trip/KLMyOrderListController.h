#pragma once
// The "我的订单" page of one role (1 passenger, 2 driver) with the tabs "待处理" and "已完成",
// opening on selectedIndex (0 or 1). The second trip issue fills its lists.

#include <vector>

#include "shell/screens/KLBaseController.h"

class UIButton;

class KLMyOrderListController : public KLBaseController {
public:
    void viewDidLoad() override;

    long role() const { return role_; }
    void setRole(long role) { role_ = role; }
    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long index);
    const std::vector<std::shared_ptr<UIButton>>& tabs() const { return tabs_; }

private:
    void showTabs();
    void tabTapped(const std::shared_ptr<NSObject>& sender);

    long role_ = 1;
    long selectedIndex_ = 0;
    std::vector<std::shared_ptr<UIButton>> tabs_;
};
