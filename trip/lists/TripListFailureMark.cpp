/*
 * Creates one mark view on the first show() and reuses it: later calls swap in the retry, the
 * message and the frame, while hide() only hides the view, so the button's action is added once.
 */
#include "trip/lists/TripListFailureMark.h"

#include "platform/uikit/controls/UIButton.h"
#include "ui/KLWaterMarkView.h"

void TripListFailureMark::show(const UIViewRef& table, const std::string& message, std::function<void()> retry) {
    if (!table) return;
    *retry_ = std::move(retry);
    if (!mark_) {
        mark_ = alloc<KLWaterMarkView>();
        mark_->init();
        mark_->setImageName("icon_listview_blank");
        mark_->setLinkBtnContent(kRetryTitle);
        std::weak_ptr<std::function<void()>> weakRetry = retry_;
        mark_->linkBtn()->addAction(
            [weakRetry](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                // The list asks again: its request hides the mark.
                auto retry = weakRetry.lock();
                // The locked pointer keeps the function object alive while it runs.
                if (retry && *retry) (*retry)();
            },
            UIControlEventTouchUpInside);
    }
    mark_->setImageDescription(message);
    const CGRect b = table->bounds();
    mark_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
    // addSubview also takes the mark out of a former table.
    if (mark_->superview() != table) table->addSubview(mark_);
    mark_->setHidden(false);
}

void TripListFailureMark::hide() {
    if (mark_) mark_->setHidden(true);
}

std::shared_ptr<KLWaterMarkView> TripListFailureMark::shown() const {
    // A mark that was hidden or taken out of its table counts as not shown.
    return mark_ && !mark_->isHidden() && mark_->superview() ? mark_ : nullptr;
}
