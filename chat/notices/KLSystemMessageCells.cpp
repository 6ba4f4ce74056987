/*
 * Builds and fills the cells for text and image notices, with a shared long-press menu that copies
 * the notice's text. Each cell creates its views once, with empty frames, in its init; setMsgFrame
 * then supplies the content and the positions for each notice shown, so reuse costs no new views.
 * In a text notice, long digit runs and links are coloured by highlight and found again by the
 * touch handler, and both rely on digitRuns and the same masking. Link and card taps go to a
 * weakly held delegate, while number taps go to the phone call helper.
 */
#include "chat/notices/KLSystemImageMessageCell.h"
#include "chat/notices/KLSystemTextMessageCell.h"

#include "chat/cells/ChatUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSDataDetector.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPhoneCall.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLSystemMessageCellBase) {}
KELO_CLASS(KLSystemTextMessageCell) {}
KELO_CLASS(KLSystemImageMessageCell) {}
KELO_CLASS(KLSystemHeaderView) {}

namespace {

// Dividing by 255.0 keeps the fraction: 122 becomes about 0.478, where integer division would give
// 0.
UIColorRef noticeRgb(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }
UIColorRef noticeLinkColour() { return noticeRgb(0, 122, 255); }

const std::shared_ptr<NSRegularExpression>& digitRunExpression() {
    // Matches one digit followed by 4 to 20 more, so 5 to 21 in all. "1234" is passed over,
    // "12345" matches, and a run of 25 gives one match of 21 with the last four left out. The
    // static local builds the expression only once.
    static const auto expression = NSRegularExpression::regularExpressionWithPattern("[0-9]\\d{4,20}");
    return expression;
}

bool noticeHolds(NSUInteger index, NSRange range) {
    // The end is exclusive: a range at 3 with length 5 holds 3 to 7 but not 8. A range that was
    // not found holds nothing.
    return range.location != NSNotFound && range.location <= index && index < range.location + range.length;
}

template <class Cell>
std::shared_ptr<Cell> dequeueNoticeCell(const std::shared_ptr<UITableView>& table, const char* identifier) {
    if (table) {
        if (auto cell = std::dynamic_pointer_cast<Cell>(table->dequeueReusableCellWithIdentifier(identifier))) return cell;
    }
    // Reached when there is no table or no cell of this class to reuse. Only such a new cell is
    // initialised, so a reused one keeps the views it already has.
    auto cell = alloc<Cell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, identifier);
    return cell;
}

// The notice's time above its card: system font 12, centred, light grey.
std::shared_ptr<UILabel> noticeTimeLabel(const UIViewRef& parent) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setTextColor(noticeRgb(179, 179, 179));
    parent->addSubview(label);
    return label;
}

// Overwrites a range of digits with as many "l".
std::string maskRange(const std::string& text, NSRange range) {
    // Keeping the length the same means that ranges found in the masked text still fit the
    // original: "call 12345 now" becomes "call lllll now", with "now" still at 11.
    return NSString::stringByReplacingCharactersInRange(text, range, std::string(range.length, 'l'));
}

}  // namespace

// ---- The copy menu ----

void KLSystemMessageCellBase::setUpNoticeCell() {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    contentView()->setBackgroundColor(noticeRgb(245, 245, 245));
    setUserInteractionEnabled(true);
    // Runs once per cell, from its init; a second call would attach a second recognizer.
    auto press = alloc<UILongPressGestureRecognizer>();
    press->initWithTarget(self<NSObject>(), SEL("longPress:", &KLSystemMessageCellBase::longPress));
    addGestureRecognizer(press);
}

void KLSystemMessageCellBase::longPress(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // A long press also reports changes and its end; reacting only to the beginning opens the menu
    // once per press.
    if (!recognizer || recognizer->state() != UIGestureRecognizerStateBegan) return;
    auto label = copiedLabel();
    // The menu asks the first responder which actions it supports, so the cell must take that role
    // before the menu is shown. If it can't, no menu appears.
    if (!label || !becomeFirstResponder()) return;
    auto menu = UIMenuController::sharedMenuController();
    // The label's frame is in its superview's coordinates, so that superview has to be passed with
    // it for the menu to point at the text.
    menu->setTargetRect(label->frame(), label->superview());
    menu->setMenuVisible(true, true);
}

bool KLSystemMessageCellBase::canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const {
    const std::string& name = action.name();
    // Copy is offered and the other four editing actions are refused by name; anything else is
    // left to the base class.
    if (name == "copy:") return true;
    if (name == "cut:" || name == "paste:" || name == "select:" || name == "selectAll:") return false;
    return UITableViewCell::canPerformAction(action, sender);
}

void KLSystemMessageCellBase::copy(const std::shared_ptr<NSObject>&) {
    // The whole text of the label chosen by the subclass is copied, as there is no partial
    // selection.
    auto label = copiedLabel();
    UIPasteboard::generalPasteboard()->setString(label ? label->text() : std::string());
    KLNotifyView::showMessage("复制成功");
}

void KLSystemMessageCellBase::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    // The cell is first responder while its copy menu is up, so a touch ending on it closes the
    // menu and gives the role back. The touch still goes on to the base class.
    if (isFirstResponder()) {
        UIMenuController::sharedMenuController()->setMenuVisible(false, true);
        resignFirstResponder();
    }
    UITableViewCell::touchesEnded(touches, event);
}

// ---- Text notices ----

std::shared_ptr<KLSystemTextMessageCell> KLSystemTextMessageCell::dequeueReusableCellWithTable(
    const std::shared_ptr<UITableView>& table) {
    return dequeueNoticeCell<KLSystemTextMessageCell>(table, kTextMessageCellIdentifier);
}

void KLSystemTextMessageCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setUpNoticeCell();
    headerTimeLab_ = noticeTimeLabel(contentView());
    textbgImage_ = alloc<UIImageView>();
    textbgImage_->initWithFrame(CGRectZero);
    if (auto image = UIImage::imageNamed("bg_message_other")) {
        const CGSize size = image->size();
        textbgImage_->setImage(image->resizableImageWithCapInsets(
            UIEdgeInsetsMake(size.height * 0.8, size.width * 0.8, size.height * 0.8, size.width * 0.8)));
    }
    // Image views ignore touches by default, and that would cut off the label and the detail
    // button placed inside this one.
    textbgImage_->setUserInteractionEnabled(true);
    contentView()->addSubview(textbgImage_);
    iconImage_ = alloc<UIImageView>();
    iconImage_->initWithFrame(CGRectZero);
    iconImage_->setImage(UIImage::imageNamed("customservice"));
    iconImage_->setClipsToBounds(true);
    contentView()->addSubview(iconImage_);
    textLab_ = alloc<TouchableCharacterLabel>();
    textLab_->initWithFrame(CGRectZero);
    textLab_->setFont(UIFont::systemFontOfSize(16));
    textLab_->setTextColor(noticeRgb(61, 61, 61));
    textLab_->setBackgroundColor(UIColor::clearColor());
    textLab_->setLineBreakMode(NSLineBreakByWordWrapping);
    textLab_->setNumberOfLines(0);
    textLab_->setHighlightedTextColor(UIColor::whiteColor());
    textLab_->setCharacterTouchDelegate(std::dynamic_pointer_cast<TouchableCharacterLabelDelegate>(self<NSObject>()));
    textbgImage_->addSubview(textLab_);
    lineView_ = alloc<UIView>();
    lineView_->initWithFrame(CGRectZero);
    lineView_->setBackgroundColor(noticeRgb(236, 236, 236));
    textbgImage_->addSubview(lineView_);
    checkDetailBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    checkDetailBtn_->setTitle("查看详情", UIControlStateNormal);
    checkDetailBtn_->setTitleColor(noticeRgb(255, 139, 15), UIControlStateNormal);
    checkDetailBtn_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentCenter);
    checkDetailBtn_->setBackgroundColor(UIColor::clearColor());
    checkDetailBtn_->addTarget(self<NSObject>(), SEL("checkDetail", &KLSystemTextMessageCell::checkDetail),
                               UIControlEventTouchUpInside);
    textbgImage_->addSubview(checkDetailBtn_);
}

std::shared_ptr<UILabel> KLSystemTextMessageCell::copiedLabel() const { return textLab_; }

void KLSystemTextMessageCell::setMsgFrame(const SysBMsgFrameRef& frame) {
    // Stored before the check, so checkDetail sees the current frame even if it is null, and then
    // opens nothing.
    msgFrame_ = frame;
    if (!frame || !frame->sysBMsg()) return;
    const auto& notice = *frame->sysBMsg();
    textLab_->setText(notice.text);
    headerTimeLab_->setText(notice.create_time);
    // Set for both cases, because a reused cell may come from a notice with the opposite state.
    checkDetailBtn_->setHidden(notice.url.empty());
    // Has to follow setText, since it reads the label's text and styles it.
    highlight();
    headerTimeLab_->setFrame(frame->headTimeLabFrame());
    textbgImage_->setFrame(frame->bgViewFrame());
    iconImage_->setFrame(frame->iconFrame());
    // Half the width makes a square icon round, together with the clipping set in init; a width of
    // 40 gives a radius of 20.
    iconImage_->layer()->setCornerRadius(frame->iconFrame().size.width / 2);
    textLab_->setFrame(frame->textFrame());
    lineView_->setFrame(frame->lineFrame());
    checkDetailBtn_->setFrame(frame->detailBtnFrame());
}

std::vector<NSRange> KLSystemTextMessageCell::digitRuns(const std::string& text) {
    std::vector<NSRange> runs;
    std::string working = text;
    for (const NSTextCheckingResult& match : digitRunExpression()->matchesInString(text)) {
        // Each match is looked up in the masked copy so that a repeated number gets its own place.
        // In "Call 12345 or 12345" the first is found at 5 and masked, so the second search finds
        // 14; without the mask it would return 5 again.
        const NSRange range = NSString::rangeOfString(working, NSString::substringWithRange(text, match.range()));
        if (range.location == NSNotFound) continue;
        runs.push_back(range);
        working = maskRange(working, range);
    }
    return runs;
}

void KLSystemTextMessageCell::highlight() {
    const std::string text = textLab_->text();
    auto base = textLab_->attributedText();
    if (!base) return;
    // Starts from the label's own attributed text, so only the attributes added below change.
    auto styled = alloc<NSMutableAttributedString>(*base);
    std::string working = text;
    for (const NSRange& run : digitRuns(text)) {
        styled->addAttribute(NSForegroundColorAttributeName, Value(noticeLinkColour()), run);
        // Numbers are masked before the link search, so the detector no longer sees their digits.
        // The touch handler masks in the same way; if only one of them changed, the coloured links
        // and the tappable ones could differ.
        working = maskRange(working, run);
    }
    for (const NSTextCheckingResult& link : NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypeLink)->matchesInString(working)) {
        styled->addAttribute(NSForegroundColorAttributeName, Value(noticeLinkColour()), link.range());
        styled->addAttribute(NSUnderlineStyleAttributeName, Value(static_cast<std::int64_t>(NSUnderlineStyleSingle)), link.range());
    }
    textLab_->setAttributedText(styled);
}

void KLSystemTextMessageCell::touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&,
                                                                  NSUInteger index) {
    const std::string text = textLab_->text();
    std::string working = text;
    // Numbers are tried before links. In "Call 12345 now" the run covers 5 to 9, so a tap at 7
    // goes to the call, while one at 11 moves on to the links.
    for (const NSRange& run : digitRuns(text)) {
        if (noticeHolds(index, run)) {
            const std::string number = ChatUtils::dialableNumber(NSString::substringWithRange(text, run));
            if (!number.empty()) KLPhoneCall::onlyCall(number);
            // The tap ends here even if no dialable number came out; it does not fall through to
            // the links.
            return;
        }
        // The link search is reached only when no run was hit, and by then every run has been
        // masked.
        working = maskRange(working, run);
    }
    for (const NSTextCheckingResult& link : NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypeLink)->matchesInString(working)) {
        if (!noticeHolds(index, link.range())) continue;
        if (auto delegate = delegate_.lock()) delegate->clickedDetailBtnWithUrl(NSString::substringWithRange(working, link.range()));
        return;
    }
}

void KLSystemTextMessageCell::checkDetail() {
    if (!msgFrame_ || !msgFrame_->sysBMsg() || msgFrame_->sysBMsg()->url.empty()) return;
    // If the delegate is already gone, the tap has no effect.
    if (auto delegate = delegate_.lock()) delegate->clickedDetailBtnWithUrl(msgFrame_->sysBMsg()->url);
}

// ---- Image notices ----

std::shared_ptr<KLSystemImageMessageCell> KLSystemImageMessageCell::dequeueReusableCellWithTable(
    const std::shared_ptr<UITableView>& table) {
    return dequeueNoticeCell<KLSystemImageMessageCell>(table, kImageMessageCellIdentifier);
}

void KLSystemImageMessageCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setUpNoticeCell();
    headerTimeLab_ = noticeTimeLabel(contentView());
    backgroundBoardView_ = alloc<UIImageView>();
    backgroundBoardView_->initWithFrame(CGRectZero);
    backgroundBoardView_->setImage(UIImage::imageNamed("bj_white"));
    backgroundBoardView_->setBackgroundColor(UIColor::clearColor());
    contentView()->addSubview(backgroundBoardView_);
    imgView_ = alloc<UIImageView>();
    imgView_->initWithFrame(CGRectZero);
    imgView_->setContentMode(UIViewContentModeScaleAspectFill);
    // Aspect fill scales the picture past its frame on one side unless the proportions match;
    // clipping cuts off that excess and anything of the title band outside the picture.
    imgView_->setClipsToBounds(true);
    backgroundBoardView_->addSubview(imgView_);
    titleBackgroundView_ = alloc<UIView>();
    titleBackgroundView_->initWithFrame(CGRectZero);
    titleBackgroundView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    imgView_->addSubview(titleBackgroundView_);
    titleLab_ = alloc<UILabel>();
    titleLab_->initWithFrame(CGRectZero);
    titleLab_->setFont(UIFont::systemFontOfSize(16));
    titleLab_->setTextColor(UIColor::whiteColor());
    titleLab_->setTextAlignment(NSTextAlignmentLeft);
    titleBackgroundView_->addSubview(titleLab_);
    textLab_ = alloc<UILabel>();
    textLab_->initWithFrame(CGRectZero);
    textLab_->setFont(UIFont::systemFontOfSize(14));
    textLab_->setTextColor(noticeRgb(61, 61, 61));
    textLab_->setTextAlignment(NSTextAlignmentLeft);
    textLab_->setNumberOfLines(0);
    textLab_->setLineBreakMode(NSLineBreakByCharWrapping);
    backgroundBoardView_->addSubview(textLab_);
    coverBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    coverBtn_->setBackgroundColor(UIColor::clearColor());
    coverBtn_->addTarget(self<NSObject>(), SEL("clickCover", &KLSystemImageMessageCell::clickCover), UIControlEventTouchUpInside);
    // Added after the board, so it lies on top and takes the taps for the whole card. The image
    // views beneath therefore need no touch handling of their own.
    contentView()->addSubview(coverBtn_);
}

void KLSystemImageMessageCell::setMsgFrame(const SysBMsgFrameRef& frame) {
    msgFrame_ = frame;
    if (!frame || !frame->sysBMsg()) return;
    const auto& notice = *frame->sysBMsg();
    headerTimeLab_->setText(notice.create_time);
    titleLab_->setText(notice.title);
    textLab_->setText(notice.text);
    // The placeholder also replaces the picture left by the reused cell's previous notice while
    // the new one loads.
    UIImageView_WebCache::setImageWithURL(imgView_, notice.image_url, UIImage::imageNamed("bj_photo_default"));
    // Each frame is relative to the view's parent: picture and text within the board, the band
    // within the picture, the title within the band. Moving a view to another parent would shift
    // it. The cover shares the board's frame because both sit directly in the content view.
    headerTimeLab_->setFrame(frame->headTimeLabFrame());
    backgroundBoardView_->setFrame(frame->bgViewFrame());
    imgView_->setFrame(frame->imageFrame());
    titleBackgroundView_->setFrame(frame->titleBgViewFrame());
    titleLab_->setFrame(frame->titleFrame());
    textLab_->setFrame(frame->textFrame());
    coverBtn_->setFrame(frame->bgViewFrame());
}

void KLSystemImageMessageCell::clickCover() {
    if (!msgFrame_ || !msgFrame_->sysBMsg()) return;
    if (auto delegate = delegate_.lock()) delegate->systemImgMsgCellDidClickWithUrlstr(msgFrame_->sysBMsg()->url);
}

// ---- The unused section header ----

void KLSystemHeaderView::init() {
    UITableViewHeaderFooterView::initWithReuseIdentifier("");
    setBackgroundColor(noticeRgb(245, 245, 245));
    timeLab_ = alloc<UILabel>();
    timeLab_->initWithFrame(CGRectZero);
    timeLab_->setTextAlignment(NSTextAlignmentCenter);
    timeLab_->setTextColor(noticeRgb(153, 153, 153));
    timeLab_->setFont(UIFont::systemFontOfSize(12));
    addSubview(timeLab_);
}

void KLSystemHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    // The measuring size 12 matches the font given to timeLab_ in init; changing one alone would
    // make the height wrong for the text.
    timeLab_->setFrame(CGRectMake(20, 0, w, SysBMsgLayout::textSize(creatTime_, 12, w, NSLineBreakByWordWrapping).height));
}
