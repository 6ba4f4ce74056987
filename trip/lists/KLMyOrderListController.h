#pragma once
// "我的订单" of one role: "待处理" and "已完成", the passenger's trip lists (list types 3 and 4) for
// role 1, the driver's order lists (0 and 3) for any other role. Role and selectedIndex are read
// while the view loads, so the homes set both before the push; both lists load their first page
// then, whichever segment shows.

#include <string>
#include <vector>

#include "trip/lists/KLMyOrderSegmentController.h"

class KLMyOrderListController : public KLMyOrderSegmentController {
public:
    void init() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long role() const { return role_; }
    void setRole(long role) { role_ = role; }
    const std::vector<std::string>& titles() const { return titles_; }
    void configControllers(long role);

private:
    long role_ = 0;
    std::vector<std::string> titles_;
};
