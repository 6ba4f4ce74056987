/*
 * Builds the hold-to-talk panel and turns touches on its round button into calls on the shared
 * record manager. A press starts an attempt and hands over three blocks: started, finished and
 * second counted. Lifting the finger, dragging out and dragging back change that attempt inside
 * the manager, and its outcome returns through the finished block, which resets the labels and
 * informs the delegate. The panel keeps no recording state of its own.
 */
#include "ui/media/KLVoiceInputView.h"

#include <string>

#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/text/UIFont.h"
#include "ui/media/KLVoiceRecordManager.h"

namespace {

// Colour parts run from 0 to 1, so 102 becomes 102 / 255 = 0.4.
UIColorRef voiceInputGrey(double v) { return UIColor::colorWithRed(v / 255, v / 255, v / 255, 1); }
UIColorRef voiceInputOrange(CGFloat alpha) { return UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, alpha); }

}  // namespace

void KLVoiceInputView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // The audio session is made ready before the first touch.
    KLVoiceRecordManager::sharedManager();
    setBackgroundColor(UIColor::whiteColor());

    upTextLabel_ = alloc<UILabel>();
    upTextLabel_->initWithFrame(CGRectZero);
    upTextLabel_->setFont(UIFont::systemFontOfSize(16));
    upTextLabel_->setTextColor(voiceInputGrey(102));
    upTextLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(upTextLabel_);

    startButton_ = alloc<UIButton>();
    startButton_->initWithFrame(CGRectMake(0, 0, 100, 100));
    // Half of the 100-point side gives a circle; without the clipping below, the background images
    // would fill the square corners.
    startButton_->layer()->setCornerRadius(50);
    startButton_->setClipsToBounds(true);
    // One point of plain colour is enough, since a button stretches its background image over its
    // bounds.
    startButton_->setBackgroundImage(platform::imageWithColor(voiceInputOrange(1), CGSizeMake(1, 1)), UIControlStateNormal);
    startButton_->setBackgroundImage(platform::imageWithColor(voiceInputOrange(0.7), CGSizeMake(1, 1)), UIControlStateHighlighted);
    startButton_->setImage(UIImage::imageNamed("icon_microphone"), UIControlStateNormal);
    startButton_->setImage(UIImage::imageNamed("icon_microphone_press"), UIControlStateHighlighted);
    startButton_->setAccessibilityLabel("录音");
    auto me = self<NSObject>();
    startButton_->addTarget(me, SEL("touchDown", &KLVoiceInputView::touchDown), UIControlEventTouchDown);
    startButton_->addTarget(me, SEL("touchUpInside", &KLVoiceInputView::touchUpInside), UIControlEventTouchUpInside);
    startButton_->addTarget(me, SEL("touchUpOutside", &KLVoiceInputView::touchUpOutside), UIControlEventTouchUpOutside);
    startButton_->addTarget(me, SEL("dragExit", &KLVoiceInputView::dragExit), UIControlEventTouchDragExit);
    startButton_->addTarget(me, SEL("dragEnter", &KLVoiceInputView::dragEnter), UIControlEventTouchDragEnter);
    addSubview(startButton_);

    downTextLabel_ = alloc<UILabel>();
    downTextLabel_->initWithFrame(CGRectZero);
    downTextLabel_->setFont(UIFont::systemFontOfSize(12));
    downTextLabel_->setTextColor(voiceInputGrey(132));
    downTextLabel_->setTextAlignment(NSTextAlignmentCenter);
    downTextLabel_->setText("按住麦克风录制语音，最多可录制60秒");
    addSubview(downTextLabel_);
    reloadToInit();
}

void KLVoiceInputView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = bounds().size.width;
    // The label must take the size of its text before it is centred: in a width of 320, a text 64
    // wide starts at (320 - 64) / 2 = 128.
    auto centre = [w](UIView& view, CGFloat top) {
        view.sizeToFit();
        const CGSize s = view.frame().size;
        view.setFrame(CGRectMake((w - s.width) / 2, top, s.width, s.height));
    };
    centre(*upTextLabel_, 35);
    startButton_->setFrame(CGRectMake((w - 100) / 2, 80, 100, 100));
    centre(*downTextLabel_, 206);
}

// Undoes what an attempt changes: the upper label, which showed the seconds, gets its prompt back
// and is centred again.
void KLVoiceInputView::reloadToInit() {
    upTextLabel_->setText("按住说话");
    downTextLabel_->setHidden(false);
    setNeedsLayout();
}

// The labels are reset before the delegate is called, so whatever the delegate does to the panel
// comes last.
void KLVoiceInputView::finishWithData(const std::optional<NSData>& data, double duration, bool success) {
    reloadToInit();
    if (auto d = delegate()) d->voiceRecordFinishedWithData(data, duration, success);
}

void KLVoiceInputView::touchDown() {
    // The manager lives as long as the process and holds these blocks during an attempt, so they
    // keep the panel weakly and do nothing once it is gone.
    std::weak_ptr<KLVoiceInputView> weak = self<KLVoiceInputView>();
    KLVoiceRecordManager::sharedManager()->startRecordWithStart(
        [weak] {
            auto me = weak.lock();
            if (!me) return;
            if (auto d = me->delegate()) d->voiceInputTouchedDown();
        },
        [weak](const VTKAmrFileInfoRef& info) {
            auto me = weak.lock();
            if (!me) return;
            if (info) {
                // The manager records each attempt to the same path, so the bytes are read here,
                // before another attempt can overwrite them.
                me->finishWithData(NSData::dataWithContentsOfFile(info->filePath), info->duration, true);
            } else {
                me->finishWithData(std::nullopt, 0, false);
            }
        },
        [weak](std::int64_t seconds) {
            auto me = weak.lock();
            if (!me) return;
            // A count of 7 shows as 7"; the text width changes with the digits, so the label needs
            // centring again.
            me->upTextLabel_->setText(std::to_string(seconds) + "\"");
            me->setNeedsLayout();
        });
}

void KLVoiceInputView::touchUpInside() { KLVoiceRecordManager::sharedManager()->endRecord(); }
// The finished block still runs after a cancel, with no file information, and so reports no note.
void KLVoiceInputView::touchUpOutside() { KLVoiceRecordManager::sharedManager()->cancelRecord(); }
void KLVoiceInputView::dragExit() { KLVoiceRecordManager::sharedManager()->setCurrentStatus(KLVoiceRecordStatusPrepareCancel); }
// Returns to the box that was due before the finger left, which may by now be the countdown.
void KLVoiceInputView::dragEnter() { KLVoiceRecordManager::sharedManager()->cancelPrepareCancel(); }
