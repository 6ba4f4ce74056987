/*
 * Loads scenes page by page and banners beside them, shows both in one table and opens the booking
 * screen for a chosen place. A refresh sends both requests, a load-more only the scene one;
 * replies come back through weak references and update scenes_ or banners_ before the table or
 * carousel is reloaded. Two page numbers are kept apart: page_ is the one last asked for,
 * appliedPage_ the one last shown. Taps on tiles and places from the search both end in
 * clickSceneInfoView, which rebuilds the root navigation stack.
 */
#include "booking/KLSceneTableController.h"

#include <nlohmann/json.hpp>

#include "booking/KLProxyChooseController.h"
#include "core/api/KLPhpClient.h"
#include "core/api/NSString+Encoding.h"
#include "core/location/KLLocation.h"
#include "core/model/SceneEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/links/KLScreenNames.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLURLHandler.h"
#include "ui/KLBarButtonItem.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/overlays/KLNotifyView.h"

// Registers role by name with its getter and setter, next to the plain C++ accessors.
KELO_CLASS(KLSceneTableController) {
    cls.property("role", &Self::role, &Self::setRole);
}

namespace {

// The fingerprint of a banner list: its pretty JSON with sorted keys.
std::string sceneBannerFingerprint(const ValueArray& list) {
    // Sorting the keys makes two lists equal when only the key order inside their records differs;
    // the order of the banners themselves still counts.
    return NSString_Encoding::md5String(platform::jsonPrettyString(Value(list).toJson(), true));
}

// Takes a level from 0 to 255 and scales it to 0 to 1, so 153 becomes 0.6. The double parameter
// keeps the division from being an integer one.
UIColorRef sceneListGrey(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }

}  // namespace

void KLSceneTableController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    setTitle("周边游");
    auto back = alloc<KLBarButtonItem>();
    back->initWithImage(UIImage::imageNamed("f5_icon_arrow_left"), KLBarButtonItem::kFilledStyle, self<NSObject>(),
                        SEL("goBack", &KLSceneTableController::goBack));
    setLeftItem(back);

    auto table = tableView();
    const CGFloat width = table->bounds().size.width;
    carousel_ = alloc<KLCarouselView>();
    // The head keeps a 640 by 200 shape: a table 320 points wide gets a carousel 100 points high.
    carousel_->initWithFrame(CGRectMake(0, 0, width, width * 200 / 640));
    carousel_->setDataSource(std::dynamic_pointer_cast<KLCarouselDatasource>(self<NSObject>()));
    carousel_->setDelegate(std::dynamic_pointer_cast<KLCarouselDelegate>(self<NSObject>()));
    table->setTableHeaderView(carousel_);
    table->setBackgroundColor(UIColor::whiteColor());
    table->registerNibForCellReuseIdentifier(KLSceneInfosCell::kNibName, kSceneCellIdentifier);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setContentOffset(CGPointZero);
    table->setShowsVerticalScrollIndicator(false);
    // This cell is kept only to measure row heights. It can be dequeued only after the nib is
    // registered above.
    prototypeCell_ = std::dynamic_pointer_cast<KLSceneInfosCell>(table->dequeueReusableCellWithIdentifier(kSceneCellIdentifier));
    // Comes last because the replies work on the table and the carousel set up above.
    startRefreshing();
}

void KLSceneTableController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    // The name must match the one given to endLogPageView in viewWillDisappear. Both derive it
    // from role_, so the role should not change while the screen is showing.
    UsageAnalytics::primary()->beginLogPageView(role_ == 1 ? "PassengerSceneHome" : "DriverSceneHome");
}

void KLSceneTableController::viewWillDisappear(bool animated) {
    KLRefreshTableController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(role_ == 1 ? "PassengerSceneHome" : "DriverSceneHome");
}

void KLSceneTableController::startRefreshing() {
    // Must be set before reloadSceneInfosList, which reads page_ for its request.
    page_ = 1;
    reloadEventList();
    reloadSceneInfosList();
}

void KLSceneTableController::startLoading() {
    // Counts the page as asked for, not as received. If the request fails, page_ stays raised, but
    // load-more is then off and the next refresh sets it back to 1.
    ++page_;
    reloadSceneInfosList();
}

void KLSceneTableController::reloadSceneInfosList() {
    ValueDictionary params{{"role", role_}, {"page", static_cast<std::int64_t>(page_)}, {"page_size", kPageSize}};
    if (KLAuth::isLoggedIn()) params.set("user_cid", KLAuth::userCid().value_or(""));
    // The ticket and the page are captured with the request, because page_ may have moved on by
    // the time the reply arrives.
    const NewestReply::Ticket serial = sceneReplies_.next();
    const std::int32_t page = page_;
    // A weak reference lets the screen go away while a request is running; its late reply is then
    // ignored.
    std::weak_ptr<KLSceneTableController> weak = weakSelf<KLSceneTableController>();
    KLPhpClient::request(
        "/Menu/getSceneList", params,
        [weak, serial, page](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (auto self = weak.lock()) self->sceneReplyArrived(serial, page, reply);
        },
        [weak, serial, page](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto self = weak.lock();
            if (!self) return;
            std::optional<std::string> message;
            if (reply && reply->is_object() && reply->contains("message")) {
                const Json& text = (*reply)["message"];
                // Reading a non-string JSON value as a string would throw, so such a message is
                // shown as its JSON text: the number 404 becomes "404".
                message = text.is_string() ? text.get<std::string>() : text.dump();
            } else if (error) {
                message = error->localizedDescription();
            }
            self->sceneRequestFailed(serial, page, message);
        });
}

void KLSceneTableController::sceneReplyArrived(NewestReply::Ticket serial, std::int32_t page, const std::optional<Json>& reply) {
    if (!sceneReplies_.isNewest(serial)) {
        // Overtaken by a newer request: its reply decides.
        if (page > 1) droppedLoad_ = true;
        return;
    }
    const Value answer = reply ? Value::fromJson(*reply) : Value();
    // A reply without a "list" array counts as an empty list: on page 1 it clears the scenes, on a
    // later page it adds nothing.
    const ValueArray list = answer["list"].array() ? *answer["list"].array() : ValueArray{};
    if (page <= 1) {
        scenes_ = list;
        appliedPage_ = 1;
    } else if (page == appliedPage_ + 1) {
        // Appending only the next page in order keeps gaps out of the list. If page 3 is asked for
        // before page 2 has answered, page 2's reply is dropped as overtaken, and page 3 then
        // finds appliedPage_ still at 1 and is not appended.
        scenes_.insert(scenes_.end(), list.begin(), list.end());
        appliedPage_ = page;
    }
    // Compares after the list has been updated: with a total of 50, 21 and 42 scenes allow another
    // page, 50 do not.
    setCanLoadMore(static_cast<std::int64_t>(scenes_.size()) < answer["total_count"].integerValue());
    tableView()->reloadData();
    // Every reply carries "message"; only a text shows (an empty toast is a bare grey box).
    if (const Value* message = answer.dictionary() ? answer.dictionary()->find("message") : nullptr) {
        const std::string text = message->stringValue().value_or("");
        if (!text.empty()) KLNotifyView::showMessage(text);
    }
    if (scenes_.empty()) {
        addWaterMark();
    } else if (emptyView_) {
        emptyView_->removeFromSuperview();
        emptyView_.reset();
        // The footer is cleared together with emptyView_, because addWaterMark does nothing while
        // emptyView_ is set.
        tableView()->setTableFooterView(nullptr);
    }
    endBusyStates(page);
}

void KLSceneTableController::sceneRequestFailed(NewestReply::Ticket serial, std::int32_t page, const std::optional<std::string>& message) {
    if (!sceneReplies_.isNewest(serial)) {
        if (page > 1) droppedLoad_ = true;
        return;
    }
    tableView()->reloadData();
    // Load-more stays off until a later reply is applied and compares the count with the total
    // again. scenes_ and appliedPage_ are left as they were.
    setCanLoadMore(false);
    endBusyStates(page);
    if (message) KLNotifyView::showMessage(*message);
}

void KLSceneTableController::endBusyStates(std::int32_t page) {
    if (page < 2) stopRefreshing();
    else stopLoading();
    // A load-more whose reply was dropped still shows its footer.
    if (page < 2 && droppedLoad_) stopLoading();
    droppedLoad_ = false;
}

void KLSceneTableController::addWaterMark() {
    if (emptyView_) return;
    emptyView_ = KLBookOrderWatermarkView::loadFromNib();
    // When the nib gives no view, emptyView_ stays null, so the next empty reply tries again.
    if (!emptyView_) return;
    if (auto link = emptyView_->linkBtn()) link->setHidden(true);
    if (auto tip = emptyView_->tipLabel()) tip->setText("暂时还没发现任何景点哦");
    // As wide as the screen's view and as high as the table, so the notice fills the visible area.
    emptyView_->setFrame(CGRectMake(0, 0, view()->bounds().size.width, tableView()->bounds().size.height));
    tableView()->setTableFooterView(emptyView_);
}

void KLSceneTableController::reloadEventList() {
    ValueDictionary params{{"role", role_}, {"ad_type", "zby_banner"}};
    if (KLAuth::isLoggedIn()) params.set("user_cid", KLAuth::userCid().value_or(""));
    std::weak_ptr<KLSceneTableController> weak = weakSelf<KLSceneTableController>();
    KLPhpClient::request(
        "/Menu/getSysEventList", params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto self = weak.lock();
            // Without a reply body the held banners stay as they are.
            if (!self || !reply) return;
            const Value answer = Value::fromJson(*reply);
            const ValueArray list = answer["list"].array() ? *answer["list"].array() : ValueArray{};
            // banners_ has no value until the first reply. An empty first list therefore passes
            // this check and removes the head that viewDidLoad put in place, whereas a repeated
            // empty list stops here.
            if (self->banners_ && sceneBannerFingerprint(*self->banners_) == sceneBannerFingerprint(list)) return;
            self->banners_ = list;
            if (list.empty()) {
                self->tableView()->setTableHeaderView(nullptr);
            } else {
                // Puts the head back in case an earlier empty list removed it. banners_ is already
                // replaced at this point, since the carousel's questions are answered from it.
                self->tableView()->setTableHeaderView(self->carousel_);
                self->carousel_->reloadData();
            }
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

long KLSceneTableController::numberOfPage(const std::shared_ptr<KLCarouselView>&) {
    return banners_ ? static_cast<long>(banners_->size()) : 0;
}

std::string KLSceneTableController::imageOfCarouselAtIndex(const std::shared_ptr<KLCarouselView>&, long index) {
    // An index outside the held banners gives an empty address instead of reading past the end,
    // and so does a banner without "image_url".
    if (!banners_ || index < 0 || static_cast<std::size_t>(index) >= banners_->size()) return {};
    return (*banners_)[static_cast<std::size_t>(index)]["image_url"].stringValue().value_or("");
}

void KLSceneTableController::caroselDidSelect(const std::shared_ptr<KLCarouselView>&, long index) {
    if (!banners_ || index < 0 || static_cast<std::size_t>(index) >= banners_->size()) return;
    KLServerLinks::openThroughApplication((*banners_)[static_cast<std::size_t>(index)]["url"].stringValue().value_or(""));
}

void KLSceneTableController::clickSearchOtherSceneBtn() {
    auto board = UIStoryboard::storyboardWithName(kInterCityAdressStoryboard, nullptr);
    auto search = board ? std::dynamic_pointer_cast<KLDetailAdressController>(board->instantiateInitialViewController()) : nullptr;
    auto navigation = navigationController();
    if (!search || !navigation) return;
    // The delegate is set before the push, so that a chosen place comes back through
    // detailAddressDidSelectInAddress.
    search->setDelegate(std::dynamic_pointer_cast<KLDetailAdressControllerDelegate>(self<NSObject>()));
    navigation->pushViewController(search, true);
}

std::shared_ptr<SceneEntity> KLSceneTableController::location2SceneEntity(const std::shared_ptr<KLLocation>& location) {
    // A null location gives a blank entity, not a null pointer, so callers that need a real place
    // must check first, as detailAddressDidSelectInAddress does.
    auto scene = alloc<SceneEntity>();
    if (!location) return scene;
    scene->name = location->short_address();
    scene->address = location->short_address();
    scene->long_address = location->address();
    // Narrowing to float keeps about seven significant digits: near longitude 116 the steps are
    // roughly 0.000008 degrees, less than a metre.
    scene->lon = static_cast<float>(location->coordinate().longitude);
    scene->lat = static_cast<float>(location->coordinate().latitude);
    // Id 0 marks a searched place; clickSceneInfoView relies on it to take the search page off the
    // stack.
    scene->_id = 0;
    return scene;
}

void KLSceneTableController::detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>&,
                                                             const KLLocationRef& address) {
    // The search's extra row stands for no place: nothing to book.
    if (!address) return;
    clickSceneInfoView(location2SceneEntity(address));
}

void KLSceneTableController::clickSceneInfoView(const std::shared_ptr<SceneEntity>& scene) {
    if (!scene) return;
    auto root = KLURLHandler::rootNavigationController();
    if (!root) return;
    // The changes are made on a local list and handed over in one call at the end. If the next
    // screen can't be made, the method returns before that and the shown stack, search page
    // included, is unchanged.
    std::vector<UIViewControllerRef> stack = root->viewControllers();
    // A searched place: the search page leaves the stack.
    if (scene->_id == 0 && !stack.empty() && std::dynamic_pointer_cast<KLDetailAdressController>(stack.back())) stack.pop_back();
    UIViewControllerRef next;
    if (role_ == 2) {
        // The driver's tourism route form is the home screen's.
        auto form = KLScreenNames::scene(KLScreenNames::kTourismRouteForm);
        // The scene is handed over by key, so the form's class need not be known here; the key has
        // to match a property of the form.
        if (form) form->setValueForKey(Value(scene), "sceneEntity");
        next = form;
    } else {
        auto board = UIStoryboard::storyboardWithName("NewBookPassenger", nullptr);
        auto host = board ? std::dynamic_pointer_cast<KLProxyChooseController>(
                                board->instantiateViewControllerWithIdentifier("KLProxyChooseController"))
                          : nullptr;
        if (host) {
            // Type and scene are set before the host goes onto the stack.
            host->setType(21);
            host->setSceneEntity(scene);
        }
        next = host;
    }
    if (!next) return;
    stack.push_back(next);
    root->setViewControllers(stack, true);
}

// ---- Table

std::optional<NSInteger> KLSceneTableController::numberOfSectionsInTableView(const UITableViewRef&) { return 1; }

NSInteger KLSceneTableController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    const auto n = static_cast<NSInteger>(scenes_.size());
    // One row for the label plus the scenes divided by three, rounded up: 0 scenes give 1 row, 6
    // give 3, 7 give 4.
    return 1 + n / KLSceneInfosCell::kSlotCount + (n % KLSceneInfosCell::kSlotCount ? 1 : 0);
}

UITableViewCellRef KLSceneTableController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                          const NSIndexPath& indexPath) {
    if (indexPath.row() == 0) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kHotLabelCellIdentifier);
        // This identifier is not registered in viewDidLoad, so the queue can come back empty and
        // the cell is then made by hand.
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kHotLabelCellIdentifier);
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        }
        cell->textLabel()->setText("热门景点");
        cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
        return cell;
    }
    auto cell = tableView->dequeueReusableCellWithIdentifier(kSceneCellIdentifier, indexPath);
    if (auto row = std::dynamic_pointer_cast<KLSceneInfosCell>(cell)) {
        // Row 0 is the label, so scene rows are shifted by one: row 1 starts at scene 0, row 3 at
        // scene 6. With 7 scenes, row 3 receives just that one record and its other two slots stay
        // empty.
        const std::size_t from = static_cast<std::size_t>(indexPath.row() - 1) * KLSceneInfosCell::kSlotCount;
        ValueArray three;
        for (std::size_t i = from; i < scenes_.size() && i < from + KLSceneInfosCell::kSlotCount; ++i) three.push_back(scenes_[i]);
        row->setSceneInfoViewsWithArrayDefaultNum(three, KLSceneInfosCell::kSlotCount);
        row->setDelegate(self<NSObject>());
        row->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    return cell;
}

std::optional<CGFloat> KLSceneTableController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (indexPath.row() == 0) return kHotLabelRowHeight;
    // The height comes from the nib's own cell; the constant serves only when no prototype could
    // be made.
    return prototypeCell_ ? prototypeCell_->bounds().size.height : KLSceneInfosCell::kRowHeight;
}

std::optional<CGFloat> KLSceneTableController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return kSectionHeaderHeight;
}

std::optional<UIViewRef> KLSceneTableController::tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger) {
    // Built once and then reused for each request, so table reloads keep the same button. Its
    // width is the table's at the first call.
    if (!sectionHeader_) {
        const CGFloat width = tableView->bounds().size.width;
        sectionHeader_ = alloc<UIView>();
        sectionHeader_->initWithFrame(CGRectMake(0, 0, width, 45));
        sectionHeader_->setBackgroundColor(sceneListGrey(245));
        auto search = UIButton::buttonWithType(UIButtonTypeCustom);
        search->initWithFrame(CGRectMake(30, 10, width - 60, 30));
        search->setTitle(" 搜索其他景点", UIControlStateNormal);
        search->setTitleColor(sceneListGrey(153), UIControlStateNormal);
        search->setImage(UIImage::imageNamed("icon_search"), UIControlStateNormal);
        search->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        search->setBackgroundColor(UIColor::whiteColor());
        search->layer()->setCornerRadius(3);
        search->layer()->setBorderWidth(0.5);
        search->layer()->setBorderColor(sceneListGrey(236)->CGColor());
        search->addTarget(self<NSObject>(), SEL("clickSearchOtherSceneBtn", &KLSceneTableController::clickSearchOtherSceneBtn),
                          UIControlEventTouchUpInside);
        sectionHeader_->addSubview(search);
    }
    return sectionHeader_;
}
