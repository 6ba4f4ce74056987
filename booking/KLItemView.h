#pragma once
// The goods field of the goods-delivery form: "送什么物品？" in light grey until a goods
// record is held, then its description in dark grey. A tap runs the touched block (the
// presenter opens the goods and consignee form with this view as its delegate and the held
// record, which that form edits in place); every change of the record runs the changed block.

#include <functional>
#include <memory>

#include "booking/KLBookInfo.h"
#include "platform/uikit/view/UIView.h"

class UIButton;

class KLTransportSettingControllerDelegate {
public:
    virtual ~KLTransportSettingControllerDelegate() = default;
    virtual void transportSetInfo(const KLSharedDictionary& info) { (void)info; }
};

class KLItemView : public UIView, public KLTransportSettingControllerDelegate {
public:
    using Block = std::function<void()>;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;
    void commonInit();

    const KLSharedDictionary& transportInfo() const { return transportInfo_; }
    void setTransportInfo(const KLSharedDictionary& info);
    // A held record counts, an empty one too.
    bool isItemSetted() const { return transportInfo_ != nullptr; }
    bool checkAndSetItem();
    void transportAction();
    void transportSetInfo(const KLSharedDictionary& info) override { setTransportInfo(info); }

    void setBlockTransportTouched(Block block) { blockTransportTouched_ = std::move(block); }
    void setBlockItemChanged(Block block) { blockItemChanged_ = std::move(block); }

    std::shared_ptr<UIButton> itemButton;
    UIViewRef contentView;

private:
    KLSharedDictionary transportInfo_;
    Block blockTransportTouched_;
    Block blockItemChanged_;
};
using KLItemViewRef = std::shared_ptr<KLItemView>;
