/*
 * Builds in code the two tips that an address or city list can show, and offers them under nib
 * names. A boot hook registers one builder per name, and load() later gets the view through UINib,
 * so the hook has to run before the first load. The view is built at a standard size, then load()
 * fits it to the list and its own layout places the picture and the text again.
 */
#include "map/KLAddressSearchTipView.h"

#include <algorithm>

#include "platform/foundation/base/Hooks.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

constexpr CGFloat kTipLabelHeight = 40;
constexpr CGFloat kTipGap = 16;
constexpr CGFloat kTipMargin = 8;

// The picture over two lines of text, centred in whatever height the list gives; in a short
// list the picture shrinks so that the text stays in view.
class KLAddressSearchTipContent : public UIView {
public:
    // Does nothing until both children are set, as they are assigned after the view is created. At
    // height 90 the picture gets 90 - 16 - 16 - 40 = 18 points and starts at 8, and the text runs
    // from 42 to 82.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        if (!image || !label) return;
        const CGRect b = bounds();
        const CGSize natural = image->image() ? image->image()->size() : CGSizeZero;
        const CGFloat room = std::max<CGFloat>(0, b.size.height - 2 * kTipMargin - kTipGap - kTipLabelHeight);
        const CGFloat side = std::min({natural.height, natural.width, room});
        const CGFloat top = std::max<CGFloat>(kTipMargin, (b.size.height - side - kTipGap - kTipLabelHeight) / 2);
        image->setFrame(CGRectMake((b.size.width - side) / 2, top, side, side));
        // Without a picture, or without room for one, the gap is left out too: at height 60 the
        // text starts at 8.
        label->setFrame(CGRectMake(0, top + side + (side > 0 ? kTipGap : 0), b.size.width, kTipLabelHeight));
    }
    std::shared_ptr<UIImageView> image;
    std::shared_ptr<UILabel> label;
};

UIViewRef addressSearchTip(const std::string& line1, const std::string& line2) {
    auto view = alloc<KLAddressSearchTipContent>();
    view->initFromNib(CGRectMake(0, 0, 375, KLAddressSearchTipView::kHeight));
    view->setBackgroundColor(UIColor::clearColor());
    view->image = alloc<UIImageView>();
    view->image->initWithImage(UIImage::imageNamed("icon_listview_blank"));
    view->image->setContentMode(UIViewContentModeScaleAspectFit);
    view->addSubview(view->image);
    view->label = alloc<UILabel>();
    view->label->initWithFrame(CGRectZero);
    view->label->setNumberOfLines(2);
    view->label->setTextAlignment(NSTextAlignmentCenter);
    view->label->setFont(UIFont::systemFontOfSize(13));
    view->label->setTextColor(UIColor::colorWithWhite(0.6, 1));
    view->label->setText(line1 + "\n" + line2);
    view->addSubview(view->label);
    view->layoutIfNeeded();
    return view;
}

// The constant exists for its initializer, which registers the hook when the program starts.
[[maybe_unused]] const bool kAddressSearchTipsRegistered = platform::registerBootHook("KLAddressSearchTipView.nibs", 0, [] {
    // Builds a new view for each call, so two lists never share one.
    platform::registerNib(KLAddressSearchTipView::kPoiTipNib, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        return std::vector<std::shared_ptr<NSObject>>{addressSearchTip("没有找到相关地点", "换个关键词试试")};
    });
    platform::registerNib(KLAddressSearchTipView::kCityTipNib, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        return std::vector<std::shared_ptr<NSObject>>{addressSearchTip("输入城市中文名或拼音", "如：北京、beijing、bj")};
    });
});

}  // namespace

// Gives null when there is no such nib, when it is empty or when its first object is not a view.
// The height is held between 0 and kHeight, so a tall list does not stretch the tip.
UIViewRef KLAddressSearchTipView::load(const std::string& nibName, CGFloat width, CGFloat height) {
    auto nib = UINib::nibWithNibName(nibName, nullptr);
    if (!nib) return nullptr;
    auto objects = nib->instantiateWithOwner(nullptr, {});
    auto view = objects.empty() ? nullptr : std::dynamic_pointer_cast<UIView>(objects.front());
    if (view) {
        view->setFrame(CGRectMake(0, 0, width, std::clamp<CGFloat>(height, 0, kHeight)));
        view->layoutIfNeeded();
    }
    return view;
}
