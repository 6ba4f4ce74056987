/*
 * Wraps a search bar in a clear holder, 44 points high and as wide as the screen, and keeps the
 * holder itself out of hit testing.
 */
#include "map/KLBarSearchHolder.h"

#include "platform/uikit/view/UIScreen.h"

std::shared_ptr<KLBarSearchHolder> KLBarSearchHolder::holderWithSearchBar(const std::shared_ptr<UISearchBar>& searchBar,
                                                                         CGFloat x, CGFloat width) {
    auto holder = alloc<KLBarSearchHolder>();
    holder->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 44));
    holder->setBackgroundColor(UIColor::clearColor());
    holder->searchBar_ = searchBar;
    holder->addSubview(searchBar);
    holder->placeSearchBar(x, width);
    return holder;
}

void KLBarSearchHolder::placeSearchBar(CGFloat x, CGFloat width) {
    if (searchBar_) searchBar_->setFrame(CGRectMake(x, 0, width, kSearchBarHeight));
}

UIViewRef KLBarSearchHolder::hitTest(CGPoint point, const UIEventRef& event) {
    auto hit = UIView::hitTest(point, event);
    // A hit on the search bar or a view inside it passes unchanged; just a hit on the holder's own
    // area becomes null.
    return hit.get() == this ? nullptr : hit;
}
