#pragma once
// A row of the tourism scene list: up to three scenes side by side, one tile per slot.
//
// The cell (nib "KLSceneInfosCell") holds three slot views tagged 1, 2 and 3 from left to right.
// Filling it keeps the row's scene records as the server sent them, drops the tiles of the
// cell's earlier row and puts one KLSceneInfoView (nib "SceneInfo") into each slot that has a
// scene: the tile is tagged slot + 100, its sceneButton carries the slot's tag. A tap reports
// the record at the button's tag − 1 as a SceneEntity to the delegate, only when the delegate
// is a KLSceneInfosCellDelegate; slots beyond the records stay empty and take no taps.

#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/UIView.h"

class SceneEntity;
class UIButton;
class UIImageView;
class UILabel;

class KLSceneInfosCellDelegate {
public:
    virtual ~KLSceneInfosCellDelegate() = default;
    virtual void clickSceneInfoView(const std::shared_ptr<SceneEntity>& scene) = 0;
};

// One scene's tile: its picture (placeholder "bg_attractions_default"), name and description on
// white, with a clear button over the whole tile.
class KLSceneInfoView : public UIView {
public:
    static constexpr const char* kNibName = "SceneInfo";

    // The first object of the named nib showing the scene; nullptr when the nib makes no tile.
    static std::shared_ptr<KLSceneInfoView> initViewWithSceneInfoLoadNibNamed(const std::shared_ptr<SceneEntity>& scene,
                                                                             const std::string& nibName);
    void layoutSubviews() override;

    std::shared_ptr<UIImageView> sceneImageView;
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UILabel> descLabel;
    std::shared_ptr<UIButton> sceneButton;
};

class KLSceneInfosCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLSceneInfosCell";
    static constexpr long kSlotCount = 3;
    static constexpr long kTileTagOffset = 100;
    static constexpr CGFloat kRowHeight = 150;

    // Fills the first `defaultNum` slots from the records (records beyond them are kept only).
    void setSceneInfoViewsWithArrayDefaultNum(const ValueArray& sceneInfos, long defaultNum);
    // The tile button's action.
    void clickSceneInfoView(std::shared_ptr<UIButton> sender);

    const ValueArray& sceneInfos() const { return sceneInfos_; }
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSObject>& delegate) { delegate_ = delegate; }
    // The slot view of a tag (1-3), or nullptr.
    UIViewRef slotView(long tag) const;
    // The tile in a slot (1-3), or nullptr when the slot is empty.
    std::shared_ptr<KLSceneInfoView> tileInSlot(long tag) const;

    void layoutSubviews() override;

private:
    ValueArray sceneInfos_;
    std::weak_ptr<NSObject> delegate_;
};
