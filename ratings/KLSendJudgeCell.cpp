/*
 * Shows a review the user wrote as one styled line with a tappable name, its time, and any reply
 * in a bubble. configCellWithRole stores the item, the other person and nameRange_, which the
 * touch callbacks later use to recolour the name and open the profile. It also asks for a layout
 * pass, in which the bubble is redrawn from the reply label's new frame. The line and the name's
 * range must be built from the same pieces, or touches would miss the name.
 */
#include "ratings/KLSendJudgeCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ratings/KLReviewItem.h"
#include "ratings/KLUserCommentsCell.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLURLHandler.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSendJudgeCell) {}

namespace {

UIColorRef sentNameColour() { return KLPalette::rgb(101, 109, 128); }
UIColorRef sentNamePressedColour() { return KLPalette::rgb(163, 162, 161); }

std::string sentText(const Json& object, const char* key) {
    auto it = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

[[maybe_unused]] const bool kSendJudgeCellNibRegistered = [] {
    platform::registerNib(KLSendJudgeCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLSendJudgeCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 100));
        auto content = cell->contentView();
        content->setBackgroundColor(UIColor::whiteColor());
        cell->contentLabel = alloc<TouchableCharacterLabel>();
        cell->contentLabel->initFromNib(CGRectZero);
        cell->contentLabel->setNumberOfLines(0);
        cell->contentLabel->setFont(UIFont::systemFontOfSize(14));
        cell->contentLabel->setTextColor(KLPalette::textMain());
        content->addSubview(cell->contentLabel);
        cb::make(cell->contentLabel, [](cb::Maker& m) {
            m.left().top().equalToSuperview().offset(15);
            m.right().equalToSuperview().offset(-15);
        });
        cell->timeLabel = alloc<UILabel>();
        cell->timeLabel->initFromNib(CGRectZero);
        cell->timeLabel->setFont(UIFont::systemFontOfSize(12));
        cell->timeLabel->setTextColor(KLPalette::textPlaceholder());
        content->addSubview(cell->timeLabel);
        cb::make(cell->timeLabel, [&](cb::Maker& m) {
            m.left().equalTo(cell->contentLabel);
            m.top().equalTo(cb::attr(cell->contentLabel).bottom()).offset(8);
            m.height().equalTo(16);
        });
        cell->replyLabel = alloc<KLLabel>();
        cell->replyLabel->initFromNib(CGRectZero);
        cell->replyLabel->setNumberOfLines(0);
        cell->replyLabel->setFont(UIFont::systemFontOfSize(13));
        cell->replyLabel->setTextColor(KLPalette::textSecondary());
        content->addSubview(cell->replyLabel);
        cb::make(cell->replyLabel, [&](cb::Maker& m) {
            m.left().equalTo(cell->contentLabel);
            // An upper limit instead of a fixed edge lets a short reply keep a narrow label, and
            // the bubble follows the label's size.
            m.right().lessThanOrEqualToSuperview().offset(-15);
            m.top().equalTo(cb::attr(cell->timeLabel).bottom()).offset(10);
            // Closes the chain from top to bottom, so the texts set the height: 15 + 8 + 16 + 10 +
            // 12 = 61 plus both labels, or 102 for labels 17 and 24 high.
            m.bottom().equalToSuperview().offset(-12);
        });
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLSendJudgeCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    if (contentLabel) contentLabel->setCharacterTouchDelegate(std::dynamic_pointer_cast<TouchableCharacterLabelDelegate>(self()));
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    if (replyLabel) {
        replyLabel->setBackgroundColor(UIColor::clearColor());
        replyLabel->setEdgeInsets(UIEdgeInsets{4, 4, 4, 4});
        // The bubble's view goes under the label so that it does not cover the text. It gets no
        // constraints here; drawBubble gives it the label's frame.
        replyLabelBgShapeView = alloc<UIView>();
        replyLabelBgShapeView->initWithFrame(replyLabel->frame());
        replyLabelBgShapeView->setBackgroundColor(UIColor::clearColor());
        contentView()->insertSubviewBelowSubview(replyLabelBgShapeView, replyLabel);
    }
}

NSRange KLSendJudgeCell::nameRange(const std::string& starsText, const std::string& name) {
    // Counts in UTF-16 units, plus 1 for the space. "我评价了5星给" is 7 long, so "Anna" gets location 8
    // and length 4.
    return NSMakeRange(NSString::length(starsText) + 1, NSString::length(name));
}

bool KLSendJudgeCell::isOnName(NSUInteger index) const {
    // The end is exclusive: {8, 4} covers 8 to 11. An empty name can't be hit, and NSNotFound
    // stands for no character.
    return index != NSNotFound && nameRange_.length > 0 && index >= nameRange_.location && index < nameRange_.location + nameRange_.length;
}

void KLSendJudgeCell::configCellWithRole(const Json& item, long cellRole) {
    judge = item;
    role = cellRole;
    toUser = KLReviewItem::author(item, cellRole);
    const std::string name = sentText(toUser, "name");
    const std::string stars = NSString::stringWithFormat("我评价了%ld星给", static_cast<long>(KLReviewItem::score(item)));
    const std::string line = stars + " " + name + "：" + sentText(item, "content");
    nameRange_ = nameRange(stars, name);
    if (contentLabel) {
        auto text = NSMutableAttributedString::attributedStringWithString(line);
        // Base attributes cover the whole line first; the later ones replace them on their own
        // ranges, so this order must stay.
        text->addAttribute(NSFontAttributeName, Value(contentLabel->font()), NSMakeRange(0, text->length()));
        text->addAttribute(NSForegroundColorAttributeName, Value(contentLabel->textColor()), NSMakeRange(0, text->length()));
        text->addAttribute(NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(12)), NSMakeRange(0, NSString::length(stars)));
        text->addAttribute(NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(14)), nameRange_);
        text->addAttribute(NSForegroundColorAttributeName, Value(sentNameColour()), nameRange_);
        contentLabel->setAttributedText(text);
    }
    if (timeLabel) timeLabel->setText(KLUserCommentsCell::commentDateText(sentText(item, "create_time")));
    if (replyLabel) {
        const bool answered = KLReviewItem::isAnswered(item);
        // An answered item gives a text that is not empty, as the separator is there even without
        // content; drawBubble takes an empty text as no reply.
        replyLabel->setText(answered ? name + ": " + sentText(item["review_back"], "content") : std::string());
    }
    setNeedsLayout();
}

void KLSendJudgeCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    drawBubble();
}

void KLSendJudgeCell::drawBubble() {
    // The old layer goes before the early returns, so that layers do not pile up over passes and a
    // reused cell without a reply keeps none.
    if (feedBackBgShapeLayer) {
        feedBackBgShapeLayer->removeFromSuperlayer();
        feedBackBgShapeLayer.reset();
    }
    if (!replyLabel || !replyLabelBgShapeView) return;
    const bool shown = !replyLabel->text().empty();
    replyLabelBgShapeView->setHidden(!shown);
    if (!shown) return;
    const CGRect bounds = replyLabel->bounds();
    auto path = UIBezierPath::bezierPathWithRoundedRect(bounds, 2);
    auto tail = UIBezierPath::bezierPath();
    // A triangle on the top edge from x 10 to 18, its tip 4 points above, within the gap of 10
    // under the time label.
    tail->moveToPoint(CGPointMake(10, 0));
    tail->addLineToPoint(CGPointMake(14, -4));
    tail->addLineToPoint(CGPointMake(18, 0));
    tail->closePath();
    path->appendPath(tail);
    feedBackBgShapeLayer = CAShapeLayer::layer();
    feedBackBgShapeLayer->setPath(path->CGPath());
    feedBackBgShapeLayer->setFillColor(KLPalette::pageBackground()->CGColor());
    // The path uses the label's own coordinates, so the view must take the same frame for the two
    // to line up.
    replyLabelBgShapeView->setFrame(replyLabel->frame());
    replyLabelBgShapeView->layer()->addSublayer(feedBackBgShapeLayer);
}

void KLSendJudgeCell::colourName(bool pressed) {
    if (!contentLabel || nameRange_.length == 0) return;
    auto current = contentLabel->attributedText();
    if (!current) return;
    // Changes only the name's colour on a copy, so the fonts and the rest of the line stay.
    auto text = current->mutableCopy();
    text->addAttribute(NSForegroundColorAttributeName, Value(pressed ? sentNamePressedColour() : sentNameColour()), nameRange_);
    contentLabel->setAttributedText(text);
}

void KLSendJudgeCell::touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    colourName(isOnName(index));
}

// Tested again on each move, so the highlight goes when the finger leaves the name and comes back
// with it.
void KLSendJudgeCell::touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    colourName(isOnName(index));
}

void KLSendJudgeCell::touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>&) { colourName(false); }

void KLSendJudgeCell::touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    // Cleared before the test, so the highlight also goes when the finger lifts elsewhere. The
    // character under the lift decides whether the profile opens.
    colourName(false);
    if (!isOnName(index)) return;
    // The profile needs the other side's role: with role 2 the person is a passenger and gets 1,
    // otherwise a driver and gets 2.
    auto profile = KLLinks::profileScreen({.cid = sentText(toUser, "cid"), .role = role == 2 ? 1 : 2});
    if (auto root = KLURLHandler::rootNavigationController()) root->pushViewController(profile, true);
}
