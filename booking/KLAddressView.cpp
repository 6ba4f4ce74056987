/*
 * Builds a two-line start and end block in code, registered as a nib at static initialisation, and
 * keeps both places behind it. The two places sit in a pair of slots reached through two indices,
 * so exchanging the sides swaps the indices and leaves the slots alone. A tap records its side and
 * hands over to a block; a picker result later comes back through a delegate method, which uses
 * that side to choose the setter. The single-side setters store, redraw and announce in that
 * order, so the change block finds the fields and getters already up to date. Setup has to load
 * the nib first, because the outlets the setters work on are filled by it.
 */
#include <nlohmann/json.hpp>

#include "booking/KLAddressView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLAddressView) {}

namespace {

constexpr CGFloat kAddressLineHeight = 45;
// With labels shown, a field starts at 15 + 8 + 10 + 32 + 8 = 73 from the left: marker offset,
// marker, gap, label, space. With labels off the last two become 0 and it starts at 33.
constexpr CGFloat kAddressLabelWidth = 32;
constexpr CGFloat kAddressLabelSpace = 8;
// Kept free at the right for the 36-point operation button, which sits 10 from the edge: 10 + 36 =
// 46, leaving 9 between it and the fields.
constexpr CGFloat kAddressButtonArea = 55;

// A corner radius of 4 turns the 8 by 8 marker into a full circle; the size itself comes from the
// caller's constraints.
UIViewRef addressMarker(const UIColorRef& colour) {
    auto marker = alloc<UIView>();
    marker->initFromNib(CGRectZero);
    marker->setBackgroundColor(colour);
    marker->layer()->setCornerRadius(4);
    return marker;
}

// Two lines of 45: marker, label, field, a clear button over the line; the swap and the edit
// button share the right end, between the lines.
[[maybe_unused]] const bool kAddressViewNibRegistered = [] {
    // The builder runs when the nib is loaded by name, with the loading view as owner. The 375 by
    // 90 frame is only a starting size, as the owner later pins the content to its own edges.
    platform::registerNib("KLAddressView", [](const id& owner, const ValueDictionary&) {
        auto view = std::dynamic_pointer_cast<KLAddressView>(owner);
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, 375, 2 * kAddressLineHeight));
        content->setBackgroundColor(UIColor::whiteColor());
        struct Line {
            UIViewRef marker;
            std::shared_ptr<UILabel> label;
            UITextFieldRef field;
            std::shared_ptr<UIButton> button;
            // The two constraints are kept as objects because their constants change later, when
            // the labels are switched on or off.
            NSLayoutConstraintRef width;
            NSLayoutConstraintRef space;
        } lines[2];
        for (int i = 0; i < 2; ++i) {
            Line& l = lines[i];
            l.marker = addressMarker(i == 0 ? KLPalette::rgb(76, 190, 104) : KLPalette::rgb(255, 96, 80));
            l.label = alloc<UILabel>();
            l.label->initFromNib(CGRectZero);
            l.label->setFont(UIFont::systemFontOfSize(14));
            l.label->setTextColor(KLPalette::textSecondary());
            l.field = alloc<UITextField>();
            l.field->initFromNib(CGRectZero);
            l.field->setFont(UIFont::systemFontOfSize(15));
            // The field only displays text. Taps go to the button laid over the line, so no
            // keyboard opens.
            l.field->setUserInteractionEnabled(false);
            l.button = UIButton::buttonWithType(UIButtonTypeCustom);
            l.button->initFromNib(CGRectZero);
            // Order matters: the button is added last and so lies in front of the marker, label
            // and field. All four must be in the content view before constraints relate them to
            // each other.
            for (const auto& part : std::vector<UIViewRef>{l.marker, l.label, l.field, l.button}) content->addSubview(part);
            cb::make(l.marker, [&](cb::Maker& m) {
                m.left().equalTo(content).offset(15);
                m.centerY().equalTo(l.field);
                m.size().equalTo(CGSizeMake(8, 8));
            });
            // The label and field get hand-made constraints below; without this, constraints
            // derived from their zero frames would clash with them.
            l.label->setTranslatesAutoresizingMaskIntoConstraints(false);
            l.field->setTranslatesAutoresizingMaskIntoConstraints(false);
            l.width = NSLayoutConstraint::constraintWithItem(l.label, NSLayoutAttributeWidth, NSLayoutRelationEqual, nullptr,
                                                             NSLayoutAttributeNotAnAttribute, 1, kAddressLabelWidth);
            l.space = NSLayoutConstraint::constraintWithItem(l.field, NSLayoutAttributeLeft, NSLayoutRelationEqual, l.label,
                                                             NSLayoutAttributeRight, 1, kAddressLabelSpace);
            NSLayoutConstraint::activateConstraints({l.width, l.space});
            // Each line is half of the block, whatever its height.
            auto line = [&](cb::Maker& m) {
                if (i == 0) m.top().equalTo(content);
                else m.bottom().equalTo(content);
                m.height().equalTo(content).multipliedBy(0.5);
            };
            cb::make(l.label, [&](cb::Maker& m) {
                m.left().equalTo(cb::attr(l.marker).right()).offset(10);
                line(m);
            });
            cb::make(l.field, [&](cb::Maker& m) {
                m.right().equalTo(content).offset(-kAddressButtonArea);
                line(m);
            });
            cb::make(l.button, [&](cb::Maker& m) {
                m.left().equalTo(content);
                m.right().equalTo(content).offset(-kAddressButtonArea);
                line(m);
            });
        }
        auto line = alloc<UIView>();
        line->initFromNib(CGRectZero);
        line->setBackgroundColor(KLPalette::separator());
        content->addSubview(line);
        cb::make(line, [&](cb::Maker& m) {
            // 33 is 15 + 8 + 10, the left edge of the labels, so the separator lines up with the
            // text and not with the markers.
            m.left().equalTo(content).offset(33);
            m.right().equalTo(content).offset(-kAddressButtonArea);
            m.centerY().equalTo(content);
            m.height().equalTo(0.5);
        });
        auto swap = UIButton::buttonWithType(UIButtonTypeCustom);
        swap->initFromNib(CGRectZero);
        swap->setImage(UIImage::imageNamed("icon_address_swap"), UIControlStateNormal);
        auto edit = UIButton::buttonWithType(UIButtonTypeCustom);
        edit->initFromNib(CGRectZero);
        edit->setImage(UIImage::imageNamed("icon_address_edit"), UIControlStateNormal);
        // Both buttons take the same spot, centred on the separator. The operation type decides
        // which of them is visible.
        for (const auto& button : {swap, edit}) {
            content->addSubview(button);
            cb::make(button, [&](cb::Maker& m) {
                m.right().equalTo(content).offset(-10);
                m.centerY().equalTo(content);
                m.size().equalTo(CGSizeMake(36, 36));
            });
        }
        // With an owner of another class the cast gives null: the content is still built and
        // returned, but no outlet is filled and no tap is wired.
        if (view) {
            view->contentView = content;
            view->startPointView = lines[0].marker;
            view->endPointView = lines[1].marker;
            view->startLabel = lines[0].label;
            view->endLabel = lines[1].label;
            view->startAddressTf = lines[0].field;
            view->endAddressTf = lines[1].field;
            view->startChooseBtn = lines[0].button;
            view->endChooseBtn = lines[1].button;
            view->startLabelWidthConstraint = lines[0].width;
            view->endLabelWidthConstraint = lines[1].width;
            view->inputLabelBetweenStartLabelHSpaceConstraint = lines[0].space;
            view->inputLabelBetweenEndLabelHSpaceConstraint = lines[1].space;
            view->swapAddressBtn = swap;
            view->adressSetBtn = edit;
            lines[0].button->addTarget(view, SEL("startAction:", &KLAddressView::startAction), UIControlEventTouchUpInside);
            lines[1].button->addTarget(view, SEL("endAction:", &KLAddressView::endAction), UIControlEventTouchUpInside);
            swap->addTarget(view, SEL("swapAction:", &KLAddressView::swapAction), UIControlEventTouchUpInside);
            edit->addTarget(view, SEL("editAction:", &KLAddressView::editAction), UIControlEventTouchUpInside);
        }
        return std::vector<id>{content};
    });
    return true;
}();

}  // namespace

// Both ways of creating the view end in the same setup, so the places and outlets are ready
// whichever one was used.
void KLAddressView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLAddressView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

// Fills both slots with empty places, loads the nib with this view as owner, then runs the setters
// so that the widgets match the default state.
void KLAddressView::commonInit() {
    locations_[0] = alloc<KLLocation>();
    locations_[1] = alloc<KLLocation>();
    startIndex_ = 0;
    endIndex_ = 1;
    selectedAddressType_ = AddressNone;
    loadNibNamed(nullptr, "KLAddressView", self());
    if (contentView) {
        addSubview(contentView);
        cb::make(contentView, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    }
    for (const auto& field : {startAddressTf, endAddressTf}) {
        if (field) field->setTextColor(KLPalette::rgb(61, 61, 61));
    }
    // The constants must be read before setNeedShowLabel(false) below writes 0 into the same
    // constraints; read later, they would be 0 and the labels could never get their width back.
    // The start line's values serve both lines.
    if (startLabelWidthConstraint) widthConstant_ = startLabelWidthConstraint->constant();
    if (inputLabelBetweenStartLabelHSpaceConstraint) spaceConstant_ = inputLabelBetweenStartLabelHSpaceConstraint->constant();
    setOperType(OperNone);
    setNeedShowLabel(false);
    setNeedShowCity(false);
    setStartLabelText("");
    setEndLabelText("");
}

// Hides a half-filled place from callers: one with coordinates but an empty short address stays in
// its slot, yet the getters return nullptr for it.
KLLocationRef KLAddressView::setOrNil(const KLLocationRef& location) {
    return location && !location->short_address().empty() ? location : nullptr;
}

KLLocationRef KLAddressView::startLocation() const { return setOrNil(locations_[startIndex_]); }
KLLocationRef KLAddressView::endLocation() const { return setOrNil(locations_[endIndex_]); }

// Writes one line from the raw slot. With the city shown, city A and place B read "A B"; an unset
// place clears the text first, since a field shows its placeholder only while it is empty.
void KLAddressView::drawLine(const UITextFieldRef& field, const KLLocationRef& location, const char* placeholder) {
    if (!field) return;
    if (location && !location->short_address().empty()) {
        field->setText(needShowCity_ ? location->keloCityName() + " " + location->short_address() : location->short_address());
        return;
    }
    field->setText("");
    field->setPlaceholder(placeholder);
    field->setPlaceholderColor(KLPalette::textPlaceholder());
}

void KLAddressView::reloadView() {
    drawLine(startAddressTf, locations_[startIndex_], "从哪儿出发?");
    drawLine(endAddressTf, locations_[endIndex_], "将要去哪儿?");
}

void KLAddressView::announceChange() {
    // The block runs before the side is forgotten, so it can still read which line was being
    // chosen. A side selected inside the block is forgotten too.
    if (blockLocationChanged_) blockLocationChanged_();
    selectedAddressType_ = AddressNone;
}

// Stores through the index, so after one swap the start goes into slot 1. A null place becomes an
// empty one, which keeps the slots non-null after setup.
void KLAddressView::setStartLocation(const KLLocationRef& location) {
    locations_[startIndex_] = location ? location : alloc<KLLocation>();
    reloadView();
    announceChange();
}

void KLAddressView::setEndLocation(const KLLocationRef& location) {
    locations_[endIndex_] = location ? location : alloc<KLLocation>();
    reloadView();
    announceChange();
}

// Redraws once for both sides. As nothing is announced, the remembered side also stays as it was.
void KLAddressView::setStartLocationEndLocation(const KLLocationRef& start, const KLLocationRef& end) {
    locations_[startIndex_] = start ? start : alloc<KLLocation>();
    locations_[endIndex_] = end ? end : alloc<KLLocation>();
    reloadView();
}

// Acts as a tap on the first missing line, start before end; with both missing only the start is
// asked for. It returns false even if the touched block fills the place at once, so the caller has
// to check again.
bool KLAddressView::checkAndSetAddress() {
    if (isAllAddressSetted()) return true;
    if (!startLocation()) startAction();
    else endAction();
    return false;
}

// The type is stored even when the buttons are absent. A value outside the three known ones is
// stored as well, but leaves both buttons as they were.
void KLAddressView::setOperType(long type) {
    operType_ = type;
    if (!adressSetBtn || !swapAddressBtn) return;
    switch (type) {
        case OperNone:
            adressSetBtn->setHidden(true);
            swapAddressBtn->setHidden(true);
            break;
        case OperSwap:
            adressSetBtn->setHidden(true);
            swapAddressBtn->setHidden(false);
            break;
        case OperEdit:
            adressSetBtn->setHidden(false);
            swapAddressBtn->setHidden(true);
            break;
        default: break;
    }
}

// Hiding a label alone would leave a gap in front of the field, so the width and space drop to 0
// too, and the field moves from 73 to 33. Switching on restores the values saved at setup.
void KLAddressView::setNeedShowLabel(bool on) {
    needShowLabel_ = on;
    if (startLabel) startLabel->setHidden(!on);
    if (endLabel) endLabel->setHidden(!on);
    for (const auto& c : {startLabelWidthConstraint, endLabelWidthConstraint}) {
        if (c) c->setConstant(on ? widthConstant_ : 0);
    }
    for (const auto& c : {inputLabelBetweenStartLabelHSpaceConstraint, inputLabelBetweenEndLabelHSpaceConstraint}) {
        if (c) c->setConstant(on ? spaceConstant_ : 0);
    }
    setNeedsLayout();
}

void KLAddressView::setNeedShowCity(bool on) {
    needShowCity_ = on;
    reloadView();
}

// The text is kept and set even while the labels are hidden; it does not make them visible.
void KLAddressView::setStartLabelText(const std::string& text) {
    startLabelText_ = text;
    if (startLabel) startLabel->setText(text);
}

void KLAddressView::setEndLabelText(const std::string& text) {
    endLabelText_ = text;
    if (endLabel) endLabel->setText(text);
}

// The side is recorded before the block runs, because the result that comes back later is placed
// by it.
void KLAddressView::startAction() {
    selectedAddressType_ = AddressStart;
    if (blockAddressTouched_) blockAddressTouched_();
}

void KLAddressView::endAction() {
    selectedAddressType_ = AddressEnd;
    if (blockAddressTouched_) blockAddressTouched_();
}

void KLAddressView::editAction() {
    if (blockEditTouched_) blockEditTouched_();
}

// The fields trade places only for the animation. Afterwards each returns to its own frame and the
// indices are exchanged, so the start field stays the upper one and shows the former end. From
// indices 0 and 1 the result is 1 and 0, and the start is then read from slot 1. Until the
// animation ends the getters still give the old sides.
void KLAddressView::swapAction() {
    if (!startAddressTf || !endAddressTf || !swapAddressBtn) return;
    const CGRect startFrame = startAddressTf->frame();
    const CGRect endFrame = endAddressTf->frame();
    // Disabled so that a second tap cannot record frames taken in the middle of the move.
    swapAddressBtn->setEnabled(false);
    // The animation blocks hold the view weakly; if it is gone by the time they run, they do
    // nothing.
    auto me = weakSelf<KLAddressView>();
    UIView::animateWithDuration(
        kSwapDuration,
        [me, startFrame, endFrame] {
            auto view = me.lock();
            if (!view) return;
            view->startAddressTf->setFrame(endFrame);
            view->endAddressTf->setFrame(startFrame);
        },
        [me, startFrame, endFrame](bool) {
            auto view = me.lock();
            if (!view) return;
            view->swapAddressBtn->setEnabled(true);
            view->startAddressTf->setFrame(startFrame);
            view->endAddressTf->setFrame(endFrame);
            // Must come before the redraw and the announcement, which both read the sides through
            // these indices.
            std::swap(view->startIndex_, view->endIndex_);
            view->reloadView();
            UsageAnalytics::primary()->event("taxi_p_other_switch_adress");
            view->announceChange();
        });
}

// Without a remembered side the result is dropped. Since the setters forget the side, a second
// result for the same tap changes nothing. A null location empties the line.
void KLAddressView::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    if (selectedAddressType_ == AddressStart) setStartLocation(location);
    else if (selectedAddressType_ == AddressEnd) setEndLocation(location);
}

void KLAddressView::detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page,
                                                    const KLLocationRef& address) {
    // The page is popped before the place is stored, and also when no side is remembered.
    if (page) {
        if (auto navigation = page->navigationController()) navigation->popViewControllerAnimated(true);
    }
    if (selectedAddressType_ == AddressStart) setStartLocation(address);
    else if (selectedAddressType_ == AddressEnd) setEndLocation(address);
}

void KLAddressView::adressSetingDataBack(const std::shared_ptr<NSObject>& page) {
    if (!page) return;
    // A property that does not hold a string counts as empty text, so a page without a short
    // address for one end leaves that end unset.
    auto text = [&](const char* key) {
        const Value value = page->valueForKey(key);
        return value.string() ? *value.string() : std::string();
    };
    // Builds the property names from the end's prefix: "start" reads "start_latitude",
    // "start_longitude", "start_address" and "start_long_address".
    auto place = [&](const std::string& end) {
        auto location = KLLocation::initWithCoordinate(
            {page->valueForKey(end + "_latitude").doubleValue(), page->valueForKey(end + "_longitude").doubleValue()});
        location->setShort_address(text((end + "_address").c_str()));
        location->setAddress(text((end + "_long_address").c_str()));
        return location;
    };
    // Each setter announces on its own, so the change block runs twice; on the first run the end
    // is still the previous one.
    setStartLocation(place("start"));
    setEndLocation(place("end"));
}
