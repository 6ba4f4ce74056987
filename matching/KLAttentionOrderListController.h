#pragma once
// The orders of the passengers the driver follows ("关注订单"; route "follow"). "我的关注" opens
// the followed passengers; every redraw empties the followed-order pushes; an empty list says
// "还没有关注的订单哦" and links to the operator's following rules ("关注规则说明", wired once).

#include "matching/KLOrderListController.h"

class KLAttentionOrderListController : public KLOrderListController {
public:
    std::shared_ptr<KLOrderListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    void reloadData() override;
    void clickMyAttentionBtn();
    void waterBtnClick();
};
