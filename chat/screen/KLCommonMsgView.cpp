/*
 * Builds a table that fills itself with the fetched phrases and reports the one tapped. The
 * factory lays out the table and then starts the request; the answer goes through updateTableView,
 * which replaces messageList_ and reloads. The data source and the tap handler both index into
 * messageList_, and a tap, or selectedAction standing in for one, ends at the weakly held
 * delegate.
 */
#include "chat/screen/KLCommonMsgView.h"

#include "chat/screen/ChatUtils+QuickChat.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(KLCommonMsgView) {}

namespace {

UIColorRef quickListRGB(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

}  // namespace

std::shared_ptr<KLCommonMsgView> KLCommonMsgView::initWithView(const UIViewRef&) {
    auto view = alloc<KLCommonMsgView>();
    view->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 216));
    view->layoutFromNib();
    // Must follow layoutFromNib, since the answer reloads the table made there.
    view->getQuickChatList();
    return view;
}

// What the nib holds: the table over the whole view, this view its data source and delegate.
void KLCommonMsgView::layoutFromNib() {
    messageList_.clear();
    messageList_.reserve(4);
    commonMsgTableView_ = alloc<UITableView>();
    commonMsgTableView_->initWithFrameStyle(bounds(), UITableViewStylePlain);
    commonMsgTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    commonMsgTableView_->registerClassForCellReuseIdentifier<UITableViewCell>(kReuseIdentifier);
    commonMsgTableView_->setDataSource(self<KLCommonMsgView>());
    commonMsgTableView_->setDelegate(self<KLCommonMsgView>());
    // Added before the hairline, so the line is drawn over the table's top edge and does not
    // scroll with the rows.
    addSubview(commonMsgTableView_);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 0, bounds().size.width, 0.5));
    line->setBackgroundColor(quickListRGB(236, 236, 236));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(line);
    setBackgroundColor(UIColor::whiteColor());
}

// The callback holds the view weakly, so a list that arrives after the view is gone is ignored.
void KLCommonMsgView::getQuickChatList() {
    std::weak_ptr<KLCommonMsgView> weak = self<KLCommonMsgView>();
    ChatUtils_QuickChat::requestQuickChatList([weak](const std::shared_ptr<KLQuickChatListEntity>& list) {
        if (auto me = weak.lock()) me->updateTableView(list);
    });
}

// Replaces the whole list, so repeated requests do not pile up phrases; a null list empties the
// table. Null entries are left out here, which is why the row methods can read content without
// testing the pointer.
void KLCommonMsgView::updateTableView(const std::shared_ptr<KLQuickChatListEntity>& list) {
    messageList_.clear();
    if (list) {
        for (const auto& phrase : list->list)
            if (phrase) messageList_.push_back(phrase);
    }
    commonMsgTableView_->reloadData();
}

// The control's tag is taken as the row number in section 0. The bounds check in the method called
// keeps a tag outside the list from reaching the delegate.
void KLCommonMsgView::selectedAction(const std::shared_ptr<UIControl>& control) {
    if (!control) return;
    tableViewDidSelectRowAtIndexPath(commonMsgTableView_, NSIndexPath::indexPathForRowInSection(control->tag(), 0));
}

NSInteger KLCommonMsgView::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(messageList_.size());
}

UITableViewCellRef KLCommonMsgView::tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) {
    auto cell = table->dequeueReusableCellWithIdentifier(kReuseIdentifier, indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (auto label = cell->textLabel()) {
        label->setFont(UIFont::systemFontOfSize(16));
        label->setTextColor(quickListRGB(61, 61, 61));
        // A row beyond the list gets an empty text, which also clears what a reused cell showed
        // before.
        label->setText(row < messageList_.size() ? messageList_[row]->content : std::string());
    }
    auto selected = alloc<UIView>();
    selected->initWithFrame(cell->bounds());
    selected->setBackgroundColor(quickListRGB(231, 231, 231));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

// Deselects first, so the highlight fades even when there is no delegate or the row is out of
// range. A negative row becomes a very large number in the cast and fails the range check.
void KLCommonMsgView::tableViewDidSelectRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) {
    if (table) table->deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= messageList_.size()) return;
    if (auto d = commonMsgDelegate()) d->commonMsgViewSelected(messageList_[row]->content);
}
