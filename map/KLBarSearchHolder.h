#pragma once
// A title view for the navigation bar as wide as the screen, holding a search bar at a place of
// its own in the bar (x and width as given, from the bar's top): the bar centres its title
// view, so a full-width holder keeps the search bar where the page puts it. Touches outside
// the search bar pass through to the bar's items.

#include <memory>

#include "platform/uikit/text/UISearchBar.h"
#include "platform/uikit/view/UIView.h"

class KLBarSearchHolder : public UIView {
public:
    static constexpr CGFloat kSearchBarHeight = 45;

    static std::shared_ptr<KLBarSearchHolder> holderWithSearchBar(const std::shared_ptr<UISearchBar>& searchBar, CGFloat x,
                                                                 CGFloat width);
    void placeSearchBar(CGFloat x, CGFloat width);
    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }

    UIViewRef hitTest(CGPoint point, const UIEventRef& event) override;

private:
    std::shared_ptr<UISearchBar> searchBar_;
};
