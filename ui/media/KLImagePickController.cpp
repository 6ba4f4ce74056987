/*
 * Runs a grid of chosen photos that ends in an add cell while there is room, with a hint shown as
 * long as the grid is empty. Tapping a photo pushes a preview that can delete it, and tapping the
 * add cell presents the multi-photo picker. Additions and deletions change the same list and then
 * go through changed(), which reloads the grid, updates the hint and tells the delegate, in that
 * order. The cell blocks capture positions in the list, so the reload after a change is what keeps
 * them correct.
 */
#include "ui/media/KLImagePickController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/media/KLImagePickCell.h"

KELO_CLASS(KLImagePickController) {}

namespace {

// The grid's lines start at the left inset, however few cells they hold: a flow layout would
// centre a lone cell (the add cell of an empty grid, right where the hint stands) and spread a
// short line out. Full lines of four are the same either way.
class KLImagePickGridLayout : public UICollectionViewFlowLayout {
public:
    void prepareLayout() override {
        // The base class has to place the cells first; the code below keeps its line breaks and
        // heights and rewrites only the x positions.
        UICollectionViewFlowLayout::prepareLayout();
        const CGSize size = collectionViewContentSize();
        auto cells = layoutAttributesForElementsInRect(CGRectMake(0, 0, size.width, size.height));
        std::erase_if(cells, [](const auto& a) { return a->representedElementCategory() != UICollectionElementCategoryCell; });
        // The attributes of a rectangle come in no promised order, while the walk below relies on
        // index order to fill each line from left to right.
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a->indexPath() < b->indexPath(); });
        CGFloat lineTop = -1, x = 0;
        for (const auto& cell : cells) {
            CGRect f = cell->frame();
            // A changed top marks a new line; the cells are all the same size, so those of one
            // line share the same top. Starting from -1 makes the first cell open a line, as the
            // section inset puts its top at 15. With 71 point cells the x positions run 15, 88,
            // 161, 234.
            if (f.origin.y != lineTop) {
                lineTop = f.origin.y;
                x = sectionInset().left;
            }
            f.origin.x = x;
            cell->setFrame(f);
            x += f.size.width + minimumInteritemSpacing();
        }
    }
};

}  // namespace

void KLImagePickController::init() {
    KLBaseController::init();
    images_->reserve(kMaximumPhotos);
}

// 36 is the two side insets of 15 plus the three gaps of 2 between four cells. On a 320 point wide
// screen a cell is (320 - 36) / 4 = 71 points. These numbers must stay in step with the layout set
// up in viewDidLoad.
CGFloat KLImagePickController::itemWidth() { return (UIScreen::mainScreen()->bounds().size.width - 36) / 4; }

CGFloat KLImagePickController::suggestHeight() const {
    // Three photos and the add cell fill one line, and a fourth photo calls for a second. The 30
    // is the top and bottom inset, and the 32 adds the gap between the lines: with 71 point cells
    // the height is 101 or 174.
    return images_->size() > 3 ? 2 * itemWidth() + 32 : itemWidth() + 30;
}

void KLImagePickController::setSelectedImages(const std::vector<UIImageRef>& images) { *images_ = images; }

void KLImagePickController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGFloat side = itemWidth();
    auto layout = alloc<KLImagePickGridLayout>();
    layout->setItemSize(CGSizeMake(side, side));
    layout->setSectionInset(UIEdgeInsetsMake(15, 15, 15, 15));
    layout->setMinimumLineSpacing(2);
    layout->setMinimumInteritemSpacing(2);
    collection_ = alloc<UICollectionView>();
    collection_->initWithFrameCollectionViewLayout(content->bounds(), layout);
    collection_->setBackgroundColor(UIColor::whiteColor());
    collection_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    collection_->registerClassForCellWithReuseIdentifier<KLImagePickCell>(kCellIdentifier);
    auto me = self<KLImagePickController>();
    collection_->setDataSource(me);
    collection_->setDelegate(me);
    content->addSubview(collection_);

    hint_ = alloc<UILabel>();
    hint_->initWithFrame(CGRectZero);
    hint_->setText("请至少上传1张图片展示自己，更容易找到合拍的人哦~");
    hint_->setFont(UIFont::systemFontOfSize(12));
    hint_->setTextColor(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1));
    hint_->setNumberOfLines(0);
    // 17 is the left inset of 15 plus a gap of 2, so the hint starts where a second cell would: at
    // 88 for 71 point cells.
    const CGFloat left = side + 17;
    const CGFloat maxWidth = std::max<CGFloat>(0, content->bounds().size.width - left);
    const CGSize fit = hint_->sizeThatFits(CGSizeMake(maxWidth, 1000));
    // side / 2 + 15 is the middle of the first cell, which centres the hint beside the add cell.
    // For 71 point cells and a text 30 points high the top is 50.5 - 15 = 35.5.
    hint_->setFrame(CGRectMake(left, side / 2 + 15 - fit.height / 2, std::min(fit.width, maxWidth), fit.height));
    content->addSubview(hint_);
    refreshHint();
}

void KLImagePickController::refreshHint() {
    if (hint_) hint_->setHidden(!images_->empty());
}

void KLImagePickController::changed() {
    // The photos can change before the view is loaded, when there is no grid to reload yet, but
    // the delegate is told all the same.
    if (collection_) collection_->reloadData();
    refreshHint();
    if (auto d = delegate()) d->imagesChanged();
}

NSInteger KLImagePickController::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    // The extra item is the add cell. The cap removes it when the list is full, so the last place
    // then holds a photo.
    return static_cast<NSInteger>(std::min<std::size_t>(images_->size() + 1, kMaximumPhotos));
}

UICollectionViewCellRef KLImagePickController::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view,
                                                                                  const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<KLImagePickCell>(view->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, path));
    const long i = static_cast<long>(path.item());
    std::weak_ptr<KLImagePickController> weak = self<KLImagePickController>();
    cell->setBackgroundColor(UIColor::whiteColor());
    // Cells are reused, so the label a former add cell carried has to be cleared before the cell
    // shows a photo.
    cell->setAccessibilityLabel("");
    if (i < static_cast<long>(images_->size())) {
        cell->setContentMode(UIViewContentModeScaleAspectFill);
        cell->setImage((*images_)[static_cast<std::size_t>(i)]);
        // The cell is held by the grid and the grid by this controller, so a strong capture here
        // would form a cycle.
        cell->singleTapGestureBlock = [weak, i] {
            if (auto me = weak.lock()) me->reviewPhoto(i);
        };
    } else if (onlyShowing_) {
        // In display-only mode the extra item stays as a blank square that does nothing when
        // tapped.
        cell->setImage(nullptr);
        cell->singleTapGestureBlock = nullptr;
    } else {
        cell->setContentMode(UIViewContentModeCenter);
        cell->setImage(UIImage::imageNamed("icon_photo_add"));
        cell->setAccessibilityLabel("添加图片");
        cell->singleTapGestureBlock = [weak] {
            if (auto me = weak.lock()) me->openPicker();
        };
    }
    return cell;
}

void KLImagePickController::openPicker() {
    // The picker may select only as many photos as are still free, and a full list does not open
    // it at all.
    const long room = kMaximumPhotos - static_cast<long>(images_->size());
    if (room <= 0) return;
    auto picker = alloc<MultiPhotoPickerController>();
    picker->init();
    picker->setMaximumNumberOfSelection(room);
    picker->setDelegate(std::dynamic_pointer_cast<MultiPhotoPickerDelegate>(self<KLImagePickController>()));
    presentViewController(picker, true);
}

void KLImagePickController::multiPhotoPickerDidFinishPickingImages(const std::shared_ptr<MultiPhotoPickerController>&,
                                                                   const std::vector<UIImageRef>& images) {
    // Never more than the grid holds, whatever the picker hands back.
    const std::size_t room = kMaximumPhotos > static_cast<long>(images_->size()) ? kMaximumPhotos - images_->size() : 0;
    // Takes the photos from the front: with room for 2 and 5 handed back, the first 2 are
    // appended. The room is worked out again here because the list may have changed while the
    // picker was open.
    images_->insert(images_->end(), images.begin(), images.begin() + static_cast<long>(std::min(room, images.size())));
    changed();
}

void KLImagePickController::reviewPhoto(long index) {
    auto preview = alloc<KLPhotoPreviewController>();
    preview->init();
    // Hands over the pointer to the grid's own list, not a copy of the photos.
    preview->setPhotos(images_);
    preview->setType(0);
    preview->setCurrentIndex(index);
    // The pager arrives as a parameter instead of being captured, so the preview does not hold
    // itself alive through its own block.
    preview->setBackButtonClick([](const KLPhotoPreviewControllerRef& pager) {
        if (auto nav = pager->navigationController()) nav->popViewControllerAnimated(true);
    });
    std::weak_ptr<KLImagePickController> weak = self<KLImagePickController>();
    preview->setRightButtonClick([weak](const KLPhotoPreviewControllerRef& pager, long at) {
        auto me = weak.lock();
        // The preview can outlive this controller, and its index need not fit the list any more;
        // in both cases nothing is deleted.
        if (!me || at < 0 || at >= static_cast<long>(me->images_->size())) return;
        me->images_->erase(me->images_->begin() + at);
        me->changed();
        // The preview is refreshed after the grid. Once the last photo is gone there is nothing
        // left to page through, so it closes instead.
        if (!me->images_->empty()) {
            pager->reloadWithPhotos(me->images_);
        } else if (auto nav = pager->navigationController()) {
            nav->popViewControllerAnimated(true);
        }
    });
    auto nav = navigationController();
    // When this controller is embedded as a child, the parent's navigation controller serves as
    // the fallback. With neither, the preview is not shown.
    if (!nav && parentViewController()) nav = parentViewController()->navigationController();
    if (nav) nav->pushViewController(preview, true);
}
