/*
 * Lets the user pick one friend from the local list and add a message, then passes both to the
 * delegate. Loading the view builds the controls, shows the local list and asks for a server sync;
 * a list-change notification rebuilds the rows through reloadFriends(). The rows in friends_ and
 * the index selected_ drive the table's checkmark and whether the confirm button is enabled, so
 * they have to change together. The earlier choice and the delegate are to be set before the view
 * loads.
 */
#include "social/KLSelectFriendSegmentController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "social/friends/KLRealmUserInfo.h"
#include "social/friends/KLFriendManger.h"
#include "ui/KLBarButtonItem.h"

KELO_CLASS(KLSelectFriendSegmentController) {
    cls.readonly("friendCount", [](Self& s) { return static_cast<std::int64_t>(s.friends().size()); });
}

namespace {

constexpr const char* kFriendCellIdentifier = "friend";
constexpr CGFloat kMessageLineHeight = 50;

// Reads the id from either form a friend takes here: a dictionary, as in friends_, or an object
// read by key, as confirm() hands out and a caller may pass back. Anything else gives "", which
// reloadFriends() takes as no choice.
std::string friendRecordCid(const Value& record) {
    if (const auto* dictionary = record.dictionary()) return (*dictionary)["cid"].stringValue().value_or("");
    if (auto object = record.object()) return object->valueForKey("cid").stringValue().value_or("");
    return {};
}

}  // namespace

KLSelectFriendSegmentController::~KLSelectFriendSegmentController() {
    // The observer is set only in viewDidLoad(), so it is null for a chooser whose view never
    // loaded.
    if (friendsObserver_) NSNotificationCenter::defaultCenter()->removeObserver(friendsObserver_.get());
}

void KLSelectFriendSegmentController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("通知拼友");
    auto me = self<KLSelectFriendSegmentController>();
    auto cancelItem = alloc<KLBarButtonItem>();
    cancelItem->initWithTitle("取消", 0, me, SEL("cancel", &KLSelectFriendSegmentController::cancel));
    setLeftItem(cancelItem);
    confirmItem_ = alloc<KLBarButtonItem>();
    confirmItem_->initWithTitle("确定", KLBarButtonItem::kFilledStyle, me, SEL("confirm", &KLSelectFriendSegmentController::confirm));
    setRightItem(confirmItem_);

    auto content = contentView();
    const CGRect bounds = content->bounds();
    messageField_ = alloc<UITextField>();
    // The field is inset by 15 on both sides: a content width of 375 leaves 345. The table starts
    // right below its 50 points and takes the remaining height.
    messageField_->initWithFrame(CGRectMake(15, 0, bounds.size.width - 30, kMessageLineHeight));
    messageField_->setPlaceholder("给拼友说点什么");
    messageField_->setAccessibilityIdentifier("friendMessage");
    // Brings back the text that went with the earlier choice; this is read once, so a choice set
    // after loading does not change the field.
    if (selectFriendInfoDic_) messageField_->setText((*selectFriendInfoDic_)["message"].stringValue().value_or(""));
    content->addSubview(messageField_);

    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(CGRectMake(0, kMessageLineHeight, bounds.size.width, bounds.size.height - kMessageLineHeight),
                                   UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    content->addSubview(tableView_);

    // The notification block holds the screen weakly; a strong reference would keep the screen
    // alive through its own observer, and the destructor that removes the observer would not run.
    std::weak_ptr<KLSelectFriendSegmentController> weak = me;
    friendsObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kLocalFriendListChangeNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            if (auto screen = weak.lock()) screen->reloadFriends();
        });
    // The order matters: the observer is in place before the sync is requested, so the change it
    // brings is heard, and the local friends show without waiting for the server.
    reloadFriends();
    KLFriendManger::getServerMyFriendsListToLocal();
}

// Rebuilds the rows and finds the chosen friend again by id, because a row number means nothing
// once the list has changed. If c-51 was chosen earlier and the local list is still empty,
// selected_ stays -1; when the sync brings c-52 and c-51, the next call falls back to the earlier
// choice again and selects row 1.
void KLSelectFriendSegmentController::reloadFriends() {
    // Has to be read before friends_ is cleared. A valid current row wins over the choice the
    // screen was opened with, so a reload does not undo what the user tapped.
    const std::string chosen =
        selected_ >= 0 && selected_ < static_cast<long>(friends_.size()) ? friendRecordCid(friends_[selected_])
        : selectFriendInfoDic_                                           ? friendRecordCid((*selectFriendInfoDic_)["selectFriendInfo"])
                                                                         : std::string();
    friends_.clear();
    for (const auto& record : KLFriendManger::getLocalMyFriendsList()) {
        friends_.push_back(Value(ValueDictionary{{"cid", record->cid()},
                                                 {"phone", record->phone()},
                                                 {"name", record->name()},
                                                 {"gender", record->gender()},
                                                 {"logourl", record->logourl()},
                                                 {"driver_state", record->driver_state()},
                                                 {"times", record->times()}}));
    }
    selected_ = -1;
    for (std::size_t i = 0; i < friends_.size(); ++i) {
        // An empty id matches no row. The loop runs to the end, so among rows with the same id the
        // last one is marked.
        if (!chosen.empty() && friendRecordCid(friends_[i]) == chosen) selected_ = static_cast<long>(i);
    }
    // The method is public and may run before the view is loaded, when the button and the table
    // are still null.
    if (confirmItem_) confirmItem_->setEnable(selected_ >= 0);
    if (tableView_) tableView_->reloadData();
}

// Does nothing without a valid row, whatever the state of the button, since the method can also be
// called directly.
void KLSelectFriendSegmentController::confirm() {
    if (selected_ < 0 || selected_ >= static_cast<long>(friends_.size())) return;
    const auto* record = friends_[selected_].dictionary();
    if (!record) return;
    // The row's dictionary becomes a person record that is not added to the database here.
    // "driver_state" ends up as allVerified, and "times" is not carried over.
    auto info = alloc<KLRealmUserInfo>();
    info->init();
    info->setEntityWithDictionary(*record);
    ValueDictionary chosen;
    // Stored as an object, the form friendRecordCid() reads by key when this dictionary is passed
    // back as the earlier choice.
    chosen.set("selectFriendInfo", Value(std::static_pointer_cast<NSObject>(info)));
    chosen.set("message", messageField_ ? messageField_->text() : std::string());
    // Locked before the dismissal so that the delegate stays alive until it is called; if it is
    // already gone, the screen just closes.
    auto delegate = delegate_.lock();
    dismissViewControllerAnimated(true);
    if (delegate) delegate->selectedFriend(chosen);
}

void KLSelectFriendSegmentController::cancel() { dismissViewControllerAnimated(true); }

NSInteger KLSelectFriendSegmentController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(friends_.size());
}

UITableViewCellRef KLSelectFriendSegmentController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                  const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kFriendCellIdentifier);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kFriendCellIdentifier);
    }
    const auto row = static_cast<std::size_t>(indexPath.row());
    // A row outside the list gives a cell with an empty name; a negative row turns into a huge
    // unsigned number and fails the same test.
    const auto* record = row < friends_.size() ? friends_[row].dictionary() : nullptr;
    cell->textLabel()->setText(record ? (*record)["name"].stringValue().value_or("") : std::string());
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setTintColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1));
    // Set on both outcomes because a reused cell may still carry the checkmark of another row.
    cell->setAccessoryType(static_cast<long>(row) == selected_ ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    return cell;
}

std::optional<CGFloat> KLSelectFriendSegmentController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                         const NSIndexPath&) {
    return kRowHeight;
}

void KLSelectFriendSegmentController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                                      const NSIndexPath& indexPath) {
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<NSInteger>(friends_.size())) return;
    selected_ = static_cast<long>(indexPath.row());
    if (confirmItem_) confirmItem_->setEnable(true);
    // Redraws the rows so that the checkmark leaves the previous friend; tapping the chosen row
    // again keeps it chosen.
    tableView->reloadData();
}
