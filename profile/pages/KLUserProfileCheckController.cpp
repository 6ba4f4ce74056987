/*
 * Shows the profile of the user named by checkid as a table whose sections are worked out afresh
 * from the loaded data whenever the table asks. Loading the view starts three independent
 * requests, for the user record, the tags and the industry list; the record's arrival starts a
 * fourth, for post thumbnails. Replies fill fields and then call reloadWhenReady, which reloads
 * only when both record and industries are in. The record also drives the title, the bottom button
 * and the menu, and its friend and block states change as those are used. Request callbacks hold
 * the screen weakly, so a late reply to a closed screen changes nothing.
 */
#include "profile/pages/KLUserProfileCheckController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/HttpManager.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/KLPhpClient.h"
#include "core/api/NSString+Encoding.h"
#include "core/model/DriverEntity.h"
#include "core/model/IndustyEntityList.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UIToolbar.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/pages/KLUserCommentsFooterCell.h"
#include "profile/pages/KLUserHomePageBottomView.h"
#include "profile/pages/PersonalHomePageRows.h"
#include "ratings/KLCommentEntranceCell.h"
#include "ratings/KLUserCommentsCell.h"
#include "ratings/KLUserManager.h"
#include "ratings/KLUserMoreCommentsViewController.h"
#include "ratings/tags/KLImpressionTagModel.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLScreenNames.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

// These values can be set by name from outside. viewDidLoad reads ignoreRole and checkrole once
// and starts the requests with checkid, so they have to be in place before the view loads.
KELO_CLASS(KLUserProfileCheckController) {
    cls.property("checkid", &Self::checkid, &Self::setCheckid);
    cls.property("checkrole", &Self::storedCheckrole, &Self::setCheckrole);
    cls.property("ignoreRole", &Self::ignoreRole, &Self::setIgnoreRole);
}

namespace {

constexpr const char* kCheckHeaderIdentifier = "profileHeaderCell";
constexpr const char* kCheckFooterIdentifier = "commentsFooterCell";
constexpr CGFloat kCheckSectionGap = 10;
constexpr CGFloat kCheckTableFooterHeight = 65;
constexpr CGFloat kCheckMenuButtonSide = 44;
constexpr const char* kCheckBlockText =
    "屏蔽对方后，您和对方彼此都无法看到对方的订单，且无法聊天会话。您可以在底栏“我的” - “设置” - “屏蔽名单”中"
    "\x1D"
    "查看所有已屏蔽的用户并进行解除操作。";

// Takes the nib's first top-level object, giving a cell that lives outside the table's reuse pool
// and serves only for measuring. The result is null when the nib is missing, is empty or starts
// with an object of another class, so callers need a fallback height.
template <class Cell>
std::shared_ptr<Cell> checkCellFromNib(const char* name) {
    auto nib = UINib::nibWithNibName(name, nullptr);
    auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<std::shared_ptr<NSObject>>{};
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<Cell>(objects.front());
}

// Without a session record this is an empty string, and the callers still go ahead with it.
std::string ownCid() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->cid : std::string();
}

// The thumbnail and tag requests' message rule: any non-empty message, also after a success;
// without a reply, the error's description.
void toastCheckReply(const NSErrorPtr& error, const std::optional<Json>& reply) {
    // The error counts only when there is no reply at all. An error that comes together with a
    // reply is not shown; the reply's own message decides.
    if (!reply) {
        if (error) KLNotifyView::showMessage(error->localizedDescription());
        return;
    }
    if (!platform::hasKey(*reply, "message")) return;
    if (auto message = platform::stringValue(*reply, "message"); message && !message->empty()) KLNotifyView::showMessage(*message);
}

}  // namespace

// ---- Role ----

bool KLUserProfileCheckController::isCheckingDriver() const {
    // With roles in force the answer is simply the stored role, 2 for a driver. With roles ignored
    // it comes from the record: a driver entry with an id and allVerified equal to 3. Before the
    // record arrives both role tests are false.
    if (!userInfo_) return false;
    if (!ignoreCheckRole_) return checkrole_ == 2;
    const auto& driver = userInfo_->driverInfo;
    return driver && !driver->cid.empty() && driver->allVerified == 3;
}

// Not the plain opposite of isCheckingDriver. With roles ignored, no driver entry gives passenger,
// an entry with an id and allVerified 1 gives passenger, the same entry with 3 gives driver, and
// an entry with an empty id gives neither, so code that tests one must not assume the other.
bool KLUserProfileCheckController::isCheckingPassenger() const {
    if (!userInfo_) return false;
    if (!ignoreCheckRole_) return checkrole_ == 1;
    const auto& driver = userInfo_->driverInfo;
    return !driver || (!driver->cid.empty() && driver->allVerified != 3);
}

// A section's number is its position in this list, so numbers shift as data arrives. For checkrole
// 2, no tags and 4 driver reviews the list is Header, Posts, Car, Details, Signature, Reviews,
// which makes Reviews number 5; once tags load it becomes 6. Code should therefore go through
// sectionAt and not compare fixed numbers beyond the first two.
std::vector<KLUserProfileCheckController::Section> KLUserProfileCheckController::sections() const {
    std::vector<Section> shown;
    // The header names the industry: nothing shows until both are in, whatever their order.
    if (!userInfo_ || !industryCacheArr_) return shown;
    shown = {Section::Header, Section::Posts};
    if (isCheckingDriver() && !ignoreCheckRole_) shown.push_back(Section::Car);
    shown.push_back(Section::Details);
    shown.push_back(Section::Signature);
    // The pointer is dereferenced without a check: viewDidLoad creates the vector before it sends
    // the requests whose replies open the guard above.
    if (!tagModels_->empty()) shown.push_back(Section::Tags);
    if (!ignoreCheckRole_) {
        const auto& stat = userInfo_->stat_info;
        // Only the count for the role being viewed matters: a user seen as a driver with 0 driver
        // reviews and 5 passenger reviews gets no reviews section. A record without statistics
        // counts as 0.
        const long reviews = !stat ? 0
                             : isCheckingDriver()    ? stat->as_driver_reviews_num
                             : isCheckingPassenger() ? stat->as_passenger_reviews_num
                                                     : 0;
        if (reviews > 0) shown.push_back(Section::Reviews);
    }
    return shown;
}

// Turns a table index into a kind, with nullopt for an index outside the current list. What that
// means is left to the caller: the row count becomes 0, while the cell and height methods fall
// back to Header.
std::optional<KLUserProfileCheckController::Section> KLUserProfileCheckController::sectionAt(NSInteger section) const {
    const auto shown = sections();
    if (section < 0 || section >= static_cast<NSInteger>(shown.size())) return std::nullopt;
    return shown[static_cast<std::size_t>(section)];
}

// ---- Life cycle ----

void KLUserProfileCheckController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    auto table = tableView();
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    table->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    const CGRect bounds = view()->bounds();
    bottomView_ = alloc<UIView>();
    bottomView_->initWithFrame(CGRectMake(0, bounds.size.height - kBottomBarHeight, bounds.size.width, kBottomBarHeight));
    // A flexible top margin with a fixed height keeps the bar on the lower edge when the root view
    // changes size after loading, and the flexible width keeps it as wide as the view.
    bottomView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // The toolbar serves as the bar's background. The view with the actual button is added over it
    // later, when the user record arrives.
    auto toolbar = alloc<UIToolbar>();
    toolbar->initWithFrame(bottomView_->bounds());
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    bottomView_->addSubview(toolbar);
    view()->addSubview(bottomView_);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLUserProfileCheckController::goBack));

    // Only the exact string "1" switches the role checks off. This has to be settled before the
    // requests start, because titles, sections and cells all depend on it.
    if (ignoreRole_ == "1") ignoreCheckRole_ = true;
    // One vector serves for the whole life of the screen: requestTags refills it in place, and the
    // tags cells are handed this same pointer.
    tagModels_ = std::make_shared<std::vector<KLImpressionTagModelRef>>();
    // A negative height means that the tags cell has not reported one yet, so the row is measured
    // instead.
    tagsCellHeight_ = -1;
    // A role that was never set is treated as 1, the passenger view.
    if (checkrole_ == 0) checkrole_ = 1;

    table->registerNibForCellReuseIdentifier(KLUserProfileHeaderV2Cell::kNibName, kCheckHeaderIdentifier);
    table->registerNibForCellReuseIdentifier(kDriverCarInfoCellNib, "driverInfoCell");
    table->registerNibForCellReuseIdentifier(KLMyTagsCell::kNibName, KLMyTagsCell::kReuseIdentifier);
    table->registerNibForCellReuseIdentifier(KLUserCommentsCell::kNibName, KLUserCommentsCell::kReuseIdentifier);
    table->registerClassForCellReuseIdentifier<KLUserCommentsFooterCell>(kCheckFooterIdentifier);
    // These three cells use their nib name as the reuse identifier too, so the dequeue calls below
    // must pass kNibName for them.
    for (const char* nib : {KLUserInfoDetailCell::kNibName, KLUserDynamicInfoCell::kNibName, KLCommentEntranceCell::kNibName}) {
        table->registerNibForCellReuseIdentifier(nib, nib);
    }
    // The rows scroll clear of the bar along the bottom.
    table->setContentInset(UIEdgeInsetsMake(0, 0, kBottomBarHeight, 0));
    // Leaves 65 points of empty space after the last row, in addition to the inset set above.
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, bounds.size.width, kCheckTableFooterHeight));
    table->setTableFooterView(footer);

    // The requests come last because their replies use what is set up above, the tag vector in
    // particular. Their own order does not matter, as reloadWhenReady copes with replies in any
    // sequence.
    requestUserInfo();
    requestTags();
    requestIndustries();
}

void KLUserProfileCheckController::viewWillLayoutSubviews() {
    KLBaseTableController::viewWillLayoutSubviews();
    // The bar along the bottom takes the table's last 50 points, on every pass: the base
    // screen places the table by its own bar's state.
    auto table = tableView();
    CGRect frame = table->frame();
    // For example, with a view 667 points high, a 50 point bar and a table starting at 64, the
    // table gets 667 - 50 - 64 = 553 points. The lower limit of 0 avoids a negative height when
    // the view is very short.
    const CGFloat height = std::max<CGFloat>(0, view()->bounds().size.height - kBottomBarHeight - frame.origin.y);
    // The frame is written only when the height differs, so a layout that has settled does not
    // disturb the table again.
    if (frame.size.height != height) {
        frame.size.height = height;
        table->setFrame(frame);
    }
    tableShortened_ = true;
    if (bottomView_) view()->bringSubviewToFront(bottomView_);
}

// The copy of the menu button lies on the bar's own, once the bar has placed its items (the
// bar is laid out after the screen's root view).
void KLUserProfileCheckController::viewDidLayoutSubviews() {
    KLBaseTableController::viewDidLayoutSubviews();
    if (!customMoreBtn_ || !moreBtn_) return;
    // Forces the bar's pending layout now; otherwise the frame read below could still be the one
    // from before its items were placed.
    if (auto bar = navigationBar()) bar->layoutIfNeeded();
    // Until the button sits in the bar there is nothing to convert from, and the copy keeps the
    // provisional frame given in userInfoArrived.
    if (!moreBtn_->superview()) return;
    // The button's frame is expressed in its superview's coordinates, so it is converted from
    // there into the root view, where the copy lives.
    customMoreBtn_->setFrame(moreBtn_->superview()->convertRectToView(moreBtn_->frame(), view().get()));
    view()->bringSubviewToFront(customMoreBtn_);
}

void KLUserProfileCheckController::viewWillAppear(bool animated) {
    KLBaseTableController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kPageName);
}

// Closes the page visit opened in viewWillAppear, under the same page name.
void KLUserProfileCheckController::viewDidDisappear(bool animated) {
    KLBaseTableController::viewDidDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kPageName);
}

// Adds nothing to the base behaviour, but gives this class a member of its own whose address the
// selector in viewDidLoad can take.
void KLUserProfileCheckController::goBack() { KLBaseTableController::goBack(); }

// ---- Requests ----

void KLUserProfileCheckController::requestUserInfo() {
    // Without an id nothing is requested, so no record arrives and sections() stays empty.
    if (checkid_.empty()) return;
    UIView_Loading::showLoading(contentView());
    // The bottom bar and the menu stay out of reach while there is no record to act on. The first
    // callback shows them again whatever status it carries; the error callback leaves them hidden.
    showBarButtons(false);
    ValueDictionary params;
    params.set("user_cid", ownCid());
    params.set("queried_user_cid", checkid_);
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getUserSimpleInfo", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            me->showBarButtons(true);
            // A missing status is treated like a failing one. Either way the page keeps no record,
            // and a message is shown only if the status brings a non-empty one.
            if (!status || status->code() != 0) {
                if (status && status->message() && !status->message()->empty()) KLNotifyView::showMessage(*status->message());
                return;
            }
            auto info = std::dynamic_pointer_cast<UserSimpleInfo>(model);
            // A reply of another type, or one without a user in it, ends here without a message,
            // and the table stays empty.
            if (!info || !info->userinfo) return;
            me->userInfo_ = info->userinfo;
            KLFriendManger::updateLocalFriend(me->userInfo_);
            me->userInfoArrived();
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            if (error) KLNotifyView::showMessage(error->localizedDescription());
        },
        HttpModelClass::of<UserSimpleInfo>());
}

void KLUserProfileCheckController::requestPostThumbs() {
    if (checkid_.empty()) return;
    ValueDictionary params;
    params.set("cid", KLAuth::userCid().value_or(""));
    params.set("usercid", checkid_);
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    KLPhpClient::request("/User/userInfoGet", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        // The list is touched only when the reply has code 0 and carries a user record. A failed
        // request therefore keeps the earlier thumbnails, while a valid record without a list
        // empties them.
        if (reply && KLPhpClient::replyHasCode(reply, 0)) {
            // Another user's record: whatever it carries, the session's token stays the
            // current user's own.
            if (const Json* record = platform::jsonMember(*reply, "userinfo"); record && record->is_object()) {
                me->postThumbsList_.clear();
                if (const Json* thumbs = platform::jsonMember(*record, "post_thumbs_list"); thumbs && thumbs->is_array()) {
                    for (const Json& address : *thumbs) {
                        // Entries that are not strings are skipped, so two addresses with a null
                        // between them give a list of two.
                        if (address.is_string()) me->postThumbsList_.push_back(address.get<std::string>());
                    }
                }
                me->reloadWhenReady();
            }
        }
        toastCheckReply(error, reply);
    });
}

void KLUserProfileCheckController::requestTags() {
    if (checkid_.empty()) return;
    ValueDictionary params;
    params.set("user_cid", KLUser::currentUser()->valueForProperty("cid").stringValue().value_or(""));
    params.set("query_cid", checkid_);
    params.set("sort_by", "approve_desc");
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    KLPhpClient::request("/User/getUserTags", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        if (reply && KLPhpClient::replyHasCode(reply, 0)) {
            const auto loaded = impressionTagsOfReply(*reply);
            // Replaces the contents and not the vector itself, because cells have been given the
            // shared pointer.
            me->tagModels_->assign(loaded.begin(), loaded.end());
            // The display settings are put on the tag models and not on a cell, so the cell that
            // measures the row and the cell that is shown work from the same state.
            for (const auto& tag : *me->tagModels_) {
                tag->setControlStyle(0);
                tag->setAgreeEnabled(false);
            }
            me->reloadWhenReady();
        }
        toastCheckReply(error, reply);
    });
}

void KLUserProfileCheckController::requestIndustries() {
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    IndustyEntityList::requestCached([weak](const auto& industries) {
        auto me = weak.lock();
        if (!me) return;
        // The field is optional so that "not loaded yet" differs from "loaded but empty"; only the
        // former holds the table back.
        me->industryCacheArr_ = industries;
        me->reloadWhenReady();
    });
}

// The shared end of the loading requests. Data that comes early, such as tags before the user
// record, is simply stored and appears with the reload that the last required piece triggers.
// Testing isViewLoaded first avoids reaching for the table before the view exists.
void KLUserProfileCheckController::reloadWhenReady() {
    if (userInfo_ && industryCacheArr_ && isViewLoaded()) tableView()->reloadData();
}

void KLUserProfileCheckController::userInfoArrived() {
    // With roles in force, anything other than role 1 gets the driver title. With roles ignored
    // the title is neutral, since the caller did not ask for a particular role.
    if (ignoreCheckRole_) setTitle("用户详情");
    else setTitle(isCheckingPassenger() ? "乘客详情" : "车主详情");

    // Built once and kept, so running this method again would neither stack a second view on the
    // bar nor add a second target to its button.
    if (!userHomePageBottomView_) {
        userHomePageBottomView_ = KLUserHomePageBottomView::initWithNibName(KLUserHomePageBottomView::kNibName);
        if (userHomePageBottomView_) {
            userHomePageBottomView_->setFrame(CGRectMake(0, 0, view()->bounds().size.width, kBottomBarHeight));
            bottomView_->addSubview(userHomePageBottomView_);
            if (auto button = userHomePageBottomView_->sendMsgBtn()) {
                button->addTarget(self(), SEL("addFriend", &KLUserProfileCheckController::addFriend), UIControlEventTouchUpInside);
            }
        }
    }
    // Has to follow the creation above, because it sets the title and image on the button of that
    // view.
    updateBottomButton();

    // The menu gets two buttons with the same images and the same action: one in the navigation
    // bar and a copy directly on the root view, which viewDidLayoutSubviews lays over the first.
    if (!moreBtn_) {
        moreBtn_ = ZBNavigationController::setNavigationBarRightItemWithNormalImage(
            "icon_menu_circle", "icon_menu_circle_press", CGRectMake(0, 0, kCheckMenuButtonSide, kCheckMenuButtonSide),
            self<UIViewController>(), self<NSObject>(), SEL("menuListShow", &KLUserProfileCheckController::menuListShow));
        customMoreBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
        customMoreBtn_->setAccessibilityLabel("更多");
        if (moreBtn_) {
            customMoreBtn_->setBackgroundImage(moreBtn_->backgroundImageForState(UIControlStateNormal), UIControlStateNormal);
            customMoreBtn_->setBackgroundImage(moreBtn_->backgroundImageForState(UIControlStateHighlighted), UIControlStateHighlighted);
        }
        customMoreBtn_->addTarget(self(), SEL("menuListShow", &KLUserProfileCheckController::menuListShow), UIControlEventTouchUpInside);
        // A provisional place at the top right: for a view 375 points wide, x is 375 - 44 = 331.
        // The layout pass requested below moves the copy onto the bar's button.
        customMoreBtn_->setFrame(CGRectMake(view()->bounds().size.width - kCheckMenuButtonSide, 20, kCheckMenuButtonSide, kCheckMenuButtonSide));
        view()->addSubview(customMoreBtn_);
        view()->setNeedsLayout();
    }
    // The thumbnails are requested only now, but the reload on the next line does not wait for
    // them; their reply reloads the table again.
    requestPostThumbs();
    reloadWhenReady();
}

// The checks are needed because the first call comes from requestUserInfo, before the menu buttons
// exist. They are created later, after the bar has been shown again, and so start out visible.
void KLUserProfileCheckController::showBarButtons(bool shown) {
    if (bottomView_) bottomView_->setHidden(!shown);
    if (moreBtn_) moreBtn_->setHidden(!shown);
    if (customMoreBtn_) customMoreBtn_->setHidden(!shown);
}

void KLUserProfileCheckController::updateBottomButton() {
    auto button = userHomePageBottomView_ ? userHomePageBottomView_->sendMsgBtn() : nullptr;
    if (!button || !userInfo_) return;
    // This is the same test as in addFriend, so the label always matches what a tap does: 1 opens
    // a conversation, any other value sends a friend request.
    const bool friendNow = userInfo_->friend_state == 1;
    button->setTitle(friendNow ? "发起会话" : "加为好友", UIControlStateNormal);
    button->setImage(UIImage::imageNamed(friendNow ? "icon_initiate_conversation" : "icon_add_friends"), UIControlStateNormal);
}

// ---- Bottom action and menu ----

void KLUserProfileCheckController::addFriend() {
    if (!userInfo_) return;
    if (userInfo_->friend_state == 1) {
        // When the profile was opened from the chat, that chat is already underneath, so going
        // back reaches it without pushing a second one.
        if (isProfileCheckFromChat_) {
            goBack();
            return;
        }
        auto chat = KLLinks::chatScreen({.otherCid = checkid_,
                                         .otherAvatar = userInfo_->logourl,
                                         .otherName = userInfo_->name,
                                         .otherGender = Value(std::to_string(userInfo_->gender)),
                                         .otherPhone = userInfo_->phone,
                                         .fromOtherUserProfile = true});
        if (!chat) return;
        if (auto nav = navigationController()) nav->pushViewController(chat, true);
        return;
    }
    // Created on first use and held in a field, so it outlives this call and its outcome can still
    // reach addFriendResult.
    if (!friendManger_) {
        friendManger_ = alloc<KLFriendManger>();
        friendManger_->setAddFriendOperationDelegate(std::dynamic_pointer_cast<KLAddFriendOperationDelegate>(self()));
    }
    // The order matters: the record is copied first and the phone replaced afterwards, since a
    // later copy could put the plain number back. If encryption gives no result, the phone is sent
    // empty and not in plain form.
    auto person = alloc<SimpleUserEntity>();
    person->setSimpleUserEntity(userInfo_);
    // The phone travels to the request form encrypted under the bundle's phone key.
    person->phone = NSString_Encoding::DESEncryptWithKey(userInfo_->phone, KLBundleSettings::phoneCipherKey()).value_or("");
    friendManger_->addFriendOperation(person, "", std::nullopt);
}

void KLUserProfileCheckController::addFriendResult(long result) {
    // Only result 1 changes anything. The stored state then becomes 1, the button is relabelled,
    // and the next tap on it opens the chat.
    if (result != 1 || !userInfo_) return;
    userInfo_->friend_state = 1;
    updateBottomButton();
}

void KLUserProfileCheckController::menuListShow() {
    if (!userInfo_) return;
    auto sheet = alloc<KLActionSheetController>();
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    // The actions belong to the sheet and their closures capture this pointer; a strong one would
    // let the sheet and its actions keep each other alive.
    std::weak_ptr<KLActionSheetController> weakSheet = sheet;
    // Closes the sheet without animation before running the chosen action, so an alert does not
    // come up while the sheet is still there. The parameter is a plain function pointer, which
    // accepts only lambdas without captures; each action thus gets the screen as an argument and
    // cannot hold on to it.
    auto closeThen = [weak, weakSheet](void (*then)(KLUserProfileCheckController&)) {
        if (auto shown = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(shown, false);
        if (auto me = weak.lock()) then(*me);
    };
    std::vector<KLActionSheetActionRef> actions;
    // Deleting is offered only for a current friend, while blocking or unblocking is always
    // listed, so the sheet has one or two entries.
    if (userInfo_->friend_state == 1) {
        auto remove = alloc<KLActionSheetAction>();
        remove->initWithTitleAndAction("删除好友", [closeThen](const KLActionSheetActionRef&) {
            closeThen([](KLUserProfileCheckController& me) {
                auto alert = alloc<KLAlertView>();
                alert->init();
                // Both alerts report to the same delegate method, which tells them apart by this
                // tag.
                alert->setTag(kDeleteFriendAlertTag);
                alert->setTitleImageName(std::string("icon_notice_del"));
                alert->setContent(std::string("确认删除好友吗？"));
                alert->setCancelText(std::string("再想想"));
                alert->setConfirmText(std::string("确定"));
                alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(me.self()));
                alert->show();
            });
        });
        actions.push_back(remove);
    }
    auto block = alloc<KLActionSheetAction>();
    block->initWithTitleAndAction(userInfo_->black_state == 1 ? "解除屏蔽" : "屏蔽对方", [closeThen](const KLActionSheetActionRef&) {
        closeThen([](KLUserProfileCheckController& me) {
            if (!me.userInfo_) return;
            // The state is read again at the moment of the tap and not taken from when the menu
            // opened. Lifting a block runs at once; setting one asks for confirmation first.
            if (me.userInfo_->black_state != 0) {
                me.unblock();
                return;
            }
            auto alert = alloc<KLAlertView>();
            alert->init();
            alert->setTag(kBlockAlertTag);
            alert->setTitleImageName(std::string("icon_notice_mask"));
            alert->setContent(std::string(kCheckBlockText));
            alert->setCancelText(std::string("取消"));
            alert->setConfirmText(std::string("确定"));
            alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(me.self()));
            alert->show();
        });
    });
    actions.push_back(block);
    sheet->initWithTitleActions("", actions);
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
}

void KLUserProfileCheckController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Only index 1 carries the action out. Any other index leaves the friend and block states as
    // they were.
    if (!alert || index != 1) return;
    if (alert->tag() == kDeleteFriendAlertTag) deleteFriendConfirmed();
    else if (alert->tag() == kBlockAlertTag) blockConfirmed();
}

void KLUserProfileCheckController::deleteFriendConfirmed() {
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    KLFriendManger::deleteFriend(
        checkid_,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            // Nothing changes locally until the request calls back. Then the record is updated,
            // the delegate is told to drop the entry at selectedIndex_, and the screen is popped,
            // in that order; either of the last two is skipped if its object is gone.
            if (me->userInfo_) me->userInfo_->friend_state = 0;
            if (auto delegate = me->delegate()) delegate->removePassangerFromListByIndex(me->selectedIndex_);
            if (auto nav = me->navigationController()) nav->popViewControllerAnimated(true);
        },
        nullptr);
}

void KLUserProfileCheckController::blockConfirmed() {
    if (!userInfo_) return;
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    KLUserManager::addToBlacklistWithUser(
        checkid_, userInfo_->phone,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            // The menu is built from this field each time it opens, so the next opening offers to
            // lift the block.
            if (me && me->userInfo_) me->userInfo_->black_state = 1;
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLUserProfileCheckController::unblock() {
    std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
    KLUserManager::removeFromBlacklistWithUser(
        checkid_,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me || !me->userInfo_) return;
            // As with blocking, the local state follows the request and is not changed in advance;
            // the menu then offers blocking again.
            me->userInfo_->black_state = 0;
            KLNotifyView::showMessage("移除成功");
        },
        nullptr);
}

void KLUserProfileCheckController::openReviewsList() {
    // The event name depends on the role test, so anything that is not a driver is logged as a
    // passenger.
    UsageAnalytics::primary()->event(isCheckingDriver() ? "taxi_details_driver_comments" : "taxi_details_passenger_comments");
    auto list = alloc<KLUserMoreCommentsViewController>();
    list->initWithUserCidCheckIdRoleType(ownCid(), checkid_, checkrole());
    if (auto nav = navigationController()) nav->pushViewController(list, true);
}

// ---- Tags ----

void KLUserProfileCheckController::fold(CGFloat height, bool open) {
    // Both fields must be set before the empty update block below: in UIKit such a block makes the
    // table ask for its row heights again and animate the change without reloading the cells, and
    // the height method returns the value stored here.
    tagsCellHeight_ = height;
    tagsCellIsOpenUp_ = open;
    tableView()->beginUpdates();
    tableView()->endUpdates();
}

void KLUserProfileCheckController::foldingTags(CGFloat height) { fold(height, false); }
void KLUserProfileCheckController::unfoldingTags(CGFloat height) { fold(height, true); }

// ---- Table ----

std::optional<NSInteger> KLUserProfileCheckController::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(sections().size());
}

NSInteger KLUserProfileCheckController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    // The fallback to Header only gives the switch a value to work with; the default branch asks
    // again to tell a real section from an invalid one. With five sections, index 7 becomes
    // Header, reaches the default and yields 0 rows.
    switch (sectionAt(section).value_or(Section::Header)) {
        case Section::Details: return 5;
        case Section::Signature:
        case Section::Reviews: return 2;
        default: return sectionAt(section) ? 1 : 0;
    }
}

void KLUserProfileCheckController::configDetailCell(const std::shared_ptr<KLUserInfoDetailCell>& cell, const NSIndexPath& indexPath,
                                                    Section kind) {
    cell->rightLabel()->setLineBreakMode(NSLineBreakByTruncatingTail);
    cell->rightLabel()->setNumberOfLines(kind == Section::Details ? 2 : 3);
    // The section and row are folded into one item number: Details rows 0 to 4 become 10 to 14,
    // and Signature rows 0 and 1 become 20 and 21. The height method repeats this sum and the line
    // limits above, so a change here has to be made there too.
    cell->configWithUserEntityItemType(userInfo_, indexPath.row() + (kind == Section::Details ? 10 : 20));
}

UITableViewCellRef KLUserProfileCheckController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                               const NSIndexPath& indexPath) {
    const Section kind = sectionAt(indexPath.section()).value_or(Section::Header);
    switch (kind) {
        case Section::Header: {
            auto cell = tableView->dequeueReusableCellWithIdentifier(kCheckHeaderIdentifier, indexPath);
            if (auto header = std::dynamic_pointer_cast<KLUserProfileHeaderV2Cell>(cell)) {
                header->setWillIgnoreRole(ignoreCheckRole_);
                // A real header row exists only once the industries are loaded, so the empty list
                // is needed only when an invalid index has fallen back to Header.
                header->configCellWithUserEntityRoleTypeIndustryCacheArr(userInfo_, checkrole(), industryCacheArr_.value_or(
                                                                                                      KLUserProfileHeaderV2Cell::Industries{}));
                header->setDelegate(std::dynamic_pointer_cast<KLUserProfileHeaderV2CellDelegate>(self()));
                header->setBackgroundColor(UIColor::clearColor());
                header->contentView()->setBackgroundColor(UIColor::clearColor());
                header->setSelectionStyle(UITableViewCellSelectionStyleNone);
            }
            return cell;
        }
        case Section::Posts: {
            auto cell = tableView->dequeueReusableCellWithIdentifier(KLUserDynamicInfoCell::kNibName, indexPath);
            if (auto posts = std::dynamic_pointer_cast<KLUserDynamicInfoCell>(cell)) posts->configCellWithImgs(postThumbsList_);
            return cell;
        }
        case Section::Car: {
            // The section has a single row, so one cell is kept and configured anew each time. It
            // is dequeued without an index path, which may give null; the line after this block
            // then falls back to the form that takes one.
            if (!driverCell_) {
                driverCell_ = std::dynamic_pointer_cast<KLUserDriverInfoCell>(tableView->dequeueReusableCellWithIdentifier("driverInfoCell"));
                if (driverCell_) driverCell_->setDelegate(std::dynamic_pointer_cast<KLUserDriverInfoCellDelegate>(self()));
            }
            if (!driverCell_) return tableView->dequeueReusableCellWithIdentifier("driverInfoCell", indexPath);
            driverCell_->configCellWithUserEntity(userInfo_);
            return driverCell_;
        }
        case Section::Details:
        case Section::Signature: {
            auto cell = tableView->dequeueReusableCellWithIdentifier(KLUserInfoDetailCell::kNibName, indexPath);
            if (auto detail = std::dynamic_pointer_cast<KLUserInfoDetailCell>(cell)) configDetailCell(detail, indexPath, kind);
            return cell;
        }
        case Section::Tags: {
            auto cell = tableView->dequeueReusableCellWithIdentifier(KLMyTagsCell::kReuseIdentifier, indexPath);
            if (auto tags = std::dynamic_pointer_cast<KLMyTagsCell>(cell)) {
                tags->setIsMyImpressionTags(false);
                tags->configCellWithTagModels(tagModels_);
                // The open state is kept by the screen and handed back here, so a reload shows the
                // tags folded or unfolded in agreement with the stored row height.
                tags->setIsOpenUp(tagsCellIsOpenUp_);
                tags->setDelegate(std::dynamic_pointer_cast<KLMyTagsCellDelegate>(self()));
                tags->contentView()->setBackgroundColor(UIColor::whiteColor());
            }
            return cell;
        }
        case Section::Reviews: {
            // Row 0 is the line that leads to the full list, and row 1 shows the review itself.
            if (indexPath.row() == 0) {
                auto cell = tableView->dequeueReusableCellWithIdentifier(KLCommentEntranceCell::kNibName, indexPath);
                if (auto entrance = std::dynamic_pointer_cast<KLCommentEntranceCell>(cell)) {
                    // The reviews section exists only while roles are in force, so these cells are
                    // always told not to ignore them.
                    entrance->setIgnoreCheckRole(false);
                    entrance->configCellWithUserEntityRoleType(userInfo_, checkrole());
                    entrance->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
                    entrance->contentView()->setBackgroundColor(UIColor::whiteColor());
                    // The arrow stands beside the content view: white under it too.
                    entrance->setBackgroundColor(UIColor::whiteColor());
                }
                return cell;
            }
            auto cell = tableView->dequeueReusableCellWithIdentifier(KLUserCommentsCell::kReuseIdentifier, indexPath);
            if (auto review = std::dynamic_pointer_cast<KLUserCommentsCell>(cell)) {
                review->setIgnoreCheckRole(false);
                review->configCellWithUserEntityRoleType(userInfo_, checkrole());
            }
            return cell;
        }
    }
    return tableView->dequeueReusableCellWithIdentifier(KLUserInfoDetailCell::kNibName, indexPath);
}

std::optional<CGFloat> KLUserProfileCheckController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                     const NSIndexPath& indexPath) {
    const Section kind = sectionAt(indexPath.section()).value_or(Section::Header);
    switch (kind) {
        case Section::Header: return kHeaderRowHeight;
        case Section::Posts: return kPostsRowHeight;
        case Section::Car: {
            auto cell = std::dynamic_pointer_cast<KLUserDriverInfoCell>(tableView->dequeueReusableCellWithIdentifier("driverInfoCell"));
            if (!cell) return 0;
            // The cell takes the table's width before it is measured, because the height of
            // wrapped text depends on the width available.
            CGRect frame = cell->frame();
            frame.size.width = tableView->bounds().size.width;
            cell->setFrame(frame);
            return cell->heightOfCellByUserEntity(userInfo_);
        }
        case Section::Details:
        case Section::Signature: {
            // One cell loaded from the nib is kept for measuring, which leaves the table's reuse
            // pool alone. If it cannot be loaded, the row gets the minimum height.
            if (!measuringDetailCell_) measuringDetailCell_ = checkCellFromNib<KLUserInfoDetailCell>(KLUserInfoDetailCell::kNibName);
            if (!measuringDetailCell_) return KLUserInfoDetailCell::kMinimumHeight;
            // Must match the limit in configDetailCell: measuring with 3 lines and showing 2 would
            // leave a gap, and the reverse would cut text off.
            measuringDetailCell_->rightLabel()->setNumberOfLines(kind == Section::Details ? 2 : 3);
            return measuringDetailCell_->heightOfCellByUserEntityItemType(userInfo_,
                                                                          indexPath.row() + (kind == Section::Details ? 10 : 20));
        }
        case Section::Tags: {
            // A height reported by folding or unfolding takes precedence, 0 included. Only the
            // initial -1 leads to measuring with the separate cell below.
            if (tagsCellHeight_ >= 0) return tagsCellHeight_;
            if (!measuringTagsCell_) measuringTagsCell_ = checkCellFromNib<KLMyTagsCell>(KLMyTagsCell::kNibName);
            if (!measuringTagsCell_) return KLMyTagsCell::kEmptyHeight;
            CGRect frame = measuringTagsCell_->frame();
            frame.size.width = tableView->bounds().size.width;
            measuringTagsCell_->setFrame(frame);
            measuringTagsCell_->setIsOpenUp(tagsCellIsOpenUp_);
            return measuringTagsCell_->heightByTagModels(tagModels_);
        }
        case Section::Reviews: {
            if (indexPath.row() == 0) return KLCommentEntranceCell::heightOfCell();
            std::weak_ptr<KLUserProfileCheckController> weak = weakSelf<KLUserProfileCheckController>();
            // The closure configures the cell just as the cell method does for row 1, at the
            // table's width, so the measured height fits what is shown. If the screen has gone or
            // the cell is of another class, it is left unconfigured.
            const CGFloat measured = tableView->heightForCell(KLUserCommentsCell::kReuseIdentifier, indexPath, [weak, tableView](const UITableViewCellRef& cell) {
                auto me = weak.lock();
                auto review = std::dynamic_pointer_cast<KLUserCommentsCell>(cell);
                if (!me || !review) return;
                CGRect frame = review->frame();
                frame.size.width = tableView->bounds().size.width;
                review->setFrame(frame);
                review->setIgnoreCheckRole(false);
                review->configCellWithUserEntityRoleType(me->userInfo_, me->checkrole());
            });
            // A short review still gets the minimum row height; a taller one keeps its measured
            // height.
            return std::max(measured, kMinimumReviewRowHeight);
        }
    }
    return 0;
}

std::optional<CGFloat> KLUserProfileCheckController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger section) {
    // Header and Posts always take positions 0 and 1, so they join without a gap; each section
    // from 2 on has 10 points above it, whichever kind it is.
    return section < 2 ? 0 : kCheckSectionGap;
}

std::optional<UIViewRef> KLUserProfileCheckController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                       NSInteger section) {
    // This is an optional that holds a null view, not an empty optional. It goes with the height
    // of 0 for the same two sections.
    if (section < 2) return UIViewRef();
    auto gap = alloc<UIView>();
    gap->initWithFrame(CGRectMake(0, 0, tableView->bounds().size.width, kCheckSectionGap));
    // The gap is transparent, so the table's grey background shows between the white sections.
    gap->setBackgroundColor(UIColor::clearColor());
    return gap;
}

void KLUserProfileCheckController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // An index outside the list gives nullopt, which equals no kind, so such a tap only clears the
    // selection.
    const auto kind = sectionAt(indexPath.section());
    if (kind == Section::Posts && userInfo_) {
        ValueDictionary arguments;
        arguments.set("post_user_cid", userInfo_->cid);
        arguments.set("isFromMyDynamic", true);
        // The screen is created from its name with its arguments passed by key, so the keys must
        // match what that screen accepts. Without a controller nothing is pushed.
        auto list = ScreenOpening::controllerOfClass(KLScreenNames::kUserPosts, arguments);
        if (auto nav = navigationController(); nav && list) nav->pushViewController(list, true);
    } else if (kind == Section::Reviews && indexPath.row() == 0) {
        // Only the entrance row opens the list; a tap on the review in row 1 does no more than
        // clear the selection.
        openReviewsList();
    }
}
