#include "map/KLAddressSearchTipView.h"

#include "platform/foundation/base/Hooks.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

namespace {

UIViewRef addressSearchTip(const std::string& line1, const std::string& line2) {
    auto view = alloc<UIView>();
    view->initFromNib(CGRectMake(0, 0, 375, KLAddressSearchTipView::kHeight));
    view->setBackgroundColor(UIColor::clearColor());
    auto image = alloc<UIImageView>();
    image->initWithImage(UIImage::imageNamed("icon_listview_blank"));
    image->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    CGRect f = image->frame();
    f.origin = {(375 - f.size.width) / 2, 50};
    image->setFrame(f);
    view->addSubview(image);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, CGRectGetMaxY(f) + 16, 375, 40));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setNumberOfLines(2);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColor::colorWithWhite(0.6, 1));
    label->setText(line1 + "\n" + line2);
    view->addSubview(label);
    return view;
}

[[maybe_unused]] const bool kAddressSearchTipsRegistered = platform::registerBootHook("KLAddressSearchTipView.nibs", 0, [] {
    platform::registerNib(KLAddressSearchTipView::kPoiTipNib, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        return std::vector<std::shared_ptr<NSObject>>{addressSearchTip("没有找到相关地点", "换个关键词试试")};
    });
    platform::registerNib(KLAddressSearchTipView::kCityTipNib, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        return std::vector<std::shared_ptr<NSObject>>{addressSearchTip("输入城市中文名或拼音", "如：北京、beijing、bj")};
    });
});

}  // namespace

UIViewRef KLAddressSearchTipView::load(const std::string& nibName, CGFloat width) {
    auto nib = UINib::nibWithNibName(nibName, nullptr);
    if (!nib) return nullptr;
    auto objects = nib->instantiateWithOwner(nullptr, {});
    auto view = objects.empty() ? nullptr : std::dynamic_pointer_cast<UIView>(objects.front());
    if (view) view->setFrame(CGRectMake(0, 0, width, kHeight));
    return view;
}
