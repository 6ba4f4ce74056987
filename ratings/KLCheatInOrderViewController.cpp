/*
 * Lists the user's ride orders under the complaint filter, lets several be ticked, and hands the
 * ticked ones to the next screen. sendRequset asks for page_, and the reply reaches applyPage,
 * which updates orders_ and reloads the table; each row is then filled from its order and from
 * selection_. A tap changes selection_, the visible tick and the count in the bottom bar together,
 * so the three agree without a reload. Ticks are kept by order id, not by row, so they survive
 * reloads and added pages. OKBtnAction passes selection_ on with the complaint.
 */
#include "ratings/KLCheatInOrderViewController.h"

#include <cstdio>

#include "core/api/HttpManager.h"
#include "core/model/BookingRideList.h"
#include "core/model/MapPointEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ratings/KLAppearInfoViewController.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLCheatInOrderTableViewCell) {}
KELO_CLASS(KLCheatInOrderViewController) {}

namespace {

UIColorRef cheatGrey(int v) { return KLPalette::rgb(v, v, v); }

// A label without text: fixed captions are set by the caller, the row's texts later by fill.
std::shared_ptr<UILabel> cheatLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

// ---- Row ----

void KLCheatInOrderTableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    // Builds the row in code, once for each cell; fill puts an order into it. All widths come from
    // the screen's width at this moment and are not laid out again here.
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(CGRectMake(0, 0, width, kRowHeight));
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    auto tick = UIButton::buttonWithType(UIButtonTypeCustom);
    tick->setFrame(CGRectMake(10, 12, 24, 24));
    tick->setImage(UIImage::imageNamed("b14_checkbox"), UIControlStateNormal);
    tick->setImage(UIImage::imageNamed("b14_checkbox_check"), UIControlStateSelected);
    tick->setUserInteractionEnabled(false);  // the row takes the tap
    content->addSubview(tick);
    // The view fields are weak, which is why fill locks them. The content view owns the views, so
    // each must be added to it before its local pointer goes. lastLine_ is held strongly.
    selectedBtn = tick;

    auto photo = alloc<UIImageView>();
    photo->initWithFrame(CGRectMake(42, 8, 32, 32));
    // Half of 32, which makes the photo a circle; without the clipping the image would still be
    // drawn square.
    photo->layer()->setCornerRadius(16);
    photo->setClipsToBounds(true);
    content->addSubview(photo);
    photoImage = photo;

    // Ends before the price begins: on a 320 point screen the name runs from 82 to 202 and the
    // price from 205 to 305.
    auto name = cheatLabel(CGRectMake(82, 14, width - 200, 20), 14, KLPalette::textMain());
    content->addSubview(name);
    nameNum = name;
    auto price = cheatLabel(CGRectMake(width - 115, 8, 100, 32), 11, KLPalette::accent());
    price->setTextAlignment(NSTextAlignmentRight);
    content->addSubview(price);
    priceLable = price;
    // 42 + (width - 57) leaves 15 points at the right, the same margin as the price. The three
    // lines follow in steps of 22 points.
    auto start = cheatLabel(CGRectMake(42, 48, width - 57, 18), 13, KLPalette::textSecondary());
    content->addSubview(start);
    startAddrLable = start;
    auto end = cheatLabel(CGRectMake(42, 70, width - 57, 18), 13, KLPalette::textSecondary());
    content->addSubview(end);
    endAddrLable = end;
    auto time = cheatLabel(CGRectMake(42, 92, width - 57, 18), 12, KLPalette::textPlaceholder());
    content->addSubview(time);
    startTimeLable = time;

    // The gap between two orders is part of the row: its lowest 10 points in the page's colour. It
    // is a label that never gets a text.
    auto strip = cheatLabel(CGRectMake(0, kRowHeight - 10, width, 10), 1, KLPalette::pageBackground());
    strip->setBackgroundColor(KLPalette::pageBackground());
    content->addSubview(strip);
    placeholderLable = strip;
    lastLine_ = alloc<UIView>();
    // Lies directly on top of the strip, its lower edge at kRowHeight - 10.
    lastLine_->initWithFrame(CGRectMake(0, kRowHeight - 10 - 0.5, width, 0.5));
    lastLine_->setBackgroundColor(KLPalette::separator());
    content->addSubview(lastLine_);

    auto highlight = alloc<UIView>();
    // bounds() is right here because setFrame ran at the top.
    highlight->initWithFrame(bounds());
    highlight->setBackgroundColor(cheatGrey(231));
    setSelectedBackgroundView(highlight);
}

// Name with the phone number partly starred. "12345678901" becomes "123****8901", and "12345",
// being shorter than seven units, becomes "123**". Without a number the name stands alone, with no
// empty brackets.
std::string KLCheatInOrderTableViewCell::nameAndPhone(const std::string& name, const std::string& phone) {
    if (phone.empty()) return name;
    // Characters, not bytes: the number is digits, but a masked or odd one must not be cut apart.
    std::u16string units = platform::utf16(phone);
    if (units.size() >= 7) {
        // Four units are replaced by four, so the length stays; the check for 7 ensures that units
        // 3 to 6 exist.
        units.replace(3, 4, u"****");
    } else {
        for (std::size_t i = 3; i < units.size(); ++i) units[i] = u'*';
    }
    return name + " (" + platform::utf8(units) + ")";
}

// Yuan with two decimals, the whole part large. "¥12.50" has 6 characters, so the large range
// starts at 1 and is 6 - 3 = 3 long, "12."; the sign and "50" stay small.
NSAttributedStringRef KLCheatInOrderTableViewCell::priceText(double yuan) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "¥%.2f", yuan);
    auto text = NSMutableAttributedString::attributedStringWithString(buffer);
    const NSUInteger length = text->length();
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(255, 139, 15)), NSMakeRange(0, length));
    text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(11)), NSMakeRange(0, length));
    // Must follow the small font set for the whole text: the later attribute replaces the earlier
    // one in its range.
    if (length > 3) text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(22)), NSMakeRange(1, length - 3));
    return text;
}

// Cells are reused, so every view is set on each call, also to empty: a null order gives blank
// texts and ¥0.00. Anything skipped here would still show the previous order.
void KLCheatInOrderTableViewCell::fill(const std::shared_ptr<RideItemInfoEntity>& order, bool ticked, bool lastRow) {
    if (auto tick = selectedBtn.lock()) tick->setSelected(ticked);
    // The conditional makes a temporary pointer; binding it to a const reference keeps it alive to
    // the end of the method.
    const auto& passenger = order ? order->passenger_user_info : nullptr;
    if (auto photo = photoImage.lock()) {
        // Cleared first, because a gender other than "1" or "2" sets no image below and the
        // previous passenger's would remain.
        photo->setImage(nullptr);
        if (passenger && (passenger->gender == "1" || passenger->gender == "2")) {
            const char* placeholder = passenger->gender == "1" ? "F0_default_male_colour" : "F0_default_female_colour";
            UIImageView_WebCache::setImageWithURL(photo, passenger->logourl, UIImage::imageNamed(placeholder));
        }
    }
    if (auto name = nameNum.lock()) name->setText(passenger ? nameAndPhone(passenger->name, passenger->phone) : std::string());
    if (auto start = startAddrLable.lock()) start->setText(order && order->from_poi ? order->from_poi->short_address : std::string());
    if (auto end = endAddrLable.lock()) end->setText(order && order->to_poi ? order->to_poi->short_address : std::string());
    if (auto time = startTimeLable.lock()) {
        time->setText(order ? ApplicationUtils::staticDateFormatWithTimeString(order->plan_start_time) : std::string());
    }
    if (auto price = priceLable.lock()) price->setAttributedText(priceText(order ? order->driver_received_price : 0));
    if (auto strip = placeholderLable.lock()) {
        // Either the strip's border or lastLine_ is visible, never both: rows between others have
        // the bordered gap, the last row just the line that closes the list.
        strip->layer()->setBorderWidth(lastRow ? 0 : 0.5);
        strip->layer()->setBorderColor(KLPalette::separator()->CGColor());
    }
    lastLine_->setHidden(!lastRow);
}

// ---- Screen ----

void KLCheatInOrderViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("请勾选违规订单");
    auto content = contentView();
    content->setBackgroundColor(cheatGrey(245));
    const CGRect bounds = content->bounds();

    list_ = alloc<CustomTableViewController>();
    list_->initWithNibName(CustomTableViewController::kNibName, nullptr);
    list_->setCustomTableViewDelegate(std::dynamic_pointer_cast<CustomTableViewControllerDelegate>(self()));
    addChildViewController(list_);
    // Stops above the bottom bar. The flexible height keeps that distance when the content view
    // changes size, while the bar's flexible top margin keeps it at the lower edge.
    list_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - kBottomBarHeight));
    list_->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    list_->view()->setBackgroundColor(cheatGrey(245));
    content->addSubview(list_->view());
    list_->didMoveToParentViewController(self<UIViewController>());
    if (auto table = list_->table()) {
        table->setBackgroundColor(cheatGrey(245));
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        // Rows are dequeued by index path, which needs the class registered under this identifier
        // before the first page is shown.
        table->registerClassForCellReuseIdentifier<KLCheatInOrderTableViewCell>(KLCheatInOrderTableViewCell::kReuseIdentifier);
    }

    // The layout's own table stays, hidden: the paging list shows the orders.
    auto plain = alloc<UITableView>();
    plain->initWithFrameStyle(CGRectMake(0, 0, bounds.size.width, bounds.size.height - kBottomBarHeight), UITableViewStylePlain);
    plain->setHidden(true);
    content->addSubview(plain);
    tableView = plain;

    auto bar = alloc<UIView>();
    // Half a point too far on the left, right and bottom, so that the border on those sides falls
    // outside the screen and only the line along the top is seen.
    bar->initWithFrame(CGRectMake(-0.5, bounds.size.height - kBottomBarHeight, bounds.size.width + 1, kBottomBarHeight + 0.5));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->layer()->setBorderWidth(0.5);
    bar->layer()->setBorderColor(cheatGrey(236)->CGColor());
    content->addSubview(bar);
    bottomView = bar;
    auto title = cheatLabel(CGRectMake(15, 15, 90, 20), 14, KLPalette::textMain());
    title->setText("已选违规订单：");
    // The count is placed from the title's right edge, so the title has to have its final width
    // first.
    title->sizeToFit();
    bar->addSubview(title);
    auto count = cheatLabel(CGRectMake(CGRectGetMaxX(title->frame()) + 2, 15, 60, 20), 16, KLPalette::accent());
    count->setText("0");
    bar->addSubview(count);
    cheatInOrderNumLable = count;
    auto ok = UIButton::buttonWithType(UIButtonTypeCustom);
    ok->setFrame(CGRectMake(bounds.size.width - 110, 7, 95, 36));
    ok->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    ok->layer()->setCornerRadius(3);
    ok->setClipsToBounds(true);
    // A button takes a background for each state as an image, not as a colour; one pixel of the
    // colour is stretched over it. The clipping above gives the image the rounded corners.
    ok->setBackgroundImage(platform::imageWithColor(KLPalette::rgb(255, 139, 15), CGSizeMake(1, 1)), UIControlStateNormal);
    ok->setBackgroundImage(platform::imageWithColor(UIColor::colorWithWhite(0.6, 1), CGSizeMake(1, 1)), UIControlStateDisabled);
    ok->setTitle("确定", UIControlStateNormal);
    ok->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    ok->addTarget(self(), SEL("OKBtnAction", &KLCheatInOrderViewController::OKBtnAction), UIControlEventTouchUpInside);
    bar->addSubview(ok);
    OKBtn = ok;

    // The state is set before the first request, which reads pageSize_. Clearing selection_
    // matches the "0" just written into the bar.
    pageSize_ = kPageSize;
    orders_.clear();
    selection_->clear();
    sendRequset(true);
}

// Page 1 starts over; otherwise page_ already names the page to ask for, as applyPage has moved it
// on. The rows stay until the reply lands, so a refused page leaves them standing.
void KLCheatInOrderViewController::sendRequset(bool isFirstPage) {
    if (isFirstPage) page_ = 1;
    auto user = GlobalObj::userInfoEntity();
    ValueDictionary params;
    params.set("user_cid", user ? user->cid : std::string());
    params.set("order_by", "time_desc");
    params.set("filter_by", "driver_complaint");
    params.set("page", std::to_string(page_));
    params.set("page_size", std::to_string(pageSize_));
    // A pull while a page is on its way: each reply lands as the page it asked for.
    auto [landed, failed] = PagedReplies::handle<BookingRideList>(
        weakSelf<KLCheatInOrderViewController>(), &KLCheatInOrderViewController::pages_, pages_.next(page_),
        {
            .show = [](KLCheatInOrderViewController& me, const std::shared_ptr<BookingRideList>& list,
                       long asked) { me.applyPage(list, static_cast<int>(asked)); },
            .refused = [](KLCheatInOrderViewController&, const std::string& message) { KLNotifyView::showMessage(message); },
            .settle =
                [](KLCheatInOrderViewController& me) {
                    if (me.list_) me.list_->hideLoadingView();
                },
        });
    HttpManager::sharedHttpManager()->httpRequestWithURL("V3/BookingDriver/getRideOrderList", params, std::move(landed),
                                                         std::move(failed), HttpModelClass::of<BookingRideList>());
}

// Puts a landed page into the list, page 1 replacing the orders and later ones appended.
// selection_ is left alone: an order that comes back after a reload is ticked again by its id. A
// null reply counts as a total of 0, so nothing follows it.
void KLCheatInOrderViewController::applyPage(const std::shared_ptr<BookingRideList>& reply, int asked) {
    page_ = asked;
    const long total = reply ? reply->total_count : 0;
    // More remains while the pages up to this one hold fewer orders than the total. With pages of
    // 20 and 45 orders, pages 1 and 2 reach 20 and 40 and have more; page 3 reaches 60 and ends
    // the list. A total of exactly 40 ends at page 2.
    hasMore_ = static_cast<long>(page_) * pageSize_ < total;
    isFirst_ = page_ == 1;
    if (isFirst_) orders_.clear();
    if (reply) orders_.insert(orders_.end(), reply->list.begin(), reply->list.end());
    if (list_) {
        list_->doAfterRequestSuccessAndHavaMore(isFirst_, hasMore_);
        // The whole table is reloaded, not just the added rows: the row that was last before must
        // lose its closing line.
        if (auto table = list_->table()) table->reloadData();
    }
    // Comes after isFirst_ and hasMore_ are worked out, which need the number of the page that
    // landed.
    if (hasMore_) ++page_;
    updateMark();
}

// Each call makes a new mark, so the old one must go first or marks would pile up in the table.
// Reads orders_, and therefore runs at the end of applyPage.
void KLCheatInOrderViewController::updateMark() {
    if (mark_) mark_->removeFromSuperview();
    mark_.reset();
    auto table = list_ ? list_->table() : nullptr;
    if (orders_.empty() && table) mark_ = ApplicationUtils::addWaterMarkInitWithSuper(table, "暂无订单", std::string("icon_listview_blank"));
}

NSInteger KLCheatInOrderViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(orders_.size());
}

CGFloat KLCheatInOrderViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return KLCheatInOrderTableViewCell::kRowHeight;
}

UITableViewCellRef KLCheatInOrderViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLCheatInOrderTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(KLCheatInOrderTableViewCell::kReuseIdentifier, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (!cell || row >= orders_.size()) return cell;
    const auto& order = orders_[row];
    // The tick comes from selection_, not from the cell, so a row scrolled away and back shows the
    // right state. The last of 3 orders is row 2, as 2 + 1 == 3.
    cell->fill(order, selection_->count(std::to_string(order->_id)) > 0, row + 1 == orders_.size());
    return cell;
}

// The same 38 points as the header view's frame below; change both together.
std::optional<CGFloat> KLCheatInOrderViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 38;
}

std::optional<UIViewRef> KLCheatInOrderViewController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger) {
    const CGFloat width = tableView->bounds().size.width;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, 38));
    header->setBackgroundColor(cheatGrey(245));
    auto left = cheatLabel(CGRectMake(15, 0, 150, 38), 13, cheatGrey(61));
    left->setText("订单信息");
    header->addSubview(left);
    // Ends at width - 165 + 150, 15 points from the right like the prices under it.
    auto right = cheatLabel(CGRectMake(width - 165, 0, 150, 38), 13, cheatGrey(61));
    right->setTextAlignment(NSTextAlignmentRight);
    right->setText("拼车收入");
    header->addSubview(right);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 37.5, width, 0.5));
    line->setBackgroundColor(cheatGrey(236));
    header->addSubview(line);
    return UIViewRef(header);
}

// Switches the tick of an order. The table's own selection serves only to receive the tap and is
// taken back at the end; selection_ holds the real state.
void KLCheatInOrderViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < orders_.size()) {
        const std::string id = std::to_string(orders_[row]->_id);
        // erase returns how many entries it removed: 1 means the order was ticked and now is not,
        // 0 means it was not and is added. The id is both key and value.
        if (selection_->erase(id) == 0) (*selection_)[id] = id;
        auto cell = std::dynamic_pointer_cast<KLCheatInOrderTableViewCell>(tableView->cellForRowAtIndexPath(indexPath));
        // Flipping is enough, since fill set the button from selection_. A cell that is not on
        // screen is null here and gets its tick when it is next filled.
        if (auto tick = cell ? cell->selectedBtn.lock() : nullptr) tick->setSelected(!tick->isSelected());
        if (auto count = cheatInOrderNumLable.lock()) count->setText(std::to_string(selection_->size()));
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// Opens the details screen from its storyboard; if the storyboard or the expected class is not
// there, nothing happens.
void KLCheatInOrderViewController::OKBtnAction() {
    auto storyboard = UIStoryboard::storyboardWithName("KLDriverAppeal", nullptr);
    auto details = storyboard ? std::dynamic_pointer_cast<KLAppearInfoViewController>(
                                    storyboard->instantiateViewControllerWithIdentifier("KLAppearInfoViewController"))
                              : nullptr;
    if (!details) return;
    details->setDriver_complaint(driver_complaint());
    // Passes the pointer to the selection, not a list built from it. Both values are set before
    // the push, so that they are there when the new screen appears.
    details->setSelectedItems(selection_);
    if (auto navigation = navigationController()) navigation->pushViewController(details, true);
}
