/*
 * Lets the user choose an album from a strip and a photo from a grid grouped by day, then hands
 * the full picture to the crop screen. Enumerating the library fills the album list and loads the
 * first album; loading an album fills a map from day to assets and reloads the grid. The data
 * source methods turn a section number into a day through the same sorted key list, so the map and
 * the grid must change together. Two custom layouts place the strip in one row and keep the
 * current day's header in sight while the grid scrolls.
 */
#include "ui/media/KLPhotoController.h"

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboardSegue.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/media/KLCroperController.h"

KELO_CLASS(KLPhotoController) {}
KELO_CLASS(KLAlbumCell) {}
KELO_CLASS(KLPhotoCell) {}
KELO_CLASS(KLPhotoHeaderView) {}

namespace {

// Shared by the header's label, the size the layout reserves and the pinning arithmetic, which
// must agree or pinned headers would overlap the next section.
constexpr CGFloat kPhotoHeaderHeight = 30;

UIColorRef photoPickerAccent() { return UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1); }

}  // namespace

// ---- Cells ----

void KLAlbumCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    coverImage_ = alloc<UIImageView>();
    coverImage_->initWithFrame(CGRectZero);
    coverImage_->setContentMode(UIViewContentModeScaleAspectFill);
    coverImage_->setClipsToBounds(true);
    contentView()->addSubview(coverImage_);
    titleLabel_ = alloc<UILabel>();
    titleLabel_->initWithFrame(CGRectZero);
    titleLabel_->setFont(UIFont::systemFontOfSize(11));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setBackgroundColor(UIColor::colorWithWhite(1, 0.8));
    contentView()->addSubview(titleLabel_);
    applyStyle(false);
}

// The title and the border take the same colour, so the selected album stands out in both.
// Creation, selection and layout all come through here, which keeps the look in one place.
void KLAlbumCell::applyStyle(bool selected) {
    const UIColorRef colour = selected ? photoPickerAccent() : UIColor::darkGrayColor();
    titleLabel_->setTextColor(colour);
    coverImage_->layer()->setBorderColor(colour->CGColor());
    coverImage_->layer()->setCornerRadius(2);
    coverImage_->layer()->setBorderWidth(1);
}

void KLAlbumCell::setSelected(bool selected) {
    UICollectionViewCell::setSelected(selected);
    applyStyle(selected);
}

void KLAlbumCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGSize b = contentView()->bounds().size;
    coverImage_->setFrame(CGRectMake(0, 0, b.width, b.height));
    titleLabel_->setFrame(CGRectMake(0, b.height - 18, b.width, 18));
    // An unselected cell gets its plain look again at layout; a selected one keeps what
    // setSelected gave it.
    if (!isSelected()) applyStyle(false);
}

void KLPhotoCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    thumbImage_ = alloc<UIImageView>();
    thumbImage_->initWithFrame(contentView()->bounds());
    thumbImage_->setContentMode(UIViewContentModeScaleAspectFill);
    thumbImage_->setClipsToBounds(true);
    thumbImage_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(thumbImage_);
}

void KLPhotoHeaderView::initWithFrame(const CGRect& frame) {
    UICollectionReusableView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithWhite(0.96, 1));
    headerLabel_ = alloc<UILabel>();
    // Ten points are left free on both sides. The lower bound of 0 matters for a header made with
    // a frame narrower than 20, which would otherwise give a negative width.
    headerLabel_->initWithFrame(CGRectMake(10, 0, std::max<CGFloat>(0, frame.size.width - 20), kPhotoHeaderHeight));
    headerLabel_->setFont(UIFont::systemFontOfSize(13));
    headerLabel_->setTextColor(UIColor::darkGrayColor());
    headerLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(headerLabel_);
}

// ---- Layouts ----

void KLAlbumLayout::prepareLayout() {
    UICollectionViewLayout::prepareLayout();
    // Albums are squares as high as the strip, so the side is read here, before the content size
    // and item frames that are computed from it.
    if (auto view = collectionView()) albumSize_ = view->bounds().size.height;
}

CGSize KLAlbumLayout::collectionViewContentSize() {
    auto view = collectionView();
    const NSInteger n = view && view->numberOfSections() > 0 ? view->numberOfItemsInSection(0) : 0;
    // A gap of 5 follows each album, the last included: three albums of 80 make 3 * 80 + 3 * 5 =
    // 255. The height of 0 leaves the strip nothing to scroll vertically.
    return CGSizeMake(n * albumSize_ + n * 5, 0);
}

UICollectionViewLayoutAttributesRef KLAlbumLayout::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) {
    auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    const CGFloat i = static_cast<CGFloat>(indexPath.item());
    // Must step by the same side plus 5 as the content size does; with a side of 80 the third
    // album starts at 170.
    attributes->setFrame(CGRectMake(i * albumSize_ + i * 5, 0, albumSize_, albumSize_));
    return attributes;
}

// Ignores the rectangle and returns the attributes of the whole strip, so the work grows with the
// number of albums.
std::vector<UICollectionViewLayoutAttributesRef> KLAlbumLayout::layoutAttributesForElementsInRect(const CGRect&) {
    std::vector<UICollectionViewLayoutAttributesRef> out;
    auto view = collectionView();
    const NSInteger n = view && view->numberOfSections() > 0 ? view->numberOfItemsInSection(0) : 0;
    for (NSInteger i = 0; i < n; ++i) out.push_back(layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(i, 0)));
    return out;
}

void KLPhotoLayout::prepareLayout() {
    // The 10 points are the two side insets and the three gaps between four photos, 2 points
    // apiece. On a 320-point screen the side is 77.5, and 4 * 77.5 + 10 fills the width exactly. A
    // change to the insets or spacing below needs this number changed too.
    const CGFloat side = (UIScreen::mainScreen()->bounds().size.width - 10) / 4;
    setItemSize(CGSizeMake(side, side));
    setSectionInset(UIEdgeInsetsMake(2, 2, 2, 2));
    setMinimumLineSpacing(2);
    setMinimumInteritemSpacing(2);
    if (auto view = collectionView()) setHeaderReferenceSize(CGSizeMake(view->bounds().size.width, kPhotoHeaderHeight));
    // Called last because the flow layout works from the sizes and spacings set above.
    UICollectionViewFlowLayout::prepareLayout();
}

// Spans from the top of the section's header to the bottom right corner of its last item. The
// right edge is that item's and so may fall short of the row, which does no harm because pin reads
// just the vertical extent. A section without items is its header alone.
CGRect KLPhotoLayout::sectionRect(NSInteger section) {
    auto header = layoutAttributesForSupplementaryViewOfKindAtIndexPath(UICollectionElementKindSectionHeader,
                                                                        NSIndexPath::indexPathForItemInSection(0, section));
    if (!header) return CGRectZero;
    CGRect rect = header->frame();
    auto view = collectionView();
    const NSInteger items = view ? view->numberOfItemsInSection(section) : 0;
    if (items > 0) {
        auto last = layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(items - 1, section));
        if (last) rect = CGRectMake(rect.origin.x, rect.origin.y, CGRectGetMaxX(last->frame()) - rect.origin.x,
                                    CGRectGetMaxY(last->frame()) - rect.origin.y);
    }
    return rect;
}

void KLPhotoLayout::pin(const UICollectionViewLayoutAttributesRef& header, CGFloat offsetY) {
    const CGRect section = sectionRect(header->indexPath().section());
    // Keeps the header at the scroll offset but inside its section. For a section from 0 to 500,
    // offset 200 gives y 200; offset 490 gives 470, so the next section pushes the header out;
    // offset -20, while bouncing, gives 0.
    const CGFloat y = std::max(CGRectGetMinY(section), std::min(offsetY, CGRectGetMaxY(section) - kPhotoHeaderHeight));
    header->setFrame(CGRectMake(0, y, header->frame().size.width, kPhotoHeaderHeight));
    header->setAlpha(0.9);
    // Raises the header above the photos that scroll beneath it.
    header->setZIndex(2);
}

std::vector<UICollectionViewLayoutAttributesRef> KLPhotoLayout::layoutAttributesForElementsInRect(const CGRect& rect) {
    std::vector<UICollectionViewLayoutAttributesRef> out;
    // Copies, because pin changes frames and the flow layout may keep its attributes for reuse;
    // altering its own objects would corrupt later layouts.
    for (const auto& a : UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect)) out.push_back(a->copy());
    if (out.empty()) return out;
    auto view = collectionView();
    const CGFloat offsetY = view ? view->contentOffset().y : 0;
    // The section of the first element returned stands for the topmost one. If its header is not
    // among the elements, it has to be fetched and added below.
    const NSInteger first = out.front()->indexPath().section();
    bool firstDone = false;
    for (const auto& a : out) {
        if (a->representedElementKind() != UICollectionElementKindSectionHeader) continue;
        pin(a, offsetY);
        if (a->indexPath().section() == first) firstDone = true;
    }
    if (!firstDone) {
        // The topmost section's header lies above the rectangle: it is pinned all the same.
        if (auto header = layoutAttributesForSupplementaryViewOfKindAtIndexPath(UICollectionElementKindSectionHeader,
                                                                                NSIndexPath::indexPathForItemInSection(0, first))) {
            header = header->copy();
            pin(header, offsetY);
            out.push_back(header);
        }
    }
    return out;
}

// ---- Screen ----

void KLPhotoController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto cancelItem = alloc<UIBarButtonItem>();
    cancelItem->initWithTitle("取消", UIBarButtonItemStyleDone, self<NSObject>(), SEL("cancel", &KLPhotoController::cancel));
    navigationItem()->setLeftBarButtonItem(cancelItem);
    auto me = self<KLPhotoController>();
    if (photoCollection_) {
        photoCollection_->setCollectionViewLayout(alloc<KLPhotoLayout>());
        photoCollection_->setDataSource(me);
        photoCollection_->setDelegate(me);
    }
    if (albumCollection_) {
        albumCollection_->setCollectionViewLayout(alloc<KLAlbumLayout>());
        albumCollection_->setDataSource(me);
        albumCollection_->setDelegate(me);
    }
    groups_.clear();
    groupedPhotos_.clear();
    assetsLib_ = alloc<ALAssetsLibrary>();
    // The library calls back later, perhaps after the screen has been closed, so the block must
    // not keep it alive.
    std::weak_ptr<KLPhotoController> weak = me;
    assetsLib_->enumerateGroupsWithTypes(
        ALAssetsGroupAll,
        [weak](const ALAssetsGroupRef& group, bool* stop) {
            auto self = weak.lock();
            if (!self) return;
            // A null group marks the end of the enumeration.
            if (group) {
                // Inserting at the front reverses the order: groups arriving as A, B, C are listed
                // as C, B, A, and the album opened first is the last one to arrive.
                self->groups_.insert(self->groups_.begin(), group);
                return;
            }
            *stop = true;
            // The strip is reloaded before loadGroup, which selects an item that must already
            // exist there.
            if (self->albumCollection_) self->albumCollection_->reloadData();
            self->loadGroup(0);
        },
        // No permission: the strips stay empty and only "取消" is of use.
        [](const NSErrorPtr&) {});
}

void KLPhotoController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Undoes the hiding done in prepareForSegue when the user comes back from the crop screen.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

void KLPhotoController::cancel() {
    if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

void KLPhotoController::loadGroup(long index) {
    // Also covers a library without albums, where loading index 0 does nothing.
    if (index < 0 || index >= static_cast<long>(groups_.size())) return;
    if (albumCollection_) {
        // Makes the strip take in a pending reload first, so that the item to select is there.
        // Selecting from code does not call the delegate, so this does not lead back into
        // loadGroup.
        albumCollection_->layoutIfNeeded();
        albumCollection_->selectItemAtIndexPath(NSIndexPath::indexPathForItemInSection(index, 0), false,
                                                UICollectionViewScrollPositionNone);
    }
    groupedPhotos_.clear();
    const auto& group = groups_[static_cast<std::size_t>(index)];
    setTitle(group->valueForProperty(ALAssetsGroupPropertyName).stringValue().value_or(""));
    group->setAssetsFilter(nullptr);
    std::weak_ptr<KLPhotoController> weak = self<KLPhotoController>();
    group->enumerateAssetsUsingBlock([weak](const ALAssetRef& asset, long, bool* stop) {
        auto self = weak.lock();
        if (!self) return;
        // A null asset ends the enumeration; the grid is reloaded once, when the map is complete.
        if (!asset) {
            *stop = true;
            if (self->photoCollection_) self->photoCollection_->reloadData();
            return;
        }
        const Value taken = asset->valueForProperty(ALAssetPropertyDate);
        // Year, month and day in eight digits, so that comparing keys as numbers compares dates.
        // Photos of one day share a key and keep the order in which they were enumerated.
        const std::string key = NSDate_Stringfied::stringWithFormatter(taken.date() ? *taken.date() : NSDate(), "yyyyMMdd");
        self->groupedPhotos_[key].push_back(asset);
    });
}

// Gives the days newest first; a grid section number is an index into this list. It is built and
// sorted anew on each call, so it follows the map without a cache to keep in step, at the price of
// a sort per cell.
std::vector<std::string> KLPhotoController::dayKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, assets] : groupedPhotos_) keys.push_back(key);
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return std::strtoll(b.c_str(), nullptr, 10) < std::strtoll(a.c_str(), nullptr, 10);
    });
    return keys;
}

std::optional<NSInteger> KLPhotoController::numberOfSectionsInCollectionView(const UICollectionViewRef& view) {
    // One section per day; the album strip has a single one.
    if (view == photoCollection_) return static_cast<NSInteger>(groupedPhotos_.size());
    return 1;
}

NSInteger KLPhotoController::collectionViewNumberOfItemsInSection(const UICollectionViewRef& view, NSInteger section) {
    if (view == albumCollection_) return static_cast<NSInteger>(groups_.size());
    const auto keys = dayKeys();
    if (section < 0 || section >= static_cast<NSInteger>(keys.size())) return 0;
    return static_cast<NSInteger>(groupedPhotos_.at(keys[static_cast<std::size_t>(section)]).size());
}

UICollectionViewCellRef KLPhotoController::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view,
                                                                              const NSIndexPath& path) {
    if (view == albumCollection_) {
        auto cell = std::dynamic_pointer_cast<KLAlbumCell>(view->dequeueReusableCellWithReuseIdentifier("album", path));
        // Items are numbered as groups_ is, so a change to that list calls for a reload of the
        // strip.
        const auto& group = groups_[static_cast<std::size_t>(path.item())];
        auto poster = group->posterImage();
        // Scale 2 shows a poster of 150 pixels at 75 points. Without a poster the image is set to
        // null, which clears what a reused cell showed before.
        cell->coverImage()->setImage(poster ? UIImage::imageWithCGImage(poster, 2, UIImageOrientationUp) : nullptr);
        cell->titleLabel()->setText(group->valueForProperty(ALAssetsGroupPropertyName).stringValue().value_or(""));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLPhotoCell>(view->dequeueReusableCellWithReuseIdentifier("photo", path));
    const auto keys = dayKeys();
    // The section picks the day and the item the photo within it, the same mapping that the counts
    // and the selection use.
    const auto& asset = groupedPhotos_.at(keys[static_cast<std::size_t>(path.section())])[static_cast<std::size_t>(path.item())];
    cell->thumbImage()->setImage(UIImage::imageWithCGImage(asset->thumbnail(), 2, UIImageOrientationUp));
    return cell;
}

std::optional<UICollectionReusableViewRef> KLPhotoController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    const UICollectionViewRef& view, const std::string& kind, const NSIndexPath& path) {
    if (view != photoCollection_ || kind != UICollectionElementKindSectionHeader) return std::nullopt;
    auto header = std::dynamic_pointer_cast<KLPhotoHeaderView>(view->dequeueReusableSupplementaryViewOfKind(kind, "header", path));
    if (!header) return std::nullopt;
    const auto keys = dayKeys();
    // Shows the eight-digit key itself. A section past the list gets empty text, so a reused
    // header does not keep an old day.
    header->headerLabel()->setText(path.section() < static_cast<NSInteger>(keys.size()) ? keys[static_cast<std::size_t>(path.section())] : "");
    return UICollectionReusableViewRef(header);
}

void KLPhotoController::collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& view, const NSIndexPath& path) {
    if (view == albumCollection_) {
        loadGroup(static_cast<long>(path.item()));
        return;
    }
    const auto keys = dayKeys();
    // Stored before the segue starts, because prepareForSegue reads the choice from here.
    selectedAsset_ = groupedPhotos_.at(keys[static_cast<std::size_t>(path.section())])[static_cast<std::size_t>(path.item())];
    performSegueWithIdentifier("edit", self<NSObject>());
}

void KLPhotoController::prepareForSegue(const std::shared_ptr<UIStoryboardSegue>& segue, const std::shared_ptr<NSObject>& sender) {
    UIViewController::prepareForSegue(segue, sender);
    if (segue->identifier() != "edit" || !selectedAsset_) return;
    auto rep = selectedAsset_->defaultRepresentation();
    // The full-resolution image comes without its rotation applied, so the orientation is passed
    // along; otherwise photos taken upright could appear sideways. The cast works because the
    // asset orientations have the same values as the image ones.
    auto image = UIImage::imageWithCGImage(rep->fullResolutionImage(), rep->scale(), static_cast<UIImageOrientation>(rep->orientation()));
    if (auto croper = std::dynamic_pointer_cast<KLCroperController>(segue->destinationViewController())) croper->setImage(image);
    // The crop screen goes without the bar; viewWillAppear brings it back on return.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, true);
}
