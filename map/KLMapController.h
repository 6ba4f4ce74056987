#pragma once
// The screen that borrows the shared map view, and the base of every map screen: the map fills
// the content area, an optional view stands at the bottom, and two image buttons at the left
// above it locate the user and open navigation. Appearing, it takes the map (drawing its own
// content again when the map has just moved in) and becomes the map object's delegate;
// disappearing, it leaves a snapshot of the map in its place; released while it holds the map,
// it gives the map up.

#include <memory>

#include "map/KLMapObject.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/controls/KLMapNavButton.h"
#include "ui/screens/KLBaseController.h"

class UIImageView;

class KLMapController : public KLBaseController, public KLMapObjectDelegate {
public:
    bool showLocate() const { return showLocate_; }
    void setShowLocate(bool show);
    bool showNavigation() const { return showNavigation_; }
    void setShowNavigation(bool show);
    const UIViewRef& bottomView() const { return bottomView_; }
    void setBottomView(const UIViewRef& view);
    const KLMapPointRef& mapPoint() const { return mapPoint_; }
    void setMapPoint(KLMapPointRef point) { mapPoint_ = std::move(point); }

    // Run after the map moved in: the container and the map take the content area; extensions
    // draw their points and route again here.
    virtual void reloadMapview();
    virtual void locateAction();
    virtual void navigationAction() {}
    void goback();

    const UIViewRef& mapContainer() const { return mapContainer_; }
    const UIViewRef& bottomContainer() const { return bottomContainer_; }
    const std::shared_ptr<UIButton>& locateButton() const { return locateButton_; }
    const std::shared_ptr<UIButton>& navigationButton() const { return navigationButton_; }
    const std::shared_ptr<UIImageView>& placeholder() const { return placeholder_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    ~KLMapController() override;

private:
    void placeButtons();

    bool showLocate_ = false;
    bool showNavigation_ = false;
    UIViewRef bottomView_;
    KLMapPointRef mapPoint_;
    UIViewRef mapContainer_, bottomContainer_;
    std::shared_ptr<UIButton> locateButton_, navigationButton_;
    std::shared_ptr<UIImageView> placeholder_;
};
