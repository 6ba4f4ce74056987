#pragma once
// The entrance grid of both homes: icon buttons six to a page (two rows of three), paging
// sideways with a page indicator. The entrances come from the server configuration under
// the home's key ("home_page_config_p", "home_page_config_d"), else from the app's resource
// "EntranceItem.plist" under the same key, else none. A tap on an enabled entrance opens its
// link through the application's URL opening (server links: http, https and the app's own
// scheme only); the two commute order lists ("kelorusomi://orderlist?type=1" and "…type=2",
// exactly) first need the home and company addresses, else the address screen opens.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/collection/UICollectionViewLayout.h"
#include "platform/uikit/view/UIView.h"

class UIImageView;
class UILabel;
class UIPageControl;

class KLEntrance : public JSONModel {
public:
    std::string text;
    std::string image;  // an image URL when it begins with "http", else a resource's name
    std::string url;
    bool enable = false;

    static JSONKeyMapper keyMapper() { return {{"image_url", "image"}}; }
    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(KLEntrance)

    // The entrances of a home: the stored server configuration's list under the key, else the
    // resource list's; elements lacking one of the four keys are skipped.
    static std::vector<std::shared_ptr<KLEntrance>> entrancesForKey(const std::string& key);
};

// One entrance (identifier "entrance"): its icon over its text; the text's red dot sits just
// right of it (position 2).
class KLEntranceCell : public UICollectionViewCell {
public:
    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    const std::shared_ptr<UIImageView>& iconImage() const { return iconImage_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }

private:
    std::shared_ptr<UIImageView> iconImage_;
    std::shared_ptr<UILabel> textLabel_;
};

// Item i of a W x H collection: x = (i mod 3) W/3 + (i div 6) W, y = ((i mod 6) div 3) H/2,
// W/3 x H/2; pages side by side.
class KLHomeEntranceLayout : public UICollectionViewLayout {
public:
    void prepareLayout() override;
    CGSize collectionViewContentSize() override;
    UICollectionViewLayoutAttributesRef layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) override;
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override;
    bool shouldInvalidateLayoutForBoundsChange(const CGRect&) override { return true; }

    static CGRect itemFrame(std::size_t item, CGSize collection);
    static std::size_t pagesFor(std::size_t entrances);

private:
    std::vector<UICollectionViewLayoutAttributesRef> attributes_;
};

class KLHomeEntranceView : public UIView, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    static constexpr CGFloat kHomeGridHeight = 246;

    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;

    void loadEntrances(std::vector<std::shared_ptr<KLEntrance>> entrances);
    const std::vector<std::shared_ptr<KLEntrance>>& entrances() const { return entrances_; }
    // The on-screen cell of the first entrance whose link contains the text, or nullptr.
    std::shared_ptr<KLEntranceCell> cellForPath(const std::string& fragment);

    const std::shared_ptr<UICollectionView>& entranceCollection() const { return entranceCollection_; }
    const std::shared_ptr<UIPageControl>& pageControl() const { return pageControl_; }

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& collectionView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;

private:
    std::shared_ptr<UICollectionView> entranceCollection_;
    std::shared_ptr<UIPageControl> pageControl_;
    std::shared_ptr<UIView> line_;
    std::vector<std::shared_ptr<KLEntrance>> entrances_;
};
