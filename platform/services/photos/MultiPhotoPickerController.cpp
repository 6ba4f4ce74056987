/*
 * Lets the user pick several photos on two screens inside a navigation controller: a table of
 * albums, then a grid of one album's photos. Both screens reach the picker through
 * navigationController() and hand it the outcome, so finishWithImages and cancel are the common
 * exits for taps and scripted picks alike. The first exit sets answered_, and later ones return at
 * once. The grid keeps its choice in ticked_, whose order gives both the numbers on the squares
 * and the order of the pictures handed over.
 */
#include "platform/services/photos/MultiPhotoPickerController.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/text/UIFont.h"
#include "platform/services/photos/ALAssetsLibrary.h"
#include "platform/services/photos/PhotoLibrary.h"
#include "platform/services/photos/PhotoRecords.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/UIScreen.h"

namespace {

constexpr const char kMultiPhotoCellId[] = "MultiPhotoPickerCell";

// fullScreenImage is already upright, so the orientation is Up, and scale 1 makes one point of
// each pixel. Gives nullptr when there is no bitmap; both callers leave such an asset out.
UIImageRef multiPhotoPickedImage(const ALAssetRef& asset) {
    auto full = asset->defaultRepresentation()->fullScreenImage();
    return full ? UIImage::imageWithCGImage(full, 1, UIImageOrientationUp) : nullptr;
}

// A square of the grid: the thumbnail and, when ticked, an orange corner with the tick's number.
class MultiPhotoGridCell : public UICollectionViewCell {
public:
    void initWithFrame(const CGRect& frame) override {
        UICollectionViewCell::initWithFrame(frame);
        thumb_ = alloc<UIImageView>();
        thumb_->initWithFrame(bounds());
        thumb_->setContentMode(UIViewContentModeScaleAspectFill);
        thumb_->setClipsToBounds(true);
        thumb_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        contentView()->addSubview(thumb_);
        mark_ = alloc<UILabel>();
        // A 22-point label that starts 24 points before the right edge leaves a gap of 2 there,
        // the same as at the top.
        mark_->initWithFrame(CGRectMake(frame.size.width - 24, 2, 22, 22));
        mark_->setBackgroundColor(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1));
        mark_->setTextColor(UIColor::whiteColor());
        mark_->setFont(UIFont::systemFontOfSize(12));
        mark_->setTextAlignment(NSTextAlignmentCenter);
        // Half of the 22-point side, which makes the label a circle; clipping keeps its contents
        // inside that shape.
        mark_->layer()->setCornerRadius(11);
        mark_->setClipsToBounds(true);
        mark_->setHidden(true);
        contentView()->addSubview(mark_);
    }
    // Cells are reused, so picture, number and visibility are set on every call, also back to
    // empty. Ticks count from 1; 0 means not ticked.
    void show(const ALAssetRef& asset, long tick) {
        thumb_->setImage(asset ? UIImage::imageWithCGImage(asset->thumbnail(), 2, UIImageOrientationUp) : nullptr);
        mark_->setHidden(tick <= 0);
        mark_->setText(tick > 0 ? std::to_string(tick) : "");
    }

private:
    std::shared_ptr<UIImageView> thumb_;
    std::shared_ptr<UILabel> mark_;
};

// One album's photos; ticks toggle up to the picker's maximum.
class MultiPhotoGridController : public UIViewController,
                                 public UICollectionViewDataSource,
                                 public UICollectionViewDelegateFlowLayout {
public:
    // Call it before the view loads: it fills assets_ but does not reload a grid that is already
    // up.
    void setGroup(const ALAssetsGroupRef& group) {
        group_ = group;
        assets_.clear();
        group->setAssetsFilter(ALAssetsFilter::allPhotos());
        // The listing runs inside this call, so capturing this is enough. The nil asset that ends
        // it is skipped.
        group->enumerateAssetsUsingBlock([this](const ALAssetRef& asset, long, bool*) {
            if (asset) assets_.push_back(asset);
        });
        setTitle(group->valueForProperty(ALAssetsGroupPropertyName).stringValue().value_or(""));
    }
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->setBackgroundColor(UIColor::whiteColor());
        // Four squares a row: 10 is the two side insets of 2 plus three gaps of 2. On a 320-point
        // screen 310 / 4 = 77.5 is floored to 77, and 4 * 77 + 10 = 318 fits; with 78 the row
        // would need 322 and the fourth square would wrap.
        const CGFloat side = std::floor((UIScreen::mainScreen()->bounds().size.width - 10) / 4);
        auto layout = alloc<UICollectionViewFlowLayout>();
        layout->setItemSize(CGSizeMake(side, side));
        layout->setMinimumLineSpacing(2);
        layout->setMinimumInteritemSpacing(2);
        layout->setSectionInset(UIEdgeInsetsMake(2, 2, 2, 2));
        grid_ = alloc<UICollectionView>();
        grid_->initWithFrameCollectionViewLayout(view()->bounds(), layout);
        grid_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        grid_->setBackgroundColor(UIColor::whiteColor());
        grid_->registerClassForCellWithReuseIdentifier<MultiPhotoGridCell>(kMultiPhotoCellId);
        grid_->setDataSource(std::dynamic_pointer_cast<UICollectionViewDataSource>(self<UIViewController>()));
        grid_->setDelegate(std::dynamic_pointer_cast<UICollectionViewDelegate>(self<UIViewController>()));
        view()->addSubview(grid_);
        done_ = alloc<UIBarButtonItem>();
        done_->initWithTitle("完成", UIBarButtonItemStyleDone, self<NSObject>(), SEL("done", &MultiPhotoGridController::done));
        navigationItem()->setRightBarButtonItem(done_);
        refreshDone();
    }
    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) override {
        return static_cast<NSInteger>(assets_.size());
    }
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override {
        auto cell = std::dynamic_pointer_cast<MultiPhotoGridCell>(
            collectionView->dequeueReusableCellWithReuseIdentifier(kMultiPhotoCellId, indexPath));
        const auto& asset = assets_[static_cast<std::size_t>(indexPath.item())];
        // The number is worked out afresh for each cell, so a reload is enough to show changed
        // ticks.
        cell->show(asset, tickOf(asset));
        return cell;
    }
    void collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                const NSIndexPath& indexPath) override {
        // The view's own selection is dropped at once; the choice is recorded in ticked_.
        collectionView->deselectItemAtIndexPath(indexPath, false);
        const auto& asset = assets_[static_cast<std::size_t>(indexPath.item())];
        // Matched by isEqual, as in tickOf, so that both agree on what counts as the same asset.
        auto it = std::find_if(ticked_.begin(), ticked_.end(), [&](const ALAssetRef& a) { return a->isEqual(asset.get()); });
        auto picker = std::dynamic_pointer_cast<MultiPhotoPickerController>(navigationController());
        if (it != ticked_.end()) {
            // Later ticks move up: with 1, 2 and 3 ticked, taking out 2 turns 3 into 2. Squares
            // other than the tapped one can change, hence the full reload below.
            ticked_.erase(it);
        } else if (!picker || static_cast<long>(ticked_.size()) < picker->maximumNumberOfSelection()) {
            // At the maximum, a tap on an unticked square adds nothing, while ticked ones can
            // still be taken off. Without a picker around the grid there is no limit.
            ticked_.push_back(asset);
        }
        collectionView->reloadData();
        refreshDone();
    }
    // The full pictures are made here, in tick order, not while ticking. An asset without a
    // picture is left out, so the delegate can get fewer pictures than were ticked.
    void done() {
        std::vector<UIImageRef> images;
        for (const auto& asset : ticked_) {
            if (auto image = multiPhotoPickedImage(asset)) images.push_back(image);
        }
        if (auto picker = std::dynamic_pointer_cast<MultiPhotoPickerController>(navigationController())) {
            picker->finishWithImages(images);
        }
    }

private:
    // Position in ticked_ plus one, or 0 when the asset is not there, for which show() hides the
    // label.
    long tickOf(const ALAssetRef& asset) const {
        for (std::size_t i = 0; i < ticked_.size(); ++i) {
            if (ticked_[i]->isEqual(asset.get())) return static_cast<long>(i) + 1;
        }
        return 0;
    }
    void refreshDone() {
        // The button is made in viewDidLoad; before that there is nothing to update.
        if (!done_) return;
        // Three ticks read "完成(3)". With none the button is disabled, so finishing by tap needs at
        // least one tick.
        done_->setTitle(ticked_.empty() ? "完成" : "完成(" + std::to_string(ticked_.size()) + ")");
        done_->setEnabled(!ticked_.empty());
    }

    ALAssetsGroupRef group_;
    std::vector<ALAssetRef> assets_;
    std::vector<ALAssetRef> ticked_;
    UICollectionViewRef grid_;
    std::shared_ptr<UIBarButtonItem> done_;
};

// The albums, with their posters and photo counts.
class MultiPhotoAlbumsController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        setTitle("照片");
        table_ = alloc<UITableView>();
        table_->initWithFrame(view()->bounds());
        table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        table_->setRowHeight(64);
        table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
        table_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
        view()->addSubview(table_);
        auto cancel = alloc<UIBarButtonItem>();
        cancel->initWithTitle("取消", UIBarButtonItemStylePlain, self<NSObject>(), SEL("cancel", &MultiPhotoAlbumsController::cancel));
        navigationItem()->setLeftBarButtonItem(cancel);
        // Kept in a member because the listing stops when the library object is released; a local
        // would be gone before the groups arrive.
        library_ = alloc<ALAssetsLibrary>();
        // The groups come in later main-queue turns, when this screen may already be closed. The
        // weak reference lets it be released meanwhile, and the block then does nothing.
        std::weak_ptr<MultiPhotoAlbumsController> weak = self<MultiPhotoAlbumsController>();
        library_->enumerateGroupsWithTypes(
            ALAssetsGroupAll,
            [weak](const ALAssetsGroupRef& group, bool* stop) {
                auto me = weak.lock();
                if (!me) return;
                if (!group) {
                    *stop = true;
                    // One reload at the end shows all the groups together, instead of one reload
                    // per group.
                    me->table_->reloadData();
                    return;
                }
                // With this filter numberOfAssets counts photos without videos, which is the
                // number the row shows.
                group->setAssetsFilter(ALAssetsFilter::allPhotos());
                me->groups_.push_back(group);
            },
            nullptr);
    }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override {
        return static_cast<NSInteger>(groups_.size());
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kMultiPhotoCellId);
        // No class is registered with this table, so when no cell is free for reuse one has to be
        // made here.
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyleReuseIdentifier(UITableViewCellStyleSubtitle, kMultiPhotoCellId);
        }
        const auto& group = groups_[static_cast<std::size_t>(indexPath.row())];
        cell->textLabel()->setText(group->valueForProperty(ALAssetsGroupPropertyName).stringValue().value_or(""));
        cell->detailTextLabel()->setText(std::to_string(group->numberOfAssets()));
        auto poster = group->posterImage();
        // At scale 2.5 a 150-pixel thumbnail measures 60 points, which fits the row height of 64.
        // The nullptr case clears a picture that a reused cell may still hold.
        cell->imageView()->setImage(poster ? UIImage::imageWithCGImage(poster, 2.5, UIImageOrientationUp) : nullptr);
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override {
        tableView->deselectRowAtIndexPath(indexPath, false);
        auto grid = alloc<MultiPhotoGridController>();
        grid->init();
        // Set before the push, so that assets_ is filled by the time the grid is shown.
        grid->setGroup(groups_[static_cast<std::size_t>(indexPath.row())]);
        if (auto nav = navigationController()) nav->pushViewController(grid, true);
    }
    void cancel() {
        if (auto picker = std::dynamic_pointer_cast<MultiPhotoPickerController>(navigationController())) picker->cancel();
    }

private:
    ALAssetsLibraryRef library_;
    std::vector<ALAssetsGroupRef> groups_;
    UITableViewRef table_;
};

}  // namespace

void MultiPhotoPickerController::init() {
    UINavigationController::init();
    auto albums = alloc<MultiPhotoAlbumsController>();
    albums->init();
    // Pushed without animation, so the picker comes up with the album list already in place.
    pushViewController(albums, false);
}

void MultiPhotoPickerController::viewDidAppear(bool animated) {
    UINavigationController::viewDidAppear(animated);
    std::weak_ptr<MultiPhotoPickerController> weak = self<MultiPhotoPickerController>();
    // The listener serves picks scripted while the picker shows; the direct call below serves one
    // that was already waiting. The weak reference keeps the listener from holding the picker
    // alive.
    platform::photos::detail::setScriptedPickListener([weak] {
        if (auto picker = weak.lock()) picker->answerScriptedPick();
    });
    answerScriptedPick();
}

void MultiPhotoPickerController::viewWillDisappear(bool animated) {
    UINavigationController::viewWillDisappear(animated);
    // With the listener gone, a pick scripted from now on stays stored until the next picker takes
    // it.
    platform::photos::detail::setScriptedPickListener(nullptr);
}

void MultiPhotoPickerController::answerScriptedPick() {
    // Checked before takeNextPick, which removes the pick: a picker that has answered must not use
    // up one meant for the next.
    if (answered_) return;
    auto answer = platform::photos::takeNextPick();
    if (!answer) return;
    if (answer->cancel) {
        cancel();
        return;
    }
    std::vector<UIImageRef> images;
    for (const auto& album : platform::photos::detail::albums()) {
        for (const auto& record : album->assets) {
            // Counts pictures, not records, so a photo without a picture does not use up the
            // count. The break leaves the inner loop alone; later albums then stop at their first
            // record. A count of 0 gives an empty list, and one beyond the library gives as many
            // pictures as there are.
            if (static_cast<int>(images.size()) >= answer->count) break;
            if (record->asset.video) continue;
            if (auto image = multiPhotoPickedImage(alloc<ALAsset>(record))) images.push_back(image);
        }
    }
    finishWithImages(images);
}

void MultiPhotoPickerController::finishWithImages(const std::vector<UIImageRef>& images) {
    if (answered_) return;
    // Set before the delegate is called, so that a delegate calling finishWithImages or cancel
    // from its callback causes no second answer.
    answered_ = true;
    // Holds the picker while the delegate runs: the delegate may drop the last other reference,
    // and the dismissal below still needs the object.
    auto keep = self<MultiPhotoPickerController>();
    // The delegate is held weakly and may be gone; the picker then dismisses itself without
    // telling anyone.
    if (auto d = delegate()) d->multiPhotoPickerDidFinishPickingImages(keep, images);
    dismissViewControllerAnimated(true);
}

// Takes the same steps as finishWithImages and shares its flag, so whichever of the two comes
// first settles the answer.
void MultiPhotoPickerController::cancel() {
    if (answered_) return;
    answered_ = true;
    auto keep = self<MultiPhotoPickerController>();
    if (auto d = delegate()) d->multiPhotoPickerDidCancel(keep);
    dismissViewControllerAnimated(true);
}
