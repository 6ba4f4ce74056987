/*
 * Runs the screen for adding friends: a table with the received requests, followed in the same
 * section by the people already accepted, and a second section of recommended people. Each load
 * sends two requests whose answers fill their own list in either order, while the accepted people
 * come from the local store; once both answers of the newest load are in, the overlay goes and the
 * empty-screen view is decided. A section exists only while it has rows, so the table methods all
 * have to agree on the same numbering. Row buttons find their person by the row number in their
 * tag, but whatever waits for an answer goes by cid, because the lists may have changed by then.
 */
#include "social/friends/KLFriendsAddListController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <utility>

#include "core/api/KLPhpClient.h"
#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/SimpleUserEntity.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLShakeDriverViewController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/KLLinks.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "social/friends/KLFriendsHeaderView.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLFriendsAddListController) {}
KELO_CLASS(KLFriendAddHeaderView) {}

namespace {

UIColorRef addListGrey() { return UIColor::colorWithWhite(245 / 255.0, 1); }

// Reads a field without trusting its type: a string is returned as it is, a number as its digits,
// so a cid sent as 123 becomes "123". An absent key, null or any other type gives an empty string,
// which the callers treat as "none".
std::string addListText(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) return {};
    const Json& value = record[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// Falls back to one shared empty object, so lookups can be chained without checking each level.
// The result refers into the record or to that static object, so the record has to outlive it.
const Json& addListObject(const Json& record, const char* key) {
    static const Json empty = Json::object();
    return record.is_object() && record.contains(key) && record[key].is_object() ? record[key] : empty;
}

// A received request: {"user_info": partner record, "comment"}; the person is user_info.user_info.
const Json& requestPartner(const Json& item) { return addListObject(item, "user_info"); }
// Goes down two levels, since the partner record has a "user_info" of its own: {"user_info":
// {"user_info": {"cid": "C1"}}} gives "C1". If a level is absent the result is empty.
std::string requestCid(const Json& item) { return addListText(addListObject(requestPartner(item), "user_info"), "cid"); }
// A recommended person is a partner record.
std::string partnerCid(const Json& partner) { return addListText(addListObject(partner, "user_info"), "cid"); }

// Shows the server's text if there is one and stays silent for no reply or an empty message.
void addListReplyMessage(const std::optional<Json>& reply) {
    const std::string message = reply ? addListText(*reply, "message") : std::string();
    if (!message.empty()) KLNotifyView::showMessage(message);
}

ValueDictionary addListParams() {
    ValueDictionary params;
    // Without a logged-in user the key is left out altogether, not sent empty.
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    return params;
}

void setOperation(KLFriendInfoViewCell& cell, const char* title, const char* image, bool enabled) {
    auto button = cell.operationBtn();
    button->setHidden(false);
    // Cells are reused, so title and image are set for both states each time. Set for one state
    // only, the button could still show an earlier row's text when it changes between enabled and
    // disabled.
    for (UIControlState state : {UIControlStateNormal, UIControlStateDisabled}) {
        button->setTitle(title, state);
        button->setImage(UIImage::imageNamed(image), state);
    }
    button->setEnabled(enabled);
}

// The two buttons side by side, each half the row.
[[maybe_unused]] const bool kFriendAddHeaderNibRegistered = [] {
    // Runs during static initialisation, before a screen can ask for the nib by name. The constant
    // itself is never read; only its initialiser matters. The function given here builds a new
    // header for each load.
    platform::registerNib(KLFriendAddHeaderView::kNibName, [](const id&, const ValueDictionary&) {
        auto header = alloc<KLFriendAddHeaderView>();
        header->initFromNib(CGRectMake(0, 0, 375, 60));
        header->setBackgroundColor(UIColor::whiteColor());
        header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto makeButton = [&](CGFloat x, const char* title, const char* image, UIViewAutoresizing mask) {
            auto button = UIButton::buttonWithType(UIButtonTypeCustom);
            // Half of the 375 the header is laid out for, so the second button starts at 187.5.
            // The flexible width and the one flexible margin let both halves widen with the
            // header.
            button->initFromNib(CGRectMake(x, 0, 187.5, 60));
            button->setTitle(title, UIControlStateNormal);
            button->setTitleColor(KLPalette::textMain(), UIControlStateNormal);
            button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
            button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
            button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 6, 0, 0));
            button->setAutoresizingMask(mask | UIViewAutoresizingFlexibleWidth);
            header->addSubview(button);
            return button;
        };
        header->setPhoneListBtn(makeButton(0, "添加通讯录好友", "icon_friend_telephone", UIViewAutoresizingFlexibleRightMargin));
        header->setInterestingPeopleBtn(makeButton(187.5, "可能感兴趣的人", "icon_good_friends", UIViewAutoresizingFlexibleLeftMargin));
        return std::vector<id>{header};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLFriendAddHeaderView> KLFriendAddHeaderView::loadFromNib() {
    // The registered function returns the header as its single object, so the last object is the
    // header.
    return loadLastNibObject<KLFriendAddHeaderView>(kNibName);
}

// ---- Life ----

void KLFriendsAddListController::init() {
    KLRefreshTableController::init();
    setTitle("添加好友");
}

void KLFriendsAddListController::viewDidLoad() {
    KLRefreshTableController::viewDidLoad();
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLFriendsAddListController::goBack));
    auto table = tableView();
    table->setBackgroundColor(addListGrey());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setShowsVerticalScrollIndicator(false);
    // The cells are later dequeued by this identifier together with an index path, which requires
    // it to be registered first.
    table->registerNibForCellReuseIdentifier(KLFriendInfoViewCell::kNibName, KLFriendInfoViewCell::kNibName);

    phoneListHeader_ = KLFriendsHeaderView::loadFromNib();
    interestingPeopleHeader_ = KLFriendsHeaderView::loadFromNib();
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    headerContainer_ = alloc<UIView>();
    CGFloat y = 0;
    // The height is not known yet; it is the sum of the rows that load below and is set after the
    // loop.
    headerContainer_->initWithFrame(CGRectMake(0, 0, width, 0));
    struct Row {
        std::shared_ptr<KLFriendsHeaderView> header;
        const char* icon;
        const char* text;
        SEL action;
    } const rows[] = {
        {phoneListHeader_, "icon_friend_telephone", "添加通讯录好友",
         SEL("clickHeaderphoneListBtn", &KLFriendsAddListController::clickHeaderphoneListBtn)},
        {interestingPeopleHeader_, "icon_good_friends", "可能感兴趣的人",
         SEL("clickHeaderInterestingPeopleBtn", &KLFriendsAddListController::clickHeaderInterestingPeopleBtn)},
    };
    for (const Row& row : rows) {
        // A header that did not load is skipped and takes up no height, so no gap remains.
        if (!row.header) continue;
        row.header->friendIcon()->setImage(UIImage::imageNamed(row.icon));
        row.header->desLabel()->setText(row.text);
        row.header->friendAddCountLabel()->setHidden(true);
        row.header->headerViewClickBtn()->addTarget(self(), row.action, UIControlEventTouchUpInside);
        // Each header keeps its own height and is placed under the one before. Two of 60 would sit
        // at 0 and 60 and make the container 120 high.
        const CGFloat height = row.header->bounds().size.height;
        row.header->setFrame(CGRectMake(0, y, width, height));
        row.header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        headerContainer_->addSubview(row.header);
        y += height;
    }
    headerContainer_->setFrame(CGRectMake(0, 0, width, y));
    headerContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The table takes the header's height from its frame when it is assigned, so this has to come
    // after the final frame is set.
    table->setTableHeaderView(headerContainer_);

    load(true);
}

void KLFriendsAddListController::viewWillAppear(bool animated) {
    KLRefreshTableController::viewWillAppear(animated);
    // The store may have changed while another screen lay on top, so a shown list of accepted
    // people is read again. An empty one waits for the next load.
    if (!accepted_.empty()) {
        accepted_ = KLFriendManger::getLocalmyAcceptAddFriendsList();
        tableView()->reloadData();
    }
    if (watermarkView_) KLHomeInfo::sharedInfo()->sync();
    // Paired with the end call in viewWillDisappear, which must use the same page name.
    UsageAnalytics::primary()->beginLogPageView(kPageName);
}

void KLFriendsAddListController::viewWillDisappear(bool animated) {
    KLRefreshTableController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kPageName);
}

void KLFriendsAddListController::viewDidLayoutSubviews() {
    KLRefreshTableController::viewDidLayoutSubviews();
    if (watermarkView_) {
        const CGRect table = tableView()->bounds();
        const CGFloat headerHeight = headerContainer_ ? headerContainer_->bounds().size.height : 0;
        // The empty-screen view fills what the header leaves free: a table 600 high with a header
        // of 120 gives 480. A header taller than the table gives 0, not a negative height.
        watermarkView_->setFrame(CGRectMake(0, 0, table.size.width, std::max<CGFloat>(0, table.size.height - headerHeight)));
    }
}

// ---- Loading ----

void KLFriendsAddListController::startRefreshing() { load(false); }

// Starts both requests side by side and may be called again while earlier ones are still under
// way. The overlay belongs to the first load; a pull to refresh comes here without it.
void KLFriendsAddListController::load(bool withOverlay) {
    // Each pair of callbacks keeps the number of its own load. If a refresh raises it from 1 to 2,
    // late answers of load 1 are recognised and do not count for load 2.
    const int generation = ++loadGeneration_;
    // One for each request below, and each callback calls answerArrived exactly once, whether it
    // succeeded or not. Another request needs a higher number here, or the wait ends before its
    // answer.
    answersAwaited_ = 2;
    if (withOverlay) {
        UIView_Loading::showLoading(view());
        // Remembered apart from the load that set it: a refresh during the first load does not
        // clear this, and its answers then take the overlay away.
        overlayShown_ = true;
    }
    // The screen may be closed before an answer comes. The weak pointer neither keeps it alive nor
    // lets the callbacks touch it afterwards.
    std::weak_ptr<KLFriendsAddListController> weak = self<KLFriendsAddListController>();

    ValueDictionary requestParams = addListParams();
    requestParams.set("page_size", std::int64_t(kRequestsPageSize));
    // A single callback gets every outcome in this form of the call, so it has to tell success
    // from failure itself. handleRequest() uses the form with two.
    KLPhpClient::request("/User/getFriendAddedRequest", requestParams, [weak, generation](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        if (!error && KLPhpClient::replyHasCode(reply, 0)) {
            // The conditional yields a temporary, and binding it to the const reference keeps it
            // alive to the end of the block.
            const Json& list = reply->contains("requests") ? (*reply)["requests"] : Json();
            // Cleared only once the reply is known to be good, so a failed refresh leaves the old
            // rows in place. A good reply without a proper list does empty it.
            me->requests_.clear();
            if (list.is_array()) {
                for (const Json& item : list) {
                    if (item.is_object()) me->requests_.push_back(item);
                }
            }
        } else {
            KLPhpClient::showFailure(error, reply);
        }
        // The table is reloaded after a failure as well, because load() has also replaced
        // accepted_, and those rows need showing whatever the server said.
        me->tableView()->reloadData();
        me->answerArrived(generation);
    });

    // These people come from the local store, so they can be listed even if both requests fail.
    accepted_ = KLFriendManger::getLocalmyAcceptAddFriendsList();

    ValueDictionary recommendParams = addListParams();
    // Only the first page is ever asked for, in keeping with answerArrived(), which switches
    // loading more off.
    recommendParams.set("page", std::int64_t(1));
    recommendParams.set("page_size", std::int64_t(kRecommendedPageSize));
    KLPhpClient::request("/User/getRecommendedFriends", recommendParams, [weak, generation](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        if (!error && KLPhpClient::replyHasCode(reply, 0)) {
            const Json& list = reply->contains("friends") ? (*reply)["friends"] : Json();
            me->recommended_.clear();
            if (list.is_array()) {
                for (const Json& item : list) {
                    if (item.is_object()) me->recommended_.push_back(item);
                }
            }
            me->tableView()->reloadData();
        } else {
            KLPhpClient::showFailure(error, reply);
        }
        me->answerArrived(generation);
    });
}

// The first answer to come back stops the refresh spinner, the last one ends the wait. With two
// answers awaited the first brings the count to 1 and returns, the second brings it to 0 and goes
// on. The load number is compared before the count is lowered, so an older answer can't use up one
// of the newer load's.
void KLFriendsAddListController::answerArrived(int generation) {
    setCanLoadMore(false);
    stopRefreshing();
    // An answer of an older load still fills its list; only the newest load ends the wait.
    if (generation != loadGeneration_ || --answersAwaited_ > 0) return;
    if (overlayShown_) {
        UIView_Loading::hideLoading(view());
        overlayShown_ = false;
    }
    // Decided only now, with both answers in. After the first alone the screen could be called
    // empty while the other list is still on its way.
    updateWatermark();
}

// Can be called in any state: it removes the view when there is someone to list, keeps it when it
// is already up, and otherwise builds it. A set watermarkView_ means it is on screen, which the
// layout code relies on.
void KLFriendsAddListController::updateWatermark() {
    const bool empty = requests_.empty() && accepted_.empty() && recommended_.empty();
    auto table = tableView();
    if (!empty) {
        if (watermarkView_) {
            watermarkView_->removeFromSuperview();
            watermarkView_.reset();
            table->setTableFooterView(nullptr);
        }
        return;
    }
    if (watermarkView_) return;
    watermarkView_ = KLBookOrderWatermarkView::loadFromNib();
    // If the view can't be loaded the pointer stays null, so the next load tries again.
    if (!watermarkView_) return;
    watermarkView_->blankImageView()->setImage(UIImage::imageNamed("icon_no_people_blank"));
    watermarkView_->tipLabel()->setText("此处空无一人");
    auto link = watermarkView_->linkBtn();
    link->setTitle("摇一摇发现顺路小伙伴", UIControlStateNormal);
    link->addTarget(self(), SEL("waterBtnClick", &KLFriendsAddListController::waterBtnClick), UIControlEventTouchUpInside);
    // Checked once, when the view is built. The link leads to the shake screen and is offered only
    // to a user whose address details are complete.
    link->setHidden(!KLUser::currentUser()->addressInfoCompleted());
    const CGFloat headerHeight = headerContainer_ ? headerContainer_->bounds().size.height : 0;
    watermarkView_->setFrame(CGRectMake(0, 0, table->bounds().size.width, std::max<CGFloat>(0, table->bounds().size.height - headerHeight)));
    // Assigned after its frame is set, because the table reserves space for the footer by the
    // frame's height.
    table->setTableFooterView(watermarkView_);
}

// ---- People ----

std::optional<std::size_t> KLFriendsAddListController::requestIndexOf(const std::string& cid) const {
    // Rows are searched by cid each time, because an index kept from before a request may point at
    // someone else once the list has changed.
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        if (requestCid(requests_[i]) == cid) return i;
    }
    return std::nullopt;
}

// Does the same for the recommended people, whose cid sits one level higher than in a request.
std::optional<std::size_t> KLFriendsAddListController::recommendedIndexOf(const std::string& cid) const {
    for (std::size_t i = 0; i < recommended_.size(); ++i) {
        if (partnerCid(recommended_[i]) == cid) return i;
    }
    return std::nullopt;
}

// Follows the row order of the table: with 3 requests and 2 accepted people in section 0, row 1 is
// requests_[1], row 4 is accepted_[1] and row 5 is nobody. An empty result means there is no
// profile to open.
std::string KLFriendsAddListController::cidAtIndexPath(const NSIndexPath& indexPath) const {
    // A negative row is raised to 0 first, since the cast to an unsigned type would turn it into a
    // huge number.
    const auto row = static_cast<std::size_t>(std::max<NSInteger>(0, indexPath.row()));
    if (hasRequestsSection() && indexPath.section() == 0) {
        if (row < requests_.size()) return requestCid(requests_[row]);
        if (row - requests_.size() < accepted_.size()) return accepted_[row - requests_.size()]->cid();
        return {};
    }
    if (indexPath.section() == recommendedSection() && row < recommended_.size()) return partnerCid(recommended_[row]);
    return {};
}

// Does nothing if the person has left the list. Section 0 is certain here, because a request that
// was found means the requests section exists, and it comes first.
void KLFriendsAddListController::reloadRequestRowOf(const std::string& cid) {
    if (auto index = requestIndexOf(cid)) {
        tableView()->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(*index), 0)},
                                            UITableViewRowAnimationNone);
    }
}

// The section number is asked for, not fixed: recommended people are in section 1 below the
// requests and in section 0 without them.
void KLFriendsAddListController::reloadRecommendedRowOf(const std::string& cid) {
    if (auto index = recommendedIndexOf(cid)) {
        tableView()->reloadRowsAtIndexPaths(
            {NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(*index), recommendedSection())}, UITableViewRowAnimationNone);
    }
}

void KLFriendsAddListController::clickAcceptBtn(const std::shared_ptr<UIButton>& button) {
    UsageAnalytics::primary()->event("all_friend_apply");
    // The tag is the row number the cell was given when it was built, and the list may have become
    // shorter since, so it is checked before use.
    if (!button || button->tag() < 0 || static_cast<std::size_t>(button->tag()) >= requests_.size()) return;
    // The requester as the row showed it at the tap: the list may change before the answer.
    const Json item = requests_[static_cast<std::size_t>(button->tag())];
    const std::string cid = requestCid(item);
    if (cid.empty()) return;
    // The answer comes later, so the callback works with copies and looks the person up again. The
    // mark for the row is set only if the request is still listed, but the new friend is written
    // to the store in either case, together with the comment.
    handleRequest(cid, 1, [item, cid](KLFriendsAddListController& me) {
        if (me.requestIndexOf(cid)) {
            me.acceptedCids_.insert(cid);
            me.reloadRequestRowOf(cid);
        }
        KLFriendManger::addorUpdateLocalMyAcceptFriends(ChatUserEntity::fromJson(requestPartner(item)), addListText(item, "comment"));
    });
}

// Sends the user's decision, 1 to accept and 2 to decline, and runs done only if the server
// agrees. done receives the screen as an argument after the check that it still exists, so callers
// must not capture it themselves.
void KLFriendsAddListController::handleRequest(const std::string& cid, int op, std::function<void(KLFriendsAddListController&)> done) {
    UIView_Loading::showLoading(view());
    ValueDictionary params = addListParams();
    params.set("friend_cid", cid);
    params.set("op", std::int64_t(op));
    std::weak_ptr<KLFriendsAddListController> weak = self<KLFriendsAddListController>();
    KLPhpClient::request(
        "/User/handleFriendAddedRequest", params,
        [weak, done](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->view());
            done(*me);
            addListReplyMessage(reply);
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            // Both outcomes have to take the overlay down, or the screen would stay covered after
            // a failure.
            UIView_Loading::hideLoading(me->view());
            KLPhpClient::showFailure(error, reply);
        });
}

void KLFriendsAddListController::clickRequestFriendBtn(const std::shared_ptr<UIButton>& button) {
    UsageAnalytics::primary()->event("all_friend_addfriend");
    if (!button || button->tag() < 0 || static_cast<std::size_t>(button->tag()) >= recommended_.size()) return;
    const Json& partner = recommended_[static_cast<std::size_t>(button->tag())];
    auto entry = ChatUserEntity::fromJson(partner);
    if (!entry || !entry->user_info) return;
    // The result comes back as a bare number, so the person is noted here for addFriendResult() to
    // pick up.
    openFormCid_ = entry->user_info->cid;
    // Made at the first use and held by the screen, so that it outlives this method while the
    // operation is still under way.
    if (!friendManager_) friendManager_ = alloc<KLFriendManger>();
    friendManager_->setAddFriendOperationDelegate(std::dynamic_pointer_cast<KLAddFriendOperationDelegate>(self<NSObject>()));
    friendManager_->addFriendOperation(entry->user_info, entry->last_ride_time, std::nullopt);
}

void KLFriendsAddListController::addFriendResult(long result) {
    // Takes the noted cid and clears it in one step, so a second result for the same tap finds
    // nobody and marks nothing.
    const auto cid = std::exchange(openFormCid_, std::nullopt);
    // A person no longer listed keeps no mark.
    if (result == 0 || !cid || !recommendedIndexOf(*cid)) return;
    // A result of 0 has been turned away above, so each stored mark means that the row no longer
    // offers the add button. It is kept by cid and therefore holds when a reload changes the
    // order.
    addedMarks_[*cid] = result;
    reloadRecommendedRowOf(*cid);
}

void KLFriendsAddListController::pushByName(const char* className) {
    // The contacts and recommended screens are found by name, so this screen stands without them.
    Class cls = NSClassFromString(className);
    // An unknown name, or a class that is not a view controller, gives null and the tap has no
    // effect.
    auto screen = cls ? std::dynamic_pointer_cast<UIViewController>(cls->create()) : nullptr;
    if (!screen) return;
    screen->init();
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void KLFriendsAddListController::clickHeaderphoneListBtn() { pushByName("KLContactListController"); }

void KLFriendsAddListController::clickHeaderInterestingPeopleBtn() {
    UsageAnalytics::primary()->event("all_friend_interesting");
    pushByName("KLRecommendedFriendsListController");
}

void KLFriendsAddListController::waterBtnClick() {
    // A storyboard that can't be found, or one without an initial screen, leaves the tap without
    // effect.
    auto board = UIStoryboard::storyboardWithName(KLShakeDriverViewController::kStoryboardName, nullptr);
    auto shake = board ? board->instantiateInitialViewController() : nullptr;
    if (!shake) return;
    if (auto navigation = navigationController()) navigation->pushViewController(shake, true);
}

// ---- Table ----

std::optional<NSInteger> KLFriendsAddListController::numberOfSectionsInTableView(const UITableViewRef&) {
    // With both lists there are 2 sections. With recommended people alone there is 1, and it then
    // has the number 0; with nobody at all there are none.
    return (hasRequestsSection() ? 1 : 0) + (recommended_.empty() ? 0 : 1);
}

NSInteger KLFriendsAddListController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    // The sum of both lists, 3 requests and 2 accepted people making 5 rows. The cell, height and
    // delete methods split the rows at requests_.size() in the same way.
    if (hasRequestsSection() && section == 0) return static_cast<NSInteger>(requests_.size() + accepted_.size());
    return static_cast<NSInteger>(recommended_.size());
}

// Measures the comment with the width and font of a real label from a cell that is loaded once and
// never shown. A height above 18 counts as more than one line: 17 gives the normal row, 34 the
// tall one. Without a label to measure by, the normal height is used.
CGFloat KLFriendsAddListController::requestRowHeight(const std::string& comment) {
    if (!measuringCell_) measuringCell_ = loadLastNibObject<KLFriendInfoViewCell>(KLFriendInfoViewCell::kNibName);
    auto label = measuringCell_ ? measuringCell_->descLabel2() : nullptr;
    if (!label) return kRequestRowHeight;
    const CGSize size = ApplicationUtils::CGSizeWithSize(CGSizeMake(label->frame().size.width, 0), comment,
                                                         static_cast<int>(label->font()->pointSize()));
    return size.height > 18 ? kTallRequestRowHeight : kRequestRowHeight;
}

UITableViewCellRef KLFriendsAddListController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                              const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLFriendInfoViewCell>(
        tableView->dequeueReusableCellWithIdentifier(KLFriendInfoViewCell::kNibName, indexPath));
    // The table must be given a cell in any case, so one of another type is passed on without
    // being filled in.
    if (!cell) return tableView->dequeueReusableCellWithIdentifier(KLFriendInfoViewCell::kNibName, indexPath);
    auto button = cell->operationBtn();
    // This is the number the tap handlers use as an index into requests_ or recommended_.
    button->setTag(indexPath.row());
    const SEL accept("clickAcceptBtn:", &KLFriendsAddListController::clickAcceptBtn);
    const SEL add("clickRequestFriendBtn:", &KLFriendsAddListController::clickRequestFriendBtn);
    // A reused cell still has the target of its previous row. Left in place, a tap on a
    // recommended person could also accept a request that has the same row number.
    button->removeTarget(this, accept, UIControlEventTouchUpInside);
    button->removeTarget(this, add, UIControlEventTouchUpInside);
    const auto row = static_cast<std::size_t>(indexPath.row());
    std::string comment;

    if (hasRequestsSection() && indexPath.section() == 0) {
        cell->descLabel1()->setText("想添加您为好友");
        if (row < requests_.size()) {
            const Json& item = requests_[row];
            cell->setChatUser(ChatUserEntity::fromJson(requestPartner(item)));
            comment = addListText(item, "comment");
            // Someone accepted on this screen stays among the requests until the next load, with
            // the button disabled, so the row does not vanish under the user's finger.
            if (acceptedCids_.count(requestCid(item))) {
                setOperation(*cell, "已添加", "icon_not_accept", false);
            } else {
                setOperation(*cell, "接受", "icon_accept", true);
                button->addTarget(self(), accept, UIControlEventTouchUpInside);
            }
        } else if (row - requests_.size() < accepted_.size()) {
            const auto& record = accepted_[row - requests_.size()];
            cell->setRealmUserInfo(record);
            comment = record->requestComment();
            // No tap handler is added here, which matters because the tag of such a row lies
            // beyond the end of requests_.
            setOperation(*cell, "已添加", "icon_not_accept", false);
        }
        cell->descLabel2()->setText(comment);
        // One line, or two for a long request text.
        CGRect frame = cell->descLabel2()->frame();
        // The label's height comes from the same measurement as the row's: 34 in a tall row, 17 in
        // a normal one. Measuring in two different ways could cut off the text or leave a gap.
        frame.size.height = requestRowHeight(comment) == kTallRequestRowHeight ? 34 : 17;
        cell->descLabel2()->setFrame(frame);
        return cell;
    }

    if (row >= recommended_.size()) return cell;
    const Json& partner = recommended_[row];
    cell->setChatUser(ChatUserEntity::fromJson(partner));
    const std::string rideTime = addListText(partner, "last_ride_time");
    // With no ride time the whole line stays empty, so the prefix never stands alone.
    cell->descLabel1()->setText(rideTime.empty() ? std::string()
                                                 : "最近拼车:" + ApplicationUtils::formatBasicTime(rideTime, "MM月dd日"));
    // Cleared because the cell may have shown a request's comment before.
    cell->descLabel2()->setText({});
    // No mark means the person can still be added. A mark of 1 shows them as a friend already, and
    // any other value as waiting for the other side to confirm.
    auto mark = addedMarks_.find(partnerCid(partner));
    if (mark == addedMarks_.end()) {
        setOperation(*cell, "加好友", "icon_add_friend_small", true);
        button->addTarget(self(), add, UIControlEventTouchUpInside);
    } else if (mark->second == 1) {
        setOperation(*cell, "已添加", "icon_not_accept", false);
    } else {
        setOperation(*cell, "待验证", "icon_vertify_friend", false);
    }
    return cell;
}

std::optional<CGFloat> KLFriendsAddListController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                   const NSIndexPath& indexPath) {
    // Recommended rows have one fixed height. In the requests section the height depends on the
    // comment, so the text is looked up in the same place as in the cell method.
    if (!(hasRequestsSection() && indexPath.section() == 0)) return kRecommendedRowHeight;
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < requests_.size()) return requestRowHeight(addListText(requests_[row], "comment"));
    if (row - requests_.size() < accepted_.size()) return requestRowHeight(accepted_[row - requests_.size()]->requestComment());
    return kRequestRowHeight;
}

std::optional<CGFloat> KLFriendsAddListController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return kSectionHeaderHeight;
}

std::optional<UIViewRef> KLFriendsAddListController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                    NSInteger section) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, 0, tableView->bounds().size.width, kSectionHeaderHeight));
    label->setBackgroundColor(addListGrey());
    label->setTextColor(UIColor::colorWithWhite(0.4, 1));
    label->setFont(UIFont::systemFontOfSize(15));
    // The leading spaces stand in for a left margin, as a plain label draws its text right at the
    // edge.
    label->setText(hasRequestsSection() && section == 0 ? "    好友申请" : "    好友推荐");
    return UIViewRef(label);
}

void KLFriendsAddListController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Found before anything is pushed; a row without a usable cid opens no profile.
    const std::string cid = cidAtIndexPath(indexPath);
    if (cid.empty()) return;
    auto profile = KLLinks::profileScreen({.cid = cid, .ignoreRole = true});
    if (auto navigation = navigationController()) navigation->pushViewController(profile, true);
}

std::optional<bool> KLFriendsAddListController::tableViewCanEditRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    // Recommended people can't be swiped away; there is nothing on the server or in the store to
    // delete for them.
    return hasRequestsSection() && indexPath.section() == 0;
}

std::optional<std::string> KLFriendsAddListController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    const UITableViewRef&, const NSIndexPath&) {
    return std::string("删除");
}

void KLFriendsAddListController::tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                                            UITableViewCellEditingStyle editingStyle,
                                                                            const NSIndexPath& indexPath) {
    // Handles three kinds of row: an open request is declined on the server first, one accepted on
    // this screen and one from the store are dealt with locally. Other edits and the recommended
    // section end here.
    if (editingStyle != UITableViewCellEditingStyleDelete || !(hasRequestsSection() && indexPath.section() == 0)) return;
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row < requests_.size()) {
        // Copied out before anything is erased, because it is needed after the row is gone and in
        // the callback.
        const std::string cid = requestCid(requests_[row]);
        if (!acceptedCids_.count(cid)) {
            // Declined on the server; the person leaves the list wherever the row now is.
            return handleRequest(cid, 2, [cid](KLFriendsAddListController& me) {
                if (auto index = me.requestIndexOf(cid)) {
                    me.requests_.erase(me.requests_.begin() + static_cast<std::ptrdiff_t>(*index));
                    me.tableView()->reloadData();
                }
            });
        }
        // Accepted here already: the server has nothing more to do with it.
        KLFriendManger::removeLocalAcceptAddFriendWithCid(cid);
        // The mark has to go along with the row. Left behind, it would show a later request from
        // the same person as accepted already.
        acceptedCids_.erase(cid);
        requests_.erase(requests_.begin() + static_cast<std::ptrdiff_t>(row));
        // A full reload gives the remaining buttons new tags. Removing just this row would leave
        // the visible rows below with numbers one too high, and a tap would then hit the wrong
        // request.
        tableView->reloadData();
        return;
    }
    if (row - requests_.size() >= accepted_.size()) return;
    // Has to come before the erase below, since the cid is read from the record. The store keeps
    // the record as a friend and only drops it from the accepted list.
    KLFriendManger::removeLocalAcceptAddFriendWithCid(accepted_[row - requests_.size()]->cid());
    accepted_.erase(accepted_.begin() + static_cast<std::ptrdiff_t>(row - requests_.size()));
    // Asked after the erase, because the table compares its sections and rows with the lists once
    // the change is made. If this was the last row, the section itself is gone: one accepted
    // person and some recommended ones make 2 sections before and 1 after, so deleting only the
    // row would not add up.
    if (hasRequestsSection()) {
        tableView->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);
    } else {
        tableView->deleteSections({0}, UITableViewRowAnimationFade);
    }
}
