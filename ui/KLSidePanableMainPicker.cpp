/*
 * Hosts the main table and a child panel that slides over its right side. setSubPicker() and
 * viewDidLoad() can come in either order; whichever finds both the panel and a loaded view calls
 * installSubPicker(). shown_ is the settled state, and panelFrame() turns it into a position for
 * installing, layout and slides. A drag moves the panel directly and settles through the show or
 * hide method when it ends.
 */
#include "ui/KLSidePanableMainPicker.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/events/UIPanGestureRecognizer.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

KELO_CLASS(KLSidePanablePickerCell) {}

void KLSidePanablePickerCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
}

void KLSidePanableMainPicker::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    auto footer = alloc<UIView>();
    footer->init();
    // An empty footer keeps the plain table from drawing separators below its last row.
    tableView_->setTableFooterView(footer);
    content->addSubview(tableView_);
    cb::make(tableView_, [&](cb::Maker& m) { m.leading().trailing().top().bottom().equalTo(content); });
    if (subPicker_) installSubPicker();
}

// Hiding moves the panel just past the right edge at the same size: with a content width of 350
// the panel is 150 wide, at x = 200 when shown and x = 350 when hidden.
CGRect KLSidePanableMainPicker::panelFrame(bool shown) {
    const CGRect b = contentView()->bounds();
    const CGFloat width = b.size.width * 3 / 7;
    return CGRectMake(shown ? b.size.width - width : b.size.width, 0, width, b.size.height);
}

void KLSidePanableMainPicker::setSubPicker(const std::shared_ptr<KLSidePanableSubPicker>& subPicker) {
    if (subPicker_) {
        subPicker_->view()->removeFromSuperview();
        subPicker_->removeFromParentViewController();
    }
    subPicker_ = subPicker;
    if (subPicker_ && isViewLoaded()) installSubPicker();
}

void KLSidePanableMainPicker::installSubPicker() {
    // Must precede the view() call below, which loads the panel's view: its viewDidLoad() reads
    // the main picker once, as the table's delegate.
    subPicker_->setMainPicker(self<KLSidePanableMainPicker>());
    addChildViewController(subPicker_);
    auto panel = subPicker_->view();
    panel->setFrame(panelFrame(shown_));
    panel->layer()->setShadowColor(UIColor::blackColor()->CGColor());
    panel->layer()->setShadowOpacity(0.15f);
    panel->layer()->setShadowOffset(CGSizeMake(-2, 0));
    contentView()->addSubview(panel);
    subPicker_->didMoveToParentViewController(self<KLSidePanableMainPicker>());
    pan_ = alloc<UIPanGestureRecognizer>();
    // The recogniser belongs to this object through pan_, so a strong capture here would form a
    // cycle.
    std::weak_ptr<KLSidePanableMainPicker> weak = self<KLSidePanableMainPicker>();
    pan_->addAction([weak](const UIGestureRecognizerRef& r) {
        auto me = weak.lock();
        if (!me || !me->subPicker_) return;
        auto pan = std::static_pointer_cast<UIPanGestureRecognizer>(r);
        // Leftward movement counts as 0, so the panel cannot be pulled further in than its shown
        // place.
        const CGFloat dx = std::max<CGFloat>(0, pan->translationInView(me->contentView()).x);
        const CGRect shownFrame = me->panelFrame(true);
        if (r->state() == UIGestureRecognizerStateChanged) {
            me->subPicker_->view()->setFrame(CGRectOffset(shownFrame, dx, 0));
        } else if (r->state() == UIGestureRecognizerStateEnded || r->state() == UIGestureRecognizerStateCancelled) {
            // Past a third of its width (or thrown to the right) it goes; otherwise it stays.
            if (dx > shownFrame.size.width / 3 || pan->velocityInView(me->contentView()).x > 500) me->hideSubPickerAnimated(true);
            else me->showSubPickerAnimated(true);
        }
    });
    panel->addGestureRecognizer(pan_);
}

void KLSidePanableMainPicker::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // Keeps the panel in place when the content size changes, but leaves it alone during a slide,
    // since setting the frame then would disturb the running animation.
    if (subPicker_ && subPicker_->isViewLoaded() && !subPicker_->view()->layer()->animationForKey("position"))
        subPicker_->view()->setFrame(panelFrame(shown_));
}

void KLSidePanableMainPicker::showSubPickerAnimated(bool animated) {
    // Recorded before the check, so a request made before the panel or the view exists takes
    // effect when installSubPicker() places the panel.
    shown_ = true;
    if (!subPicker_ || !isViewLoaded()) return;
    auto panel = subPicker_->view();
    const CGRect to = panelFrame(true);
    if (animated) UIView::animateWithDuration(kSubPickerSlideSeconds, [panel, to] { panel->setFrame(to); });
    else panel->setFrame(to);
}

void KLSidePanableMainPicker::hideSubPickerAnimated(bool animated) {
    shown_ = false;
    if (!subPicker_ || !isViewLoaded()) return;
    auto panel = subPicker_->view();
    const CGRect to = panelFrame(false);
    if (animated) UIView::animateWithDuration(kSubPickerSlideSeconds, [panel, to] { panel->setFrame(to); });
    else panel->setFrame(to);
}

void KLSidePanableMainPicker::reloadSubPicker() {
    // The isViewLoaded() test avoids loading the panel's view just to reload it; a table not yet
    // made has nothing to refresh.
    if (subPicker_ && subPicker_->isViewLoaded() && subPicker_->tableView()) subPicker_->tableView()->reloadData();
}
