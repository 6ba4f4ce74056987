/*
 * Shows a set of shortcuts as a grid swiped sideways, six to a page, with dots under it.
 * KLEntrance reads a list from the common configuration or, failing that, from a bundled property
 * list; the owner hands the result to loadEntrances. The view is data source and delegate of its
 * own collection, the layout turns an item's index into a page, column and row, and a tap leads to
 * the entrance's link or, for the commute lists, possibly to the address editor first.
 */
#include "home/KLHomeEntranceView.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/session/KLUser.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLServerLinks.h"
#include "ui/UIView+Reddot.h"

KL_MODEL_DEFINE(KLEntrance, KL_FIELD(text), KL_FIELD(image), KL_FIELD(url), KL_FIELD(enable))
KELO_CLASS(KLHomeEntranceView) {}
KELO_CLASS(KLEntranceCell) {}

namespace {

constexpr const char* kEntranceCellIdentifier = "entrance";
// The layout's itemFrame writes the same grid as plain 3s and 6s, so a change here must be made
// there too, or the page count and the positions drift apart.
constexpr std::size_t kEntrancesPerPage = 6;
constexpr CGFloat kEntranceDotsHeight = 25;

UIColorRef entranceGrey(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }

// The list under the key of a configuration, as JSON.
std::optional<Json> entranceListIn(const std::optional<ValueDictionary>& config, const std::string& key) {
    // Null stands for "no list here": no configuration, or a value that isn't an array. An empty
    // array is a list, so it does not send entrancesForKey on to the bundled file.
    if (!config) return std::nullopt;
    const Value& list = (*config)[key];
    if (!list.array()) return std::nullopt;
    return list.toJson();
}

}  // namespace

// The configuration wins as a whole; the two sources are never merged. When neither has the key,
// the result is an empty vector.
std::vector<std::shared_ptr<KLEntrance>> KLEntrance::entrancesForKey(const std::string& key) {
    std::optional<Json> list = entranceListIn(KLCommonConfigsManager::sharedInstance()->configJson(), key);
    if (!list) {
        auto path = NSBundle::mainBundle()->pathForResource("EntranceItem", "plist");
        list = entranceListIn(path ? dictionaryWithContentsOfFile(*path) : std::nullopt, key);
    }
    std::vector<std::shared_ptr<KLEntrance>> entrances;
    if (!list) return entrances;
    for (const Json& element : *list) {
        // All four keys are required: an element lacking one is skipped.
        if (auto entrance = KLEntrance::fromDictionary(element)) entrances.push_back(entrance);
    }
    return entrances;
}

// ---- Cell

void KLEntranceCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    iconImage_ = alloc<UIImageView>();
    iconImage_->initWithFrame(CGRectZero);
    iconImage_->setContentMode(UIViewContentModeScaleAspectFit);
    contentView()->addSubview(iconImage_);
    textLabel_ = alloc<UILabel>();
    textLabel_->initWithFrame(CGRectZero);
    textLabel_->setFont(UIFont::systemFontOfSize(13));
    textLabel_->setTextColor(entranceGrey(51));
    textLabel_->setTextAlignment(NSTextAlignmentCenter);
    contentView()->addSubview(textLabel_);
    // The red dot belongs to the label, not to the cell, which is why prepareForReuse switches it
    // off through the same label.
    UIView_Reddot::setPosition(textLabel_, 2);
}

// Icon and title are placed around the middle of the cell. In one of 125 by 80, the icon covers y
// 0 to 44 and the title starts at 52, leaving 8 between them. The title is as wide as its text, up
// to 105, so 10 stays free at both sides.
void KLEntranceCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGSize size = contentView()->bounds().size;
    const CGFloat icon = 44;
    iconImage_->setFrame(CGRectMake((size.width - icon) / 2, size.height / 2 - icon + 4, icon, icon));
    textLabel_->sizeToFit();
    const CGFloat width = std::min(textLabel_->bounds().size.width, size.width - 20);
    textLabel_->setFrame(CGRectMake((size.width - width) / 2, size.height / 2 + 12, width, 18));
}

void KLEntranceCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    textLabel_->setText("");
    UIView_Reddot::setShowReddot(textLabel_, false);
    // Cells are recycled while pictures load; without the cancel, a late one could land on another
    // entrance.
    UIImageView_WebCache::cancelCurrentImageLoad(iconImage_);
    iconImage_->setImage(nullptr);
}

// ---- Layout

std::size_t KLHomeEntranceLayout::pagesFor(std::size_t entrances) {
    // Division rounded up, with a floor of one page: 6 entrances give 11 / 6 = 1, 7 give 12 / 6 =
    // 2, and none still gives 1.
    return std::max<std::size_t>(1, (entrances + kEntrancesPerPage - 1) / kEntrancesPerPage);
}

// Fills a page row by row before starting the next one to its right. In a collection of 375 by
// 150, item 4 is at x 125, y 75, the middle of the second row; item 7 is at 125 + 375 = 500, y 0,
// the middle of the second page's first row.
CGRect KLHomeEntranceLayout::itemFrame(std::size_t item, CGSize collection) {
    const CGFloat w = collection.width, h = collection.height;
    return CGRectMake(static_cast<CGFloat>(item % 3) * w / 3 + static_cast<CGFloat>(item / 6) * w,
                      static_cast<CGFloat>((item % 6) / 3) * h / 2, w / 3, h / 2);
}

// Works out all frames ahead and keeps them for layoutAttributesForElementsInRect. The old ones go
// first, so a shorter list leaves no stale items behind.
void KLHomeEntranceLayout::prepareLayout() {
    attributes_.clear();
    auto collection = collectionView();
    if (!collection) return;
    const NSInteger items = collection->numberOfItemsInSection(0);
    for (NSInteger i = 0; i < items; ++i) attributes_.push_back(layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(i, 0)));
}

CGSize KLHomeEntranceLayout::collectionViewContentSize() {
    auto collection = collectionView();
    if (!collection) return CGSizeZero;
    const CGSize size = collection->bounds().size;
    // The width is counted in whole pages, so a last page with a single entrance can still be
    // swiped fully into view: 7 entrances at 375 give 750.
    return CGSizeMake(static_cast<CGFloat>(pagesFor(static_cast<std::size_t>(collection->numberOfItemsInSection(0)))) * size.width,
                      size.height);
}

UICollectionViewLayoutAttributesRef KLHomeEntranceLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) {
    auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    auto collection = collectionView();
    attributes->setFrame(itemFrame(static_cast<std::size_t>(indexPath.item()), collection ? collection->bounds().size : CGSizeZero));
    return attributes;
}

// Returns everything whatever the rectangle; attributes outside it are allowed, and the list is
// short.
std::vector<UICollectionViewLayoutAttributesRef> KLHomeEntranceLayout::layoutAttributesForElementsInRect(const CGRect&) {
    return attributes_;
}

// ---- Grid

void KLHomeEntranceView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    auto layout = alloc<KLHomeEntranceLayout>();
    entranceCollection_ = alloc<UICollectionView>();
    entranceCollection_->initWithFrameCollectionViewLayout(CGRectMake(0, 0, frame.size.width, frame.size.height - kEntranceDotsHeight),
                                                           layout);
    entranceCollection_->setPagingEnabled(true);
    entranceCollection_->setShowsHorizontalScrollIndicator(false);
    entranceCollection_->setBackgroundColor(UIColor::whiteColor());
    entranceCollection_->registerClassForCellWithReuseIdentifier<KLEntranceCell>(kEntranceCellIdentifier);
    entranceCollection_->setDataSource(std::dynamic_pointer_cast<UICollectionViewDataSource>(self<NSObject>()));
    entranceCollection_->setDelegate(std::dynamic_pointer_cast<UICollectionViewDelegate>(self<NSObject>()));
    addSubview(entranceCollection_);
    pageControl_ = alloc<UIPageControl>();
    pageControl_->initWithFrame(CGRectMake(0, frame.size.height - kEntranceDotsHeight, frame.size.width, kEntranceDotsHeight));
    pageControl_->setPageIndicatorTintColor(entranceGrey(216));
    pageControl_->setCurrentPageIndicatorTintColor(UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1));
    // The scaling comes after the frame is given, since a view's frame is no longer dependable
    // once it has a transform.
    pageControl_->setTransform(CGAffineTransformMakeScale(0.7, 0.7));
    pageControl_->setHidesForSinglePage(true);
    addSubview(pageControl_);
    line_ = alloc<UIView>();
    line_->initWithFrame(CGRectMake(0, frame.size.height - 0.5, frame.size.width, 0.5));
    line_->setBackgroundColor(entranceGrey(236));
    addSubview(line_);
    // Starts with no entrances, which also sets the page count and hides the dots until a real
    // list is loaded.
    loadEntrances({});
}

void KLHomeEntranceView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    entranceCollection_->setFrame(CGRectMake(0, 0, size.width, size.height - kEntranceDotsHeight));
    line_->setFrame(CGRectMake(0, size.height - 0.5, size.width, 0.5));
}

// The list is replaced before reloadData, because the collection asks this view for counts and
// cells from entrances_. The dots are recounted with the layout's own formula, so they match the
// pages that can be swiped.
void KLHomeEntranceView::loadEntrances(std::vector<std::shared_ptr<KLEntrance>> entrances) {
    entrances_ = std::move(entrances);
    entranceCollection_->reloadData();
    const std::size_t pages = KLHomeEntranceLayout::pagesFor(entrances_.size());
    pageControl_->setNumberOfPages(static_cast<long>(pages));
    pageControl_->setHidden(pages < 2);
}

// Finds the first entrance whose link contains the fragment, and null when there is none. The
// layout is brought up to date first, so that the cells exist; an entrance on a page out of sight
// may still have no cell and give null.
std::shared_ptr<KLEntranceCell> KLHomeEntranceView::cellForPath(const std::string& fragment) {
    for (std::size_t i = 0; i < entrances_.size(); ++i) {
        if (entrances_[i]->url.find(fragment) == std::string::npos) continue;
        entranceCollection_->layoutIfNeeded();
        return std::dynamic_pointer_cast<KLEntranceCell>(
            entranceCollection_->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(static_cast<NSInteger>(i), 0)));
    }
    return nullptr;
}

NSInteger KLHomeEntranceView::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return static_cast<NSInteger>(entrances_.size());
}

UICollectionViewCellRef KLHomeEntranceView::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                                const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(kEntranceCellIdentifier, indexPath);
    const auto item = static_cast<std::size_t>(indexPath.item());
    auto entranceCell = std::dynamic_pointer_cast<KLEntranceCell>(cell);
    // An index past the list gets the dequeued cell unfilled, because a collection view must be
    // given a cell in any case.
    if (!entranceCell || item >= entrances_.size()) return cell;
    const KLEntrance& entrance = *entrances_[item];
    entranceCell->textLabel()->setText(entrance.text);
    // The rfind from position 0 tests for a prefix: an image starting with "http" is downloaded,
    // another is taken as the name of a picture in the app.
    if (entrance.image.rfind("http", 0) == 0) UIImageView_WebCache::setImageWithURL(entranceCell->iconImage(), entrance.image);
    else entranceCell->iconImage()->setImage(UIImage::imageNamed(entrance.image));
    // The title's width comes from its text, so a recycled cell has to be laid out again for the
    // new one.
    entranceCell->setNeedsLayout();
    return cell;
}

// A tap on an entrance without a link, or with enable off, does nothing.
void KLHomeEntranceView::collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef&, const NSIndexPath& indexPath) {
    const auto item = static_cast<std::size_t>(indexPath.item());
    if (item >= entrances_.size()) return;
    const KLEntrance& entrance = *entrances_[item];
    if (entrance.url.empty() || !entrance.enable) return;
    // These are whole-link comparisons, so an order list with another type or an extra parameter
    // opens without the address check.
    const bool commuteList = entrance.url == "kelorusomi://orderlist?type=1" || entrance.url == "kelorusomi://orderlist?type=2";
    // The commute lists need the user's addresses. Until those are complete, the editor is pushed
    // in place of the list, and the list isn't opened afterwards from here: the user taps again.
    if (commuteList && !KLUser::currentUser()->addressInfoCompleted()) {
        auto address = KLLinks::commuteAddressEditor(nullptr);
        auto root = window() ? std::dynamic_pointer_cast<UINavigationController>(window()->rootViewController()) : nullptr;
        if (address && root) root->pushViewController(address, true);
        return;
    }
    KLServerLinks::openThroughApplication(entrance.url);
}

void KLHomeEntranceView::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    const CGFloat width = entranceCollection_->bounds().size.width;
    // Cutting off the fraction changes the dot once a page is fully reached: at a width of 375,
    // offset 374 is page 0 and 375 is page 1. Pulling left past the start, say to -50, also gives
    // 0, where rounding down would give -1. The width test avoids a division by zero before the
    // view has a size.
    if (width > 0) pageControl_->setCurrentPage(static_cast<long>(std::trunc(scrollView->contentOffset().x / width)));
}
