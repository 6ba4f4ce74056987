/*
 * Fetches the bills of one ride and lays them out as groups of cost lines under a centred note.
 * The ride id and role must be set before the view loads, since viewDidLoad sends the request with
 * them at once. The reply is kept in rideBills_, which the note, the lines and the choice of
 * payment line all read, while itemTable decides which amounts a role can see. The note is placed
 * first, because the groups take their position from its frame.
 */
#include "payment/bills/KLOrderCostBreakdownController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/api/KLServerConfig.h"
#include "core/model/KLReplyMoney.h"
#include "core/session/KLAuth.h"
#include "payment/bills/KLOrderCostBreakdownGroupView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"

KELO_CLASS(KLOrderCostBreakdownController) {
    cls.property("rideId", &Self::rideId, &Self::setRideId);
    cls.property("roleType", &Self::roleType, &Self::setRoleType);
    cls.property("isMultiRideSuccess", &Self::isMultiRideSuccess, &Self::setIsMultiRideSuccess);
}

namespace {

constexpr const char* kMultiRulesPath = "/h5/zhuanche/duopin/rule.html";
constexpr const char* kFiveStarPath = "/h5/zhuanche/5star_policy.html";
// The group names are also keys: groupOf and getOtherPayWay match table rows by this text.
constexpr const char* kFeeGroup = "费用";
constexpr const char* kPayGroup = "支付";
constexpr const char* kMultiGroup = "多人拼车";
constexpr CGFloat kFirstGroupOffset = 25;
constexpr CGFloat kPictureSide = 50;
constexpr CGFloat kPictureTop = 30;

// A bills entry as an amount. One that is no amount reads as 0, which no line of the
// breakdown shows.
double billsAmount(const Json& bills, const char* key) { return KLReplyMoney::amountOf(bills, key).value_or(0); }

// A missing key, a value that is not text and an empty text all give nullopt, so a caller that
// gets a value has something to show.
std::optional<std::string> billsText(const Json& bills, const char* key) {
    const auto it = bills.find(key);
    if (it == bills.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// A row holds group, name, bills key, prefix, rule page and extra note. Row order is the order of
// lines within a group and, for the payment rows, the order of preference. Names must stay unique
// within a table, since items are looked up by name. Role 1 gets the passenger's table and any
// other value the driver's, which has no payment rows.
const std::vector<KLOrderCostBreakdownController::ItemSpec>& KLOrderCostBreakdownController::itemTable(std::int64_t roleType) {
    static const std::vector<ItemSpec> passenger = {
        {kFeeGroup, "拼车费用", "base_price", "￥", nullptr, nullptr},
        {kFeeGroup, "感谢费", "tip_price", "￥", nullptr, nullptr},
        {kFeeGroup, "优惠券抵扣", "coupon_price", "-", nullptr, nullptr},
        {kFeeGroup, "余额抵扣", "balance_price", "-", nullptr, nullptr},
        {kPayGroup, "微信支付", "weixin_price", "￥", nullptr, nullptr},
        {kPayGroup, "支付宝支付", "alipay_price", "￥", nullptr, nullptr},
        {kPayGroup, "银行卡支付", "alipay_wap_price", "￥", nullptr, nullptr},
        {kMultiGroup, "多拼返款", "multi_refund_money", "+", kMultiRulesPath, nullptr},
    };
    static const std::vector<ItemSpec> driver = {
        {kFeeGroup, "拼车费用", "base_price", "￥", nullptr, nullptr},
        {kFeeGroup, "感谢费", "tip_price", "￥", nullptr, nullptr},
        {kFeeGroup, "好评奖励", "award_price", "￥", kFiveStarPath, "(限首次搭乘，每天限4单)"},
        {kMultiGroup, "多拼扣款", "multi_sub_money", "-", kMultiRulesPath, nullptr},
    };
    return roleType == 1 ? passenger : driver;
}

// The same address that breakdownItemByItemName puts together from a row's desPath, so the two
// must change together.
std::string KLOrderCostBreakdownController::multiRulesPage() { return KLServerConfig::WebHost() + "/static" + kMultiRulesPath; }

std::string KLOrderCostBreakdownController::fiveStarPolicyPage() { return KLServerConfig::WebHost() + "/static" + kFiveStarPath; }

void KLOrderCostBreakdownController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("费用详情");
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(content->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setAlwaysBounceVertical(true);
    content->addSubview(scrollView_);
    // Sent last: the reply handlers add their views to scrollView_, which must exist by then.
    sendRequestForCostBreakdown();
}

void KLOrderCostBreakdownController::sendRequestForCostBreakdown() {
    auto content = contentView();
    UIView_Loading::showLoading(content);
    ValueDictionary params;
    params.set("ride_id", rideId_);
    params.set("user_cid", KLAuth::userCid().value_or(""));
    const std::string path = roleType_ == 2 ? "/BookingDriver/getRideBills" : "/BookingPassenger/getRideBills";
    // The handlers hold the page weakly, so a waiting request does not keep a closed page alive,
    // and a reply that comes after it is gone does nothing.
    std::weak_ptr<KLOrderCostBreakdownController> weak = weakSelf<KLOrderCostBreakdownController>();
    KLPhpClient::request(
        path, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            // The empty iterator only fills the branch without a reply; the test of reply below
            // keeps it from being compared or read. Bills that are missing or no object become an
            // empty object, so the page shows its note but no groups.
            const auto bills = reply ? reply->find("ride_bills") : Json::const_iterator{};
            me->rideBills_ = std::make_shared<Json>(reply && bills != reply->end() && bills->is_object() ? *bills : Json::object());
            me->setFreeOrderInfoView();
            me->buildUpBillsView();
            UIView_Loading::hideLoading(me->contentView());
        },
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            // The page stays empty and says nothing.
            if (auto me = weak.lock()) UIView_Loading::hideLoading(me->contentView());
        });
}

// Needs rideBills_ set, as it reads it without a check. It builds the note and, for a passenger,
// the round picture above it. The note's top is 45, or 95 under a picture (30 + 50 + 15). The
// picture is looked for only when there is a freeText.
void KLOrderCostBreakdownController::setFreeOrderInfoView() {
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat width = screenWidth * 2 / 3;
    titleLabel_ = alloc<UILabel>();
    titleLabel_->init();
    titleLabel_->setFont(UIFont::systemFontOfSize(12));
    titleLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setNumberOfLines(0);
    scrollView_->addSubview(titleLabel_);
    // The default text; a freeText in the bills replaces it for either role.
    titleLabel_->setText(roleType_ == 2 ? "本次收益将于次日转入您的账户" : "");

    CGFloat top = 45;
    const Json& bills = *rideBills_;
    if (const auto note = billsText(bills, "freeText")) {
        auto text = NSMutableAttributedString::attributedStringWithString(*note);
        auto paragraph = alloc<NSMutableParagraphStyle>();
        paragraph->setLineSpacing(5);
        paragraph->setAlignment(titleLabel_->textAlignment());
        // The ranges are measured with NSString::length and not the size of the std::string, which
        // counts bytes and would overrun on Chinese text.
        text->addAttribute(NSParagraphStyleAttributeName, Value(paragraph), NSMakeRange(0, NSString::length(*note)));
        text->addAttribute(NSFontAttributeName, Value(titleLabel_->font()), NSMakeRange(0, NSString::length(*note)));
        text->addAttribute(NSForegroundColorAttributeName, Value(titleLabel_->textColor()), NSMakeRange(0, NSString::length(*note)));
        titleLabel_->setAttributedText(text);
        const auto picture = billsText(bills, "freeImg");
        if (roleType_ == 1 && picture) {
            freeImageView_ = alloc<UIImageView>();
            freeImageView_->initWithFrame(CGRectMake((scrollView_->bounds().size.width - kPictureSide) / 2, kPictureTop, kPictureSide, kPictureSide));
            freeImageView_->layer()->setCornerRadius(kPictureSide / 2);
            freeImageView_->layer()->setMasksToBounds(true);
            scrollView_->addSubview(freeImageView_);
            UIImageView_WebCache::setImageWithURL(freeImageView_, *picture, UIImage::imageNamed("default_head"));
            top = CGRectGetMaxY(freeImageView_->frame()) + 15;
        }
    }
    const CGSize size = titleLabel_->sizeThatFits(CGSizeMake(width, 0));
    // An empty note gets height 0 but keeps its top, so the groups below still have a frame to
    // start from.
    titleLabel_->setFrame(CGRectMake((scrollView_->bounds().size.width - width) / 2, top, width, titleLabel_->text().empty() ? 0 : size.height));
}

// Reads 0 until a reply has been stored, the same as for an amount that is absent.
double KLOrderCostBreakdownController::amountOf(const char* key) const { return rideBills_ ? billsAmount(*rideBills_, key) : 0; }

// Builds the line from the role's table row of that name, or gives null when the role has no such
// row. The amount may be 0 here; leaving such lines out is up to the caller.
KLOrderCostBreakdownItemRef KLOrderCostBreakdownController::breakdownItemByItemName(const std::string& name) const {
    const auto& table = itemTable(roleType_);
    const auto row = std::find_if(table.begin(), table.end(), [&](const ItemSpec& s) { return name == s.name; });
    if (row == table.end()) return nullptr;
    auto item = alloc<KLOrderCostBreakdownItem>();
    item->costName = name;
    const double cost = amountOf(row->costKey);
    item->cost = cost;
    // The sign comes from the table's prefix, not from the amount: a coupon_price of 5 reads
    // "-5.00" and a base_price of 32.5 reads "￥32.50".
    item->costString = NSString::stringWithFormat("%@%.2f", row->costPrefix, cost);
    if (row->desPath) item->costDescriptionLink = KLServerConfig::WebHost() + "/static" + row->desPath;
    if (row->extraDes) item->costExtraDescription = std::string(row->extraDes);
    return item;
}

// Gives the first payment row with an amount above 0, so one way at most is shown: with both
// weixin_price and alipay_price above 0, it is 微信支付. A driver gets nullopt.
std::optional<std::string> KLOrderCostBreakdownController::getOtherPayWay() const {
    for (const ItemSpec& row : itemTable(roleType_)) {
        if (std::string(row.group) == kPayGroup && amountOf(row.costKey) > 0) return std::string(row.name);
    }
    return std::nullopt;
}

// Collects the lines of one group in table order, without those that cost 0. The group may come
// back empty, and the caller then drops it.
KLOrderCostBreakdownGroupRef KLOrderCostBreakdownController::groupOf(const char* groupName) const {
    auto group = alloc<KLOrderCostBreakdownGroup>();
    group->groupName = groupName;
    for (const ItemSpec& row : itemTable(roleType_)) {
        if (std::string(row.group) != groupName) continue;
        auto item = breakdownItemByItemName(row.name);
        if (item && item->cost != 0) group->items.push_back(item);
    }
    return group;
}

// Clears the groups of an earlier run first, so it can be called again without doubling them. The
// order of the pushes is the order on the page: fees, payment, shared ride.
void KLOrderCostBreakdownController::buildUpBillsView() {
    for (const auto& view : groupViews_) view->removeFromSuperview();
    groupViews_.clear();
    groups_.clear();
    if (auto fees = groupOf(kFeeGroup); !fees->items.empty()) groups_.push_back(fees);
    if (auto way = getOtherPayWay()) {
        auto pay = alloc<KLOrderCostBreakdownGroup>();
        pay->groupName = kPayGroup;
        // The name was just found in the same role's table, so the item is not null.
        pay->items.push_back(breakdownItemByItemName(*way));
        groups_.push_back(pay);
    }
    if (isMultiRideSuccess_) {
        if (auto multi = groupOf(kMultiGroup); !multi->items.empty()) groups_.push_back(multi);
    }
    const CGRect titleFrame = titleLabel_->frame();
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width * 2 / 3;
    const CGFloat x = CGRectGetMidX(titleFrame) - width / 2;
    // Distance from the note's bottom to the next group's top, grown by each group's height. With
    // no note (bottom at 45) and groups 100 and 60 high, they start at 70 and 170 and the content
    // ends at 230.
    CGFloat offset = kFirstGroupOffset;
    CGFloat bottom = CGRectGetMaxY(titleFrame);
    for (const auto& group : groups_) {
        auto view = alloc<KLOrderCostBreakdownGroupView>();
        view->initWithCostBreakdownGroupData(group);
        // The view gets its final width before its height is asked for, then the frame is set
        // again with that height.
        view->setFrame(CGRectMake(x, CGRectGetMaxY(titleFrame) + offset, width, 0));
        const CGFloat height = view->heightByGroupData(group);
        view->setFrame(CGRectMake(x, CGRectGetMaxY(titleFrame) + offset, width, height));
        scrollView_->addSubview(view);
        groupViews_.push_back(view);
        offset += height;
        bottom = CGRectGetMaxY(view->frame());
    }
    // Without groups, bottom is still the note's lower edge, so the content ends there.
    scrollView_->setContentSize(CGSizeMake(UIScreen::mainScreen()->bounds().size.width, bottom));
}
