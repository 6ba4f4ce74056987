/*
 * Builds the card for a submitted withdrawal. A builder registered under the nib name makes the
 * band, the text label and a hidden button; both factory functions load that card, centre it and
 * take just the y from the given frame. viewWithFrame() keeps the nib's height, whereas
 * initWithFrameAndAttention() fits the label and the card to the text. Either returns null when no
 * view is loaded.
 */
#include "payment/wallet/DrawSuccessView.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(DrawSuccessView) {}

namespace {

// The band ends at 15 + 90 = 105, so the text starts 15 points below it.
constexpr CGFloat kAttentionTop = 120;
constexpr CGFloat kAttentionSide = 40;

[[maybe_unused]] const bool kDrawSuccessNibRegistered = [] {
    platform::registerNib("DrawSuccess", [](const id&, const ValueDictionary&) {
        auto view = alloc<DrawSuccessView>();
        view->initFromNib(CGRectMake(0, 0, DrawSuccessView::kNibWidth, DrawSuccessView::kNibHeight));
        view->setBackgroundColor(KLPalette::pageBackground());
        auto band = alloc<UIView>();
        band->initFromNib(CGRectMake(0, 15, DrawSuccessView::kNibWidth, 90));
        band->setBackgroundColor(UIColor::whiteColor());
        auto sentence = alloc<UILabel>();
        sentence->initFromNib(band->bounds());
        sentence->setText("提现申请已提交");
        sentence->setFont(UIFont::systemFontOfSize(18));
        sentence->setTextColor(KLPalette::accent());
        sentence->setTextAlignment(NSTextAlignmentCenter);
        band->addSubview(sentence);
        view->addSubview(band);
        auto label = alloc<UILabel>();
        label->initFromNib(CGRectMake(kAttentionSide, kAttentionTop, DrawSuccessView::kNibWidth - 2 * kAttentionSide, 20));
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextColor(KLPalette::textSecondary());
        label->setNumberOfLines(0);
        view->addSubview(label);
        // The call button of the nib stays out of sight: nothing on the page asks for it.
        auto phone = UIButton::buttonWithType(UIButtonTypeCustom);
        phone->setFrame(CGRectMake(0, 0, 0, 0));
        phone->setHidden(true);
        view->addSubview(phone);
        // The members are weak pointers: the parts stay alive through addSubview() above, so each
        // must be in the view tree before the local references go.
        view->attentionLabel = label;
        view->attentionView = band;
        view->makePhone = phone;
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

std::shared_ptr<DrawSuccessView> DrawSuccessView::loadFromNib() { return loadLastNibObject<DrawSuccessView>("DrawSuccess"); }

std::shared_ptr<DrawSuccessView> DrawSuccessView::viewWithFrame(const CGRect& frame) {
    auto view = loadFromNib();
    if (!view) return nullptr;
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    // Centred by the nib's width: a 414-point screen gives x = 19.5, and a 320-point one gives
    // -27.5, so both sides overhang equally.
    view->setFrame(CGRectMake((screen - kNibWidth) / 2, frame.origin.y, kNibWidth, kNibHeight));
    for (CGFloat y : {280, 315, 350}) ApplicationUtils::addLineWithFram(CGRectMake(40, y, 240, 0.5), view);
    return view;
}

std::shared_ptr<DrawSuccessView> DrawSuccessView::initWithFrameAndAttention(const CGRect& frame, const std::string& attention) {
    auto view = loadFromNib();
    if (!view) return nullptr;
    const CGFloat screen = UIScreen::mainScreen()->bounds().size.width;
    CGRect placed = CGRectMake((screen - kNibWidth) / 2, frame.origin.y, kNibWidth, kNibHeight);
    auto label = view->attentionLabel.lock();
    if (label) {
        label->setText(attention);
        CGRect labelFrame = label->frame();
        // Measured at size 14, which has to match the font set in the nib builder, or the height
        // would not fit the drawn text.
        labelFrame.size.height = ApplicationUtils::CGSizeWithSize(CGSizeMake(labelFrame.size.width, 0), attention, 14).height;
        label->setFrame(labelFrame);
        // The card ends with the text: a label 51 points high gives 120 + 51 = 171. If the label
        // is gone, the nib's height of 305 stays.
        placed.size.height = CGRectGetMaxY(labelFrame);
    }
    view->setFrame(placed);
    return view;
}
