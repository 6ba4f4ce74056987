/*
 * Shows a waiting order's countdown as a ring, a digit label and a hint, and passes the end on to
 * its delegate. initWithRideType loads the view through the builder registered below, which
 * creates the subviews and hands them to setOutlets. updateViewByTimeLeftAndTotalTime then starts
 * ring and label from the same seconds left; after that the ring runs on its own animation, while
 * the label turns to this view for its coloured text and at its end.
 */
#include "trip/waiting/KLCityTripTimeView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "trip/detail/KLTripText.h"
#include "trip/waiting/KLTripCountDownView.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCityTripTimeView) {}

namespace {

// White, the ring 90 points wide near the top, the time in 28-point digits under it and the
// hint under the time, all centred.
[[maybe_unused]] const bool kCityTripTimeViewNibRegistered = [] {
    // Runs during static initialization: the bool exists so that its initializer registers the
    // builder, with no explicit call needed.
    platform::registerNib(KLCityTripTimeView::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<KLCityTripTimeView>();
        view->initFromNib(CGRectMake(0, 0, 375, 316));
        view->setBackgroundColor(UIColor::whiteColor());
        auto ring = alloc<KLTripCountDownView>();
        // The x of 142.5 is (375 - 90) / 2, which centres the ring at the design width; the
        // constraints below keep it centred at other widths.
        ring->initFromNib(CGRectMake(142.5, 40, 90, 90));
        auto time = alloc<CountdownLabel>();
        time->initFromNib(CGRectMake(0, 150, 375, 40));
        time->setFont(UIFont::systemFontOfSize(28));
        time->setTextAlignment(NSTextAlignmentCenter);
        auto hint = alloc<UILabel>();
        hint->initFromNib(CGRectMake(0, 200, 375, 20));
        hint->setFont(UIFont::systemFontOfSize(12));
        hint->setTextColor(KLPalette::textSecondary());
        hint->setTextAlignment(NSTextAlignmentCenter);
        // The constraints relate subviews to the view and to each other, so all three must be in
        // the hierarchy first.
        for (const UIViewRef& v : std::vector<UIViewRef>{ring, time, hint}) view->addSubview(v);
        cb::make(ring, [&](cb::Maker& m) {
            m.centerX().equalTo(view);
            m.top().equalTo(view).offset(40);
            m.size().equalTo(CGSizeMake(90, 90));
        });
        cb::make(time, [&](cb::Maker& m) {
            m.left().right().equalTo(view);
            m.top().equalTo(cb::attr(ring).bottom()).offset(20);
        });
        cb::make(hint, [&](cb::Maker& m) {
            m.left().right().equalTo(view);
            m.top().equalTo(cb::attr(time).bottom()).offset(12);
        });
        // The outlets are weak, so the subviews need the owner that addSubview gave them before
        // the locals here go away.
        view->setOutlets(time, hint, ring);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

KLCityTripTimeView::~KLCityTripTimeView() {
    // The label can outlive this view if something else holds it, so it is paused and loses its
    // delegate here.
    if (auto label = timeLeftLabel_.lock()) {
        label->pause();
        label->setDelegate(nullptr);
    }
}

std::shared_ptr<KLCityTripTimeView> KLCityTripTimeView::initWithRideType(long type) {
    auto view = loadLastNibObject<KLCityTripTimeView>(kNibName);
    if (!view) return nullptr;
    view->type_ = type;
    // Type 7 takes the intercity hint and other types the second one; both strings read the same
    // at present, so the choice does not show.
    if (auto des = view->desLabel()) des->setText(type == 7 ? interCityDescription() : senceDescription());
    return view;
}

void KLCityTripTimeView::setOutlets(const std::shared_ptr<CountdownLabel>& time, const std::shared_ptr<UILabel>& des,
                                    const std::shared_ptr<KLTripCountDownView>& ring) {
    timeLeftLabel_ = time;
    desLabel_ = des;
    countdownView_ = ring;
}

// Needs the outlets already set; a missing one is skipped. The accent colour is for the digits,
// since attributedTime recolours just the unit words.
void KLCityTripTimeView::awakeFromNib() {
    UIView::awakeFromNib();
    if (auto label = timeLeftLabel()) {
        label->setText("");
        label->setTextColor(KLPalette::accent());
    }
    if (auto ring = countdownView()) ring->setBackground(UIImage::imageNamed("icon_countdown_small"));
}

NSAttributedStringRef KLCityTripTimeView::attributedTime(const std::string& text) {
    auto out = std::make_shared<NSMutableAttributedString>(text);
    for (const char* unit : {"天", "小时", "分", "秒"}) KLTripText::colourFirst(*out, unit, KLPalette::textSecondary());
    return out;
}

// The delegate is set before start() so that the label's texts come from this view from the
// beginning. With 3725 of 7200 seconds left the label reads "01小时02分05秒" and the ring begins about
// 0.48 of the way round.
void KLCityTripTimeView::updateViewByTimeLeftAndTotalTime(std::int32_t left, std::int32_t total) {
    if (auto ring = countdownView()) ring->setLeftTimeAndTotalTime(left, total);
    auto label = timeLeftLabel();
    if (!label) return;
    label->reset();
    label->setCountDownTime(left);
    label->setDelegate(std::dynamic_pointer_cast<CountdownLabelDelegate>(self<UIView>()));
    if (left < 1) {
        // The label is not started in this case, so the text is written directly, and timeUp is
        // not sent from here.
        updateTimeLabel(zeroCountDownFormat());
    } else {
        label->start();
    }
}

double KLCityTripTimeView::getTimeRemaining() {
    auto label = timeLeftLabel();
    return label ? label->getTimeRemaining() : 0;
}

void KLCityTripTimeView::stopTimeTicking() {
    if (auto label = timeLeftLabel()) label->pause();
}

void KLCityTripTimeView::updateTimeLabel(const std::string& text) {
    if (auto label = timeLeftLabel()) label->setAttributedText(attributedTime(text));
}

NSAttributedStringRef KLCityTripTimeView::countdownLabelTextForTimeRemaining(const std::shared_ptr<CountdownLabel>&,
                                                                             double secondsLeft) {
    return attributedTime(KLTripWaitingTime::text(secondsLeft));
}

void KLCityTripTimeView::countdownLabelDidFinish(const std::shared_ptr<CountdownLabel>&) {
    if (auto d = delegate()) d->timeUp();
}
