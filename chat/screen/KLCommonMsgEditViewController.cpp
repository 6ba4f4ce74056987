/*
 * Keeps every phrase in one vector, quickChatArr_, whose first systemChatMsgNum_ entries are the
 * fetched ones and whose remaining entries are the user's own; the table shows one more row past
 * the end for adding. viewDidLoad starts two independent loads: own phrases are appended at the
 * back and fetched ones inserted at the front, so either may finish first. The row callbacks
 * decide what a row is by comparing its index with the vector's size and with systemChatMsgNum_.
 * Adding and deleting change the vector first, then the table, then the store behind
 * ChatUtils_QuickChat.
 */
#include "chat/screen/KLCommonMsgEditViewController.h"

#include "chat/screen/ChatUtils+QuickChat.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCommonMsgTableViewCell) {}
KELO_CLASS(KLCommonMsgEditViewController) {}

namespace {

// Channels are given as 0 to 255. Dividing by 255.0 keeps the division in floating point; in
// integers 61 / 255 would be 0.
UIColorRef quickChatRGB(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

// Marks the composed content of the add row, so that a reused cell can be recognised as already
// built.
constexpr int kQuickChatAddMarkTag = 100;

// The number comes from the same constant the limit checks use, so text and rule change together.
// The cast is needed because %d reads an int.
std::string quickChatLimitToast() {
    return NSString::stringWithFormat("最多只能添加%d条常用语，请删除一些后再试吧。",
                                      static_cast<int>(ChatUtils_QuickChat::kMaxCustomQuickChats));
}

}  // namespace

// ---- The row ----

void KLCommonMsgTableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    // Leaves 15 points on each side: a screen 320 wide gives a label of 290. configCellWithMsg
    // measures with this width too.
    labelWidth_ = UIScreen::mainScreen()->bounds().size.width - 30;
    msgLabel_ = alloc<UILabel>();
    // The height leaves 14.5 above and 14.5 below. The flexible width and height set below keep
    // these margins when the table resizes the cell.
    msgLabel_->initWithFrame(CGRectMake(15, 14.5, labelWidth_, frame().size.height - 29));
    msgLabel_->setNumberOfLines(0);
    msgLabel_->setFont(UIFont::systemFontOfSize(16));
    msgLabel_->setTextColor(quickChatRGB(61, 61, 61));
    msgLabel_->setBackgroundColor(UIColor::clearColor());
    msgLabel_->setTag(100);
    msgLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(msgLabel_);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto line = alloc<UIView>();
    // Placed half a point above the bottom edge; the flexible top margin keeps it at the bottom
    // when the row grows with its phrase.
    line->initWithFrame(CGRectMake(0, contentView()->bounds().size.height - 0.5, contentView()->bounds().size.width, 0.5));
    line->setBackgroundColor(quickChatRGB(236, 236, 236));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    contentView()->addSubview(line);
}

// Sizes the label to the phrase with the same width and font size as cellHeightWithMsg. The two
// must stay in step, or a long phrase would be cut off or leave a gap.
void KLCommonMsgTableViewCell::configCellWithMsg(const std::string& message) {
    message_ = message;
    msgLabel_->setText(message);
    CGRect frame = msgLabel_->frame();
    frame.size.height = ApplicationUtils::CGSizeWithSize(CGSizeMake(labelWidth_, 0), message, 16).height;
    msgLabel_->setFrame(frame);
}

// Static because the table asks for heights without having a cell at hand. The 29 is the label's
// two margins of 14.5, so a phrase measured at 20 gives a row of 49.
CGFloat KLCommonMsgTableViewCell::cellHeightWithMsg(const std::string& message) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 30;
    return ApplicationUtils::CGSizeWithSize(CGSizeMake(width, 0), message, 16).height + 29;
}

// ---- The editor ----

void KLCommonMsgEditViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // Both are reset together, since ownCount() subtracts one from the other as unsigned values
    // and would wrap round if the count exceeded the vector's size.
    quickChatArr_.clear();
    systemChatMsgNum_ = 0;
    auto content = contentView();
    content->setBackgroundColor(quickChatRGB(245, 245, 245));
    setTitle("常用语");
    cancelButton_ = ZBNavigationController::setNavigationBarLeftItemWithTitle(
        "取消", self<UIViewController>(), SEL("backHandler:", &KLCommonMsgEditViewController::backHandler));
    editButton_ = ZBNavigationController::setNavigationBarRightItemWithTitle(
        "编辑", self<UIViewController>(), SEL("editeHandler:", &KLCommonMsgEditViewController::editeHandler));

    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(CGRectMake(0, 0, screen.width, screen.height - 64), UITableViewStylePlain);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // Separate identifiers keep phrase cells and the add cell in separate reuse pools, so the add
    // row's content cannot turn up in a phrase row.
    tableView_->registerClassForCellReuseIdentifier<KLCommonMsgTableViewCell>(KLCommonMsgTableViewCell::kReuseIdentifier);
    tableView_->registerClassForCellReuseIdentifier<UITableViewCell>(kAddReuseIdentifier);
    tableView_->setDataSource(self<KLCommonMsgEditViewController>());
    tableView_->setDelegate(self<KLCommonMsgEditViewController>());
    content->addSubview(tableView_);

    // Own phrases off the main thread; the list changes on the main thread only.
    std::weak_ptr<KLCommonMsgEditViewController> weak = self<KLCommonMsgEditViewController>();
    // The path is fetched here and captured by value, so the background block reads no member of
    // the screen.
    const std::string file = ChatUtils_QuickChat::quickChatFilePath();
    dispatch_async(dispatch_get_global_queue(0, 0), [weak, file] {
        auto own = ChatUtils_QuickChat::loadQuickChatMsgsAtPath(file);
        // A failed read and an empty store end alike: nothing is appended and the table is not
        // reloaded.
        if (!own || own->empty()) return;
        // The weak reference is locked only in the main queue block, so a pending load does not
        // keep a closed screen alive and the background thread never holds a strong reference to
        // it.
        dispatch_async(dispatch_get_main_queue(), [weak, own] {
            auto me = weak.lock();
            if (!me) return;
            // Appending leaves the fetched phrases at the front untouched if they came first: with
            // 2 fetched and 3 own, rows 0 and 1 are fetched and rows 2 to 4 are own.
            me->quickChatArr_.insert(me->quickChatArr_.end(), own->begin(), own->end());
            me->tableView_->reloadData();
        });
    });
    // Has to follow the creation of tableView_, because the answer ends in updateTableView, which
    // reloads that table.
    getQuickChatList();
}

// The callback holds the screen weakly, so an answer that comes after the screen is gone is
// dropped.
void KLCommonMsgEditViewController::getQuickChatList() {
    std::weak_ptr<KLCommonMsgEditViewController> weak = self<KLCommonMsgEditViewController>();
    ChatUtils_QuickChat::requestQuickChatList([weak](const std::shared_ptr<KLQuickChatListEntity>& list) {
        if (auto me = weak.lock()) me->updateTableView(list);
    });
}

// Inserts each fetched phrase at a running index, which keeps the list's order and pushes the own
// phrases back. With own phrases [x] and a list [a, null, b] the result is [a, b, x] and a count
// of 2. A null list gives a count of 0 and still reloads the table.
void KLCommonMsgEditViewController::updateTableView(const std::shared_ptr<KLQuickChatListEntity>& list) {
    std::size_t at = 0;
    if (list) {
        for (const auto& phrase : list->list) {
            // Skipped entries are not counted either, so systemChatMsgNum_ matches what was really
            // inserted.
            if (!phrase) continue;
            quickChatArr_.insert(quickChatArr_.begin() + static_cast<std::ptrdiff_t>(at), phrase->content);
            ++at;
        }
    }
    systemChatMsgNum_ = at;
    tableView_->reloadData();
}

// Gives an empty string for a row outside the vector. A negative row is caught by the same test,
// since the cast turns it into a very large number.
std::string KLCommonMsgEditViewController::quickMsgAtIndexPath(const NSIndexPath& indexPath) const {
    const auto row = static_cast<std::size_t>(indexPath.row());
    return row < quickChatArr_.size() ? quickChatArr_[row] : std::string();
}

// With 2 fetched phrases out of 5, rows 2, 3 and 4 are own; row 5 is the add row and fails the
// upper bound.
bool KLCommonMsgEditViewController::isOwnRow(NSInteger row) const {
    return row >= static_cast<NSInteger>(systemChatMsgNum_) && row < static_cast<NSInteger>(quickChatArr_.size());
}

// Checks the limit before opening the add screen, so the user does not type a phrase that cannot
// be kept. didSaveMsgMessage checks it once more.
void KLCommonMsgEditViewController::addQuickChat() {
    if (ownCount() < ChatUtils_QuickChat::kMaxCustomQuickChats) {
        auto add = alloc<KLCommonMsgAddViewController>()->initWithChatMsg("");
        // The add screen keeps its delegate weakly, so pushing it creates no ownership cycle with
        // this screen.
        add->setDelegate(std::dynamic_pointer_cast<KLCommonMsgAddViewControllerDelegate>(self<UIViewController>()));
        add->setIsFromQuickAdding(false);
        if (auto navigation = navigationController()) navigation->pushViewController(add, true);
        return;
    }
    KLNotifyView::showMessage(quickChatLimitToast());
}

// Returns to this screen first, whichever way the limit check goes. The check is repeated because
// the background load may have appended own phrases while the add screen was open.
void KLCommonMsgEditViewController::didSaveMsgMessage(const std::shared_ptr<KLCommonMsgAddViewController>&,
                                                      const std::string& phrase) {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    if (ownCount() >= ChatUtils_QuickChat::kMaxCustomQuickChats) {
        KLNotifyView::showMessage(quickChatLimitToast());
        return;
    }
    KLNotifyView::showMessage("添加成功!");
    // The vector has to grow before the table is told: UITableView compares its row count with the
    // data source when the updates end. With 5 phrases listed, the new one becomes row 5 and the
    // add row moves to 6.
    quickChatArr_.push_back(phrase);
    const NSIndexPath row = NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(quickChatArr_.size() - 1), 0);
    tableView_->beginUpdates();
    tableView_->insertRowsAtIndexPaths({row}, UITableViewRowAnimationAutomatic);
    tableView_->endUpdates();
    tableView_->reloadRowsAtIndexPaths({row}, UITableViewRowAnimationNone);
    ChatUtils_QuickChat::saveCustomQuickChat(phrase);
}

// The state is read before it is toggled, and the old value is passed on. The button names the
// next action, so it reads "完成" once editing has begun.
void KLCommonMsgEditViewController::editeHandler() {
    const bool wasEditing = tableView_->isEditing();
    tableView_->setEditing(!wasEditing, true);
    if (editButton_) editButton_->setTitle(wasEditing ? "编辑" : "完成", UIControlStateNormal);
    animateSystemChatMsgsState(wasEditing);
}

// The argument is the state before the toggle: true means editing has just ended, so the normal
// colour and "取消" come back.
void KLCommonMsgEditViewController::animateSystemChatMsgsState(bool wasEditing) {
    std::weak_ptr<KLCommonMsgEditViewController> weak = self<KLCommonMsgEditViewController>();
    UIView::animateWithDuration(
        0.3,
        [weak, wasEditing] {
            auto me = weak.lock();
            if (!me) return;
            for (std::size_t row = 0; row < me->systemChatMsgNum_; ++row) {
                auto cell = std::dynamic_pointer_cast<KLCommonMsgTableViewCell>(
                    me->tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(row), 0)));
                // Rows that are scrolled off have no cell and are passed over; they get their
                // colour in tableViewCellForRowAtIndexPath when they appear.
                if (cell) cell->msgLabel()->setTextColor(wasEditing ? quickChatRGB(61, 61, 61) : quickChatRGB(179, 179, 179));
            }
            if (me->cancelButton_) me->cancelButton_->setAlpha(wasEditing ? 1 : 0);
        },
        [weak](bool) {
            // The reload sends the visible rows through the data source again, which picks each
            // colour from the table's editing state at that moment.
            if (auto me = weak.lock()) me->tableView_->reloadData();
        });
}

void KLCommonMsgEditViewController::reloadDefaultChatRows() {
    std::vector<NSIndexPath> rows;
    for (std::size_t row = 0; row < systemChatMsgNum_; ++row)
        rows.push_back(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(row), 0));
    tableView_->reloadRowsAtIndexPaths(rows, UITableViewRowAnimationNone);
}

void KLCommonMsgEditViewController::backHandler() { dismissViewControllerAnimated(true); }

// The extra one is the add row, so a table without phrases still has one row.
NSInteger KLCommonMsgEditViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(quickChatArr_.size()) + 1;
}

UITableViewCellRef KLCommonMsgEditViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& table,
                                                                                 const NSIndexPath& indexPath) {
    if (static_cast<std::size_t>(indexPath.row()) < quickChatArr_.size()) {
        auto cell = std::dynamic_pointer_cast<KLCommonMsgTableViewCell>(
            table->dequeueReusableCellWithIdentifier(KLCommonMsgTableViewCell::kReuseIdentifier, indexPath));
        // A dequeued cell of another class cannot show a phrase, so a bare cell is returned in its
        // place.
        if (!cell) return alloc<UITableViewCell>();
        cell->configCellWithMsg(quickMsgAtIndexPath(indexPath));
        // A reused row takes the colour of what it now shows.
        const bool greyed = table->isEditing() && indexPath.row() < static_cast<NSInteger>(systemChatMsgNum_);
        cell->msgLabel()->setTextColor(greyed ? quickChatRGB(179, 179, 179) : quickChatRGB(61, 61, 61));
        return cell;
    }
    auto cell = table->dequeueReusableCellWithIdentifier(kAddReuseIdentifier, indexPath);
    cell->setBackgroundColor(UIColor::whiteColor());
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    // The content is built once per cell. Without this test, each reuse would stack another icon,
    // label and line on top of the old ones.
    if (!cell->contentView()->viewWithTag(kQuickChatAddMarkTag)) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto mark = alloc<UIView>();
        mark->initWithFrame(CGRectMake(0, 0, width, kAddRowHeight));
        mark->setTag(kQuickChatAddMarkTag);
        // Leaves taps to the row itself, whose selection leads to addQuickChat.
        mark->setUserInteractionEnabled(false);
        auto icon = alloc<UIImageView>();
        icon->initWithImage(UIImage::imageNamed("icon_add_common_language"));
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectZero);
        label->setText("添加常用语");
        label->setFont(UIFont::systemFontOfSize(16));
        label->setTextColor(quickChatRGB(255, 139, 15));
        // Must come before the centring, because the icon's place is worked out from the label's
        // final frame.
        label->sizeToFit();
        const CGFloat iconWidth = icon->frame().size.width;
        // The label moves right by 4 plus half the icon to make room for it. With a width of 320,
        // an icon of 20 and a label of 80, the label is centred at 174 and starts at 134; the icon
        // is centred at 120 and ends at 130, which leaves a gap of 4. The 25 is half of
        // kAddRowHeight.
        label->setCenter(CGPointMake(width / 2 + 4 + iconWidth / 2, 25));
        icon->setCenter(CGPointMake(label->frame().origin.x - 4 - iconWidth / 2, label->center().y));
        auto line = alloc<UIView>();
        line->initWithFrame(CGRectMake(0, kAddRowHeight - 0.5, width, 0.5));
        line->setBackgroundColor(quickChatRGB(236, 236, 236));
        mark->addSubview(icon);
        mark->addSubview(label);
        mark->addSubview(line);
        cell->contentView()->addSubview(mark);
    }
    return cell;
}

std::optional<CGFloat> KLCommonMsgEditViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                      const NSIndexPath& indexPath) {
    // Uses the same boundary as tableViewCellForRowAtIndexPath; the two must agree, or a phrase
    // would get the add row's fixed height.
    if (static_cast<std::size_t>(indexPath.row()) < quickChatArr_.size())
        return KLCommonMsgTableViewCell::cellHeightWithMsg(quickMsgAtIndexPath(indexPath));
    return kAddRowHeight;
}

void KLCommonMsgEditViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (static_cast<std::size_t>(indexPath.row()) < quickChatArr_.size()) {
        // The delegate is held weakly; once it is gone, a tap on a phrase does nothing. This
        // screen does not close itself here.
        if (auto d = delegate()) d->didSelectQuickMsgInViewController(quickMsgAtIndexPath(indexPath), self<KLCommonMsgEditViewController>());
        return;
    }
    addQuickChat();
}

// Fetched phrases and the add row answer false, so they take no part in editing.
std::optional<bool> KLCommonMsgEditViewController::tableViewCanEditRowAtIndexPath(const UITableViewRef&,
                                                                                 const NSIndexPath& indexPath) {
    return isOwnRow(indexPath.row());
}

// Answering None outside editing mode also turns off swipe to delete, which UITableView would
// otherwise offer on the own rows.
std::optional<UITableViewCellEditingStyle> KLCommonMsgEditViewController::tableViewEditingStyleForRowAtIndexPath(
    const UITableViewRef& table, const NSIndexPath&) {
    return table->isEditing() ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void KLCommonMsgEditViewController::tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& table,
                                                                                 UITableViewCellEditingStyle style,
                                                                                 const NSIndexPath& indexPath) {
    // Ownership is tested again because the indexing and the erase below need a valid row, and a
    // fetched phrase must not leave the vector while systemChatMsgNum_ still counts it.
    if (style != UITableViewCellEditingStyleDelete || !isOwnRow(indexPath.row())) return;
    // Copied before the erase, since the store is told which phrase to delete by its text and not
    // by its index.
    const std::string phrase = quickChatArr_[static_cast<std::size_t>(indexPath.row())];
    // The vector shrinks before the table removes the row, so that the row counts agree.
    // systemChatMsgNum_ stays valid because the erased entry lies behind the fetched ones.
    quickChatArr_.erase(quickChatArr_.begin() + indexPath.row());
    table->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);
    ChatUtils_QuickChat::deleteCustomQuickChat(phrase);
}
