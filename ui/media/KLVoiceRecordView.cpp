/*
 * Builds a rounded button with a wave icon on the left and the length in seconds on the right, in
 * one of two sets of measures picked by the style. setRecordDuration turns seconds into a
 * preferred width, which sizeThatFits reports; it does not change the frame itself, so the owner
 * has to resize the bubble afterwards. The recording blink and the playing animation share one
 * timer, so starting either ends the other. Each has its own stop method, which also puts back
 * what that animation changed.
 */
#include "ui/media/KLVoiceRecordView.h"

#include <string>

#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/text/UIFont.h"

struct KLVoiceRecordView::Metrics {
    CGFloat minimumWidth;
    CGFloat stepPerMinute;
    CGFloat height;
    CGFloat iconInset;
    CGFloat durationInset;
    CGFloat fontSize;
    const char* waveImage;  // with the step for %ld
};

namespace {

// The alternation of every bubble's blink: 0.7, 0.3, 0.7, ... from the start of the process.
struct VoiceBubbleBlink : NSObject {
    bool low = false;
};

// The pattern must contain "%ld": without it find returns npos and replace throws
// std::out_of_range. Step 2 of the small pattern gives "icon_message_wifi_small_2".
std::string voiceBubbleWaveName(const char* pattern, long step) {
    std::string name(pattern);
    return name.replace(name.find("%ld"), 3, std::to_string(step));
}

}  // namespace

const KLVoiceRecordView::Metrics& KLVoiceRecordView::metrics() const {
    static const Metrics small{45, 55, 20, 8.5, 7, 11, "icon_message_wifi_small_%ld"};
    static const Metrics large{90, 110, 40, 15, 13.5, 12, "icon_messahe_wifi_%ld"};
    return style_ == Large ? large : small;
}

void KLVoiceRecordView::initWithStyle(long style) {
    // Set before initWithFrame runs, because that reads metrics() and the style for colours, font
    // and size. Any value other than Large becomes Small.
    style_ = style == Large ? Large : Small;
    initWithFrame(CGRectZero);
}

void KLVoiceRecordView::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    const Metrics& m = metrics();
    if (style_ == Large) {
        setBackgroundColor(UIColor::colorWithRed(140 / 255.0, 237 / 255.0, 89 / 255.0, 1));
        layer()->setBorderWidth(0.5);
        layer()->setBorderColor(UIColor::colorWithRed(126 / 255.0, 211 / 255.0, 33 / 255.0, 1)->CGColor());
    } else {
        setBackgroundColor(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1));
    }
    layer()->setCornerRadius(4);
    setClipsToBounds(true);
    icon_ = alloc<UIImageView>();
    icon_->initWithImage(UIImage::imageNamed(voiceBubbleWaveName(m.waveImage, 3)));
    icon_->setHidden(true);
    addSubview(icon_);
    durationLabel_ = alloc<UILabel>();
    durationLabel_->initWithFrame(CGRectZero);
    durationLabel_->setFont(UIFont::systemFontOfSize(m.fontSize));
    durationLabel_->setTextColor(UIColor::whiteColor());
    durationLabel_->setHidden(true);
    addSubview(durationLabel_);
    widthWithDuration_ = m.minimumWidth;
    playWifiIndex_ = 3;
    // Only the origin of the given frame is kept; the size comes from the measures, so a new
    // bubble starts at its minimum width.
    setFrame(CGRectMake(frame.origin.x, frame.origin.y, widthWithDuration_, m.height));
}

KLVoiceRecordView::~KLVoiceRecordView() {
    if (timer_) timer_->invalidate();
}

// Each call flips a switch shared by the whole process, so when several bubbles blink they take
// turns on it, and one bubble need not see 0.7 and 0.3 alternate.
CGFloat KLVoiceRecordView::nextBlinkAlpha() {
    auto blink = platform::Singleton<VoiceBubbleBlink>::shared();
    const CGFloat alpha = blink->low ? 0.3 : 0.7;
    blink->low = !blink->low;
    return alpha;
}

void KLVoiceRecordView::setRecordDuration(double seconds) {
    const Metrics& m = metrics();
    // Grows linearly with no upper bound: 30 seconds in the small style gives 45 + 55 * 30 / 60 =
    // 72.5, and 60 seconds in the large one gives 90 + 110 = 200.
    widthWithDuration_ = m.minimumWidth + m.stepPerMinute * seconds / 60;
    // The cast drops the fraction, so 12.9 seconds reads 12". Exactly zero hides icon and label,
    // while 0.5 still shows them, with 0".
    durationLabel_->setText(std::to_string(static_cast<long long>(seconds)) + "\"");
    const bool none = seconds == 0;
    icon_->setHidden(none);
    durationLabel_->setHidden(none);
    setNeedsLayout();
}

CGSize KLVoiceRecordView::sizeThatFits(CGSize) const { return CGSizeMake(widthWithDuration_, metrics().height); }

void KLVoiceRecordView::layoutSubviews() {
    UIButton::layoutSubviews();
    const Metrics& m = metrics();
    const CGSize b = bounds().size;
    const CGSize i = icon_->image() ? icon_->image()->size() : CGSizeZero;
    icon_->setFrame(CGRectMake(m.iconInset, (b.height - i.height) / 2, i.width, i.height));
    // The label has to be fitted to its text first, since its width decides where it starts when
    // set against the right edge.
    durationLabel_->sizeToFit();
    const CGSize d = durationLabel_->frame().size;
    durationLabel_->setFrame(CGRectMake(b.width - m.durationInset - d.width, (b.height - d.height) / 2, d.width, d.height));
}

void KLVoiceRecordView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void KLVoiceRecordView::showRecordingBlink() {
    stopTimer();
    widthWithDuration_ = metrics().minimumWidth;
    std::weak_ptr<KLVoiceRecordView> weak = self<KLVoiceRecordView>();
    // The timer's block holds the bubble weakly. A strong reference would close a ring of bubble,
    // timer and block, and the destructor that invalidates the timer would not run.
    timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->blink();
    });
}

void KLVoiceRecordView::blink() {
    const CGFloat alpha = nextBlinkAlpha();
    std::weak_ptr<KLVoiceRecordView> weak = self<KLVoiceRecordView>();
    // The fade lasts as long as the timer interval, so one fade ends about when the next begins.
    UIView::animateWithDuration(1.0, [weak, alpha] {
        if (auto me = weak.lock()) me->setAlpha(alpha);
    });
}

void KLVoiceRecordView::stopRecordingBlink() {
    stopTimer();
    // A blink leaves the bubble at 0.3 or 0.7, so full opacity has to be restored here.
    setAlpha(1.0);
}

void KLVoiceRecordView::showPlayingBlink() {
    stopTimer();
    std::weak_ptr<KLVoiceRecordView> weak = self<KLVoiceRecordView>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(0.3, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->stepWave();
    });
}

void KLVoiceRecordView::stepWave() {
    // Runs 3, 1, 2, 3 and so on; as the resting step is 3, the first tick after a start shows step
    // 1.
    playWifiIndex_ = playWifiIndex_ >= 3 ? 1 : playWifiIndex_ + 1;
    showWaveStep();
}

void KLVoiceRecordView::showWaveStep() { icon_->setImage(UIImage::imageNamed(voiceBubbleWaveName(metrics().waveImage, playWifiIndex_))); }

void KLVoiceRecordView::stopPlayingBlink() {
    stopTimer();
    // Back to the resting step, the same picture initWithFrame chose, whichever step the animation
    // had reached.
    playWifiIndex_ = 3;
    showWaveStep();
}
