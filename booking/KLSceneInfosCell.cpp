/*
 * Shows scenes as a row of tiles and reports a tapped one to the delegate. Both layouts are built
 * in code and registered under nib names, so they load like interface files. The cell keeps the
 * records it was given; a tile's button carries its slot number as tag, and a tap uses that number
 * to find the record again. Slots, tiles and buttons are told apart by tags, so the numbering has
 * to stay the same in building, filling and tapping.
 */
#include "booking/KLSceneInfosCell.h"

#include <nlohmann/json.hpp>

#include "core/model/SceneEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

KELO_CLASS(KLSceneInfoView) {}
KELO_CLASS(KLSceneInfosCell) {}

namespace {

constexpr CGFloat kSceneSlotGap = 10;
constexpr CGFloat kSceneSlotTop = 10;
constexpr CGFloat kSceneImageRatio = 0.72;  // picture height per tile width

// Runs during static initialisation so the nib names are known before a tile or row is loaded. The
// constant exists just to trigger this; its value is not read.
[[maybe_unused]] const bool kSceneNibsRegistered = [] {
    // The tile: the picture at the top, the name and a grey description under it, a clear
    // button over all of it.
    platform::registerNib(KLSceneInfoView::kNibName, [](const id&, const ValueDictionary&) {
        auto tile = alloc<KLSceneInfoView>();
        tile->initFromNib(CGRectMake(0, 0, 112, 130));
        tile->sceneImageView = alloc<UIImageView>();
        tile->sceneImageView->initFromNib(CGRectZero);
        tile->sceneImageView->setContentMode(UIViewContentModeScaleAspectFill);
        tile->sceneImageView->setClipsToBounds(true);
        tile->titleLabel = alloc<UILabel>();
        tile->titleLabel->initFromNib(CGRectZero);
        tile->titleLabel->setFont(UIFont::systemFontOfSize(14));
        tile->titleLabel->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
        tile->titleLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
        tile->descLabel = alloc<UILabel>();
        tile->descLabel->initFromNib(CGRectZero);
        tile->descLabel->setFont(UIFont::systemFontOfSize(11));
        tile->descLabel->setTextColor(UIColor::colorWithRed(153 / 255.0, 153 / 255.0, 153 / 255.0, 1));
        tile->descLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
        // The tile is sized by its slot after the labels first draw: they draw again at their size.
        tile->titleLabel->setContentMode(UIViewContentModeRedraw);
        tile->descLabel->setContentMode(UIViewContentModeRedraw);
        tile->sceneButton = UIButton::buttonWithType(UIButtonTypeCustom);
        tile->sceneButton->initFromNib(CGRectZero);
        // The button is added last and so lies on top, where it receives the touches for the whole
        // tile.
        for (const UIViewRef& view : std::initializer_list<UIViewRef>{tile->sceneImageView, tile->titleLabel, tile->descLabel,
                                                                      tile->sceneButton}) {
            tile->addSubview(view);
        }
        return std::vector<id>{tile};
    });
    // The row: three slots of equal width, 10 apart and 10 from the edges.
    platform::registerNib(KLSceneInfosCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLSceneInfosCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLSceneInfosCell::kRowHeight));
        // Tags start at 1 because 0 is what an untagged view has. The slots have no size yet;
        // layoutSubviews gives them their frames.
        for (long tag = 1; tag <= KLSceneInfosCell::kSlotCount; ++tag) {
            auto slot = alloc<UIView>();
            slot->initFromNib(CGRectZero);
            slot->setTag(tag);
            cell->contentView()->addSubview(slot);
        }
        cell->setNeedsLayout();
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// Returns null when the nib yields no tile. A null scene still gives a tile, filled from an empty
// SceneEntity, with the default picture as placeholder.
std::shared_ptr<KLSceneInfoView> KLSceneInfoView::initViewWithSceneInfoLoadNibNamed(const std::shared_ptr<SceneEntity>& scene,
                                                                                   const std::string& nibName) {
    auto objects = loadNibNamed(nullptr, nibName, nullptr);
    auto tile = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLSceneInfoView>(objects.front());
    if (!tile) return nullptr;
    const SceneEntity empty;
    const SceneEntity& shown = scene ? *scene : empty;
    if (tile->sceneImageView) {
        UIImageView_WebCache::setImageWithURL(tile->sceneImageView, shown.image_url, UIImage::imageNamed("bg_attractions_default"));
    }
    if (tile->titleLabel) tile->titleLabel->setText(shown.name);
    if (tile->descLabel) tile->descLabel->setText(shown.desc);
    tile->setBackgroundColor(UIColor::whiteColor());
    return tile;
}

// The picture takes 0.72 of the width but never more than the tile's height. A tile of 112 by 130
// gets a picture 80.64 high, the name from 86.64 to 106.64 and the description from 107.64 to
// 123.64, both 104 wide.
void KLSceneInfoView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    const CGFloat imageHeight = std::min<CGFloat>(size.height, size.width * kSceneImageRatio);
    if (sceneImageView) sceneImageView->setFrame(CGRectMake(0, 0, size.width, imageHeight));
    if (titleLabel) titleLabel->setFrame(CGRectMake(4, imageHeight + 6, std::max<CGFloat>(0, size.width - 8), 20));
    if (descLabel) descLabel->setFrame(CGRectMake(4, imageHeight + 27, std::max<CGFloat>(0, size.width - 8), 16));
    if (sceneButton) sceneButton->setFrame(CGRectMake(0, 0, size.width, size.height));
}

// Looks at direct children only: a tile's button has the same tag as its slot and must not be
// found in its place.
UIViewRef KLSceneInfosCell::slotView(long tag) const {
    for (const UIViewRef& view : contentView()->subviews()) {
        if (view->tag() == tag) return view;
    }
    return nullptr;
}

// viewWithTag also tests the slot itself and searches everything below it, so the offset is what
// keeps the slot and the button from matching.
std::shared_ptr<KLSceneInfoView> KLSceneInfosCell::tileInSlot(long tag) const {
    auto slot = slotView(tag);
    return slot ? std::dynamic_pointer_cast<KLSceneInfoView>(slot->viewWithTag(tag + kTileTagOffset)) : nullptr;
}

// Refills the first defaultNum slots and leaves later ones as they are. With two records and
// defaultNum 3, slots 1 and 2 get new tiles and slot 3 is emptied. Numbers without a slot are
// skipped.
void KLSceneInfosCell::setSceneInfoViewsWithArrayDefaultNum(const ValueArray& sceneInfos, long defaultNum) {
    sceneInfos_ = sceneInfos;
    for (long i = 0; i < defaultNum; ++i) {
        auto slot = slotView(i + 1);
        if (!slot) continue;
        // The old tile goes before the record check, so a reused cell does not keep a scene in a
        // slot that has no record now.
        if (auto old = slot->viewWithTag(i + 1 + kTileTagOffset)) old->removeFromSuperview();
        if (static_cast<std::size_t>(i) >= sceneInfos_.size()) continue;
        const Value& record = sceneInfos_[static_cast<std::size_t>(i)];
        // A record that is not a dictionary gives a null scene, and so an empty tile.
        auto scene = record.dictionary() ? SceneEntity::fromDictionary(record.toJson()) : nullptr;
        auto tile = KLSceneInfoView::initViewWithSceneInfoLoadNibNamed(scene, KLSceneInfoView::kNibName);
        if (!tile) continue;
        slot->addSubview(tile);
        tile->setTag(i + 1 + kTileTagOffset);
        if (tile->sceneButton) {
            tile->sceneButton->setTag(i + 1);
            tile->sceneButton->addTarget(self<NSObject>(), SEL("clickSceneInfoView:", &KLSceneInfosCell::clickSceneInfoView),
                                         UIControlEventTouchUpInside);
        }
        // The tile must already be inside the slot, as the constraints tie the two together; they
        // keep it at the slot's size when the row is laid out again.
        cb::make(tile, [&](cb::Maker& m) { m.edges().equalTo(slot); });
    }
}

// Turns the button's tag back into an index, tag 2 meaning record 1, and checks it against the
// stored records. The delegate receives an entity built anew from the record; an empty tile whose
// record is not a dictionary reports nothing.
void KLSceneInfosCell::clickSceneInfoView(std::shared_ptr<UIButton> sender) {
    auto delegate = std::dynamic_pointer_cast<KLSceneInfosCellDelegate>(delegate_.lock());
    if (!delegate || !sender) return;
    const long index = sender->tag() - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= sceneInfos_.size()) return;
    const Value& record = sceneInfos_[static_cast<std::size_t>(index)];
    auto scene = record.dictionary() ? SceneEntity::fromDictionary(record.toJson()) : nullptr;
    if (scene) delegate->clickSceneInfoView(scene);
}

// The base layout runs first, as the slots are measured from the content view. At a width of 375,
// three slots share 375 - 40 = 335, about 111.67 each, and start at 10, 131.67 and 253.33, so the
// last ends at 365. Sizes too small for the gaps give 0, not a negative width.
void KLSceneInfosCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGSize size = contentView()->bounds().size;
    const CGFloat width = std::max<CGFloat>(0, (size.width - kSceneSlotGap * (kSlotCount + 1)) / kSlotCount);
    const CGFloat height = std::max<CGFloat>(0, size.height - kSceneSlotTop);
    for (long tag = 1; tag <= kSlotCount; ++tag) {
        if (auto slot = slotView(tag)) {
            slot->setFrame(CGRectMake(kSceneSlotGap + static_cast<CGFloat>(tag - 1) * (width + kSceneSlotGap), kSceneSlotTop, width, height));
        }
    }
}
