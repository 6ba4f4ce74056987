/*
 * Keeps one table in step with its controller: loading finds or makes it and connects it,
 * appearing refreshes it, and keyboard notifications change its insets and offset. Everything
 * works on table_, which is filled when the view loads or when a table is handed in, so code that
 * may run earlier checks it for null. The style has to be set before the view loads, because a
 * table made here takes it at that moment. The inset added for the keyboard is remembered, so
 * later notifications apply only the difference and leave insets from elsewhere alone.
 */
#include "platform/uikit/controllers/UITableViewController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(UITableViewController) {
    cls.property("clearsSelectionOnViewWillAppear", &Self::clearsSelectionOnViewWillAppear,
                 &Self::setClearsSelectionOnViewWillAppear);
}

UITableViewController::UITableViewController() = default;
UITableViewController::~UITableViewController() {
    // The tokens are what the centre knows the blocks by; without this the blocks would stay
    // registered after the controller is gone.
    for (const auto& token : keyboardObservers_) NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

void UITableViewController::initWithStyle(UITableViewStyle style) {
    style_ = style;
    UIViewController::init();
}

UITableViewRef UITableViewController::makeTable(const CGRect& frame) {
    auto table = alloc<UITableView>();
    table->initWithFrameStyle(frame, style_);
    return table;
}

void UITableViewController::loadView() {
    UIViewController::loadView();
    // Looks at what the base loaded without asking for a load; view() could enter loadView again.
    auto loaded = viewIfLoaded();
    if (auto table = std::dynamic_pointer_cast<UITableView>(loaded)) {
        table_ = table;
    } else if (loaded) {
        // A scene or nib without a table at its root: the table fills what was loaded.
        platform::log::warn("{} loaded a {} as its view, not a table; a table fills it", className(),
                            loaded->className());
        table_ = makeTable(loaded->bounds());
        // The table starts at the loaded view's bounds, and the flexible width and height keep it
        // filling that view when its size changes.
        table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        loaded->addSubview(table_);
    } else {
        table_ = makeTable(UIScreen::mainScreen()->bounds());
        setView(table_);
    }
    // Comes after the branches because each of them has set table_ by now.
    observeKeyboard();
    if (!table_->dataSource()) {
        table_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self<UITableViewController>()));
    }
    if (!table_->delegate()) {
        table_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self<UITableViewController>()));
    }
}

UITableViewRef UITableViewController::tableView() {
    // Called for its effect: the first use loads the view, and loading sets table_.
    view();
    return table_;
}

void UITableViewController::setTableView(const UITableViewRef& tableView) {
    table_ = tableView;
    setView(tableView);
}

void UITableViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!table_) return;
    // The flag is set only once there is a table, so an appearance without one does not use up the
    // first reload.
    if (!appearedBefore_) {
        appearedBefore_ = true;
        table_->reloadData();
    }
    if (clearsSelectionOnViewWillAppear_) {
        for (const auto& indexPath : table_->indexPathsForSelectedRows()) table_->deselectRowAtIndexPath(indexPath, animated);
    }
}

void UITableViewController::setEditing(bool editing, bool animated) {
    UIViewController::setEditing(editing, animated);
    // Uses table_ and not tableView(), so changing the editing state never forces the view to
    // load.
    if (table_) table_->setEditing(editing, animated);
}

NSInteger UITableViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 0; }

UITableViewCellRef UITableViewController::tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return nullptr;
}

void UITableViewController::observeKeyboard() {
    // Registers once, even if the view is loaded again; otherwise each notification would be
    // handled twice.
    if (!keyboardObservers_.empty()) return;
    auto center = NSNotificationCenter::defaultCenter();
    // The centre keeps the blocks, so a strong pointer in them would keep the controller alive and
    // its destructor, which removes them, would never run.
    std::weak_ptr<UITableViewController> weak = weakSelf<UITableViewController>();
    auto observe = [&](const char* name, bool hiding) {
        keyboardObservers_.push_back(center->addObserverForName(
            name, nullptr, dispatch_get_main_queue(), [weak, hiding](const std::shared_ptr<NSNotification>& note) {
                auto me = weak.lock();
                if (!me) return;
                auto frame = note->userInfo()[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
                // A notification without a frame passes a zero rectangle, which is ignored unless
                // the keyboard is hiding.
                me->keyboardWillChange(frame ? frame->CGRectValue() : CGRectZero, hiding);
            }));
    };
    observe(UIKeyboardWillShowNotification, false);
    observe(UIKeyboardWillChangeFrameNotification, false);
    observe(UIKeyboardWillHideNotification, true);
}

void UITableViewController::keyboardWillChange(const CGRect& keyboardFrame, bool hiding) {
    if (!table_) return;
    auto window = table_->window();
    CGFloat cover = 0;
    if (!hiding && window && keyboardFrame.size.height > 0) {
        // The keyboard's frame is in screen coordinates; windows may sit anywhere on it.
        const CGRect keyboard = CGRectOffset(keyboardFrame, -window->frame().origin.x, -window->frame().origin.y);
        const CGRect table = table_->convertRectToView(table_->bounds(), static_cast<const UIView*>(nullptr));
        // Height of the overlap between table and keyboard, both in window coordinates. A table
        // from 0 to 667 and a keyboard from 451 to 667 give 667 - 451 = 216; when they do not meet
        // the difference is negative and becomes 0.
        cover = std::max<CGFloat>(0, std::min(CGRectGetMaxY(table), CGRectGetMaxY(keyboard)) -
                                         std::max(CGRectGetMinY(table), CGRectGetMinY(keyboard)));
    } else if (!hiding) {
        return;  // off screen: nothing covers it
    }
    // Only the change is applied. A first keyboard of 216 adds 216, a repeat of the same frame
    // adds 0, growth to 260 adds 44, and hiding takes 260 away.
    const CGFloat delta = cover - keyboardInset_;
    if (delta != 0) {
        platform::shiftScrollViewInsets(*table_, 0, delta);
        keyboardInset_ = cover;
    }
    if (hiding) {
        const CGPoint offset = table_->contentOffset();
        // With content shorter than the table the maximum may lie above the minimum; the larger of
        // the two keeps the top in place.
        const CGFloat maxY = std::max(table_->minimumContentOffset().y, table_->maximumContentOffset().y);
        if (offset.y > maxY) table_->setContentOffset(CGPointMake(offset.x, maxY));
        return;
    }
    // The row being edited comes into the part left visible.
    auto responder = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    if (!responder || !responder->isDescendantOfView(table_)) return;
    UIViewRef row = responder;
    while (row && !std::dynamic_pointer_cast<UITableViewCell>(row) && row->superview() != table_) row = row->superview();
    if (!row) return;
    const CGRect rect = row->convertRectToView(row->bounds(), table_);
    const UIEdgeInsets insets = table_->contentInset();
    const CGPoint offset = table_->contentOffset();
    const CGFloat visibleTop = offset.y + insets.top;
    // The insets were read after the shift above, so the keyboard's part is already left out of
    // the visible range.
    const CGFloat visibleBottom = offset.y + table_->bounds().size.height - insets.bottom;
    CGFloat y = offset.y;
    if (CGRectGetMaxY(rect) > visibleBottom) y += CGRectGetMaxY(rect) - visibleBottom;
    // Checked against the range as the line before moved it, so the top edge wins for a row taller
    // than the space. A row at 572 to 616 with offset 0, no top inset and a visible bottom of 451
    // gives y = 165, and its top is still in view.
    if (CGRectGetMinY(rect) < visibleTop + (y - offset.y)) y = CGRectGetMinY(rect) - insets.top;
    // std::clamp needs its upper bound not to be below the lower one, hence the max.
    y = std::clamp(y, table_->minimumContentOffset().y,
                   std::max(table_->minimumContentOffset().y, table_->maximumContentOffset().y));
    if (y != offset.y) table_->setContentOffset(CGPointMake(offset.x, y));
}
