/*
 * Implements the two form rows, which are reused by the table and filled from a row model through
 * setModelFM(). The picker row only displays: it shows the model's value or a prompt. The text row
 * also writes back: the field asks it before each edit, where the input type filters the new
 * characters, and textFieldDidChange() then cuts the text, sets its case, stores it in the model
 * and tells the delegate. Both steps share limitedNum_, the cut position that hasChinese() works
 * out from the model's maxNum.
 */
#include "certification/KLSelectedCell.h"

#include <algorithm>

#include "core/util/StringUtil.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLSelectedCell) {}
KELO_CLASS(KLEditInputCell) {}

namespace {

// The line is created without a size; it stays invisible until formRowPlaceHairline() gives it a
// frame.
UIViewRef formRowHairline(const UIViewRef& host) {
    auto line = alloc<UIView>();
    line->init();
    line->setBackgroundColor(KLPalette::separator());
    host->addSubview(line);
    return line;
}

// Keeps the line inside the bounds, since both cells clip: in a row 44 points high it sits at
// 43.5.
void formRowPlaceHairline(const UIViewRef& line, const CGRect& bounds) {
    line->setFrame(CGRectMake(0, bounds.size.height - 0.5, bounds.size.width, 0.5));
}

}  // namespace

// ---- KLSelectedCell ---------------------------------------------------------------------------

std::shared_ptr<KLSelectedCell> KLSelectedCell::dequeueReusableCellWithTable(const UITableViewRef& table) {
    // The result is null when the table has no spare cell, and a new one is made. A reused cell
    // still shows its previous row until setModelFM() is called.
    auto cell = std::dynamic_pointer_cast<KLSelectedCell>(table->dequeueReusableCellWithIdentifier(kIdentifier));
    if (!cell) {
        cell = alloc<KLSelectedCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kIdentifier);
    }
    return cell;
}

void KLSelectedCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setClipsToBounds(true);
    contentView()->setClipsToBounds(true);
    titleLabel_ = alloc<UILabel>();
    titleLabel_->init();
    titleLabel_->setFont(UIFont::systemFontOfSize(16));
    titleLabel_->setTextColor(KLPalette::rgb(22, 22, 22));
    contentView()->addSubview(titleLabel_);
    valueLabel_ = alloc<UILabel>();
    valueLabel_->init();
    valueLabel_->setFont(UIFont::systemFontOfSize(14));
    valueLabel_->setTextAlignment(NSTextAlignmentRight);
    valueLabel_->setText(kPrompt);
    valueLabel_->setTextColor(KLPalette::textPlaceholder());
    contentView()->addSubview(valueLabel_);
    arrow_ = alloc<UIImageView>();
    arrow_->initWithImage(UIImage::imageNamed("B1_icon_arrow_small"));
    contentView()->addSubview(arrow_);
}

// Created on first use, which is the first layout pass unless a caller asks sooner.
const UIViewRef& KLSelectedCell::line() {
    if (!line_) line_ = formRowHairline(contentView());
    return line_;
}

void KLSelectedCell::setModelFM(const KLSelfInfoCellFMRef& modelFM) {
    modelFM_ = modelFM;
    auto model = modelFM ? modelFM->baseModel() : nullptr;
    if (!model) return;
    titleLabel_->setText(model->title);
    // Both branches set text and colour, because a reused cell may carry the other state from its
    // previous row.
    if (!model->isEmpty) {
        valueLabel_->setText(model->detailText);
        valueLabel_->setTextColor(KLPalette::textSecondary());
    } else {
        valueLabel_->setText(kPrompt);
        valueLabel_->setTextColor(KLPalette::textPlaceholder());
    }
    setNeedsLayout();
}

void KLSelectedCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    titleLabel_->setFrame(CGRectMake(15, 0, 110, b.size.height));
    const CGSize arrowSize = arrow_->image() ? arrow_->image()->size() : CGSizeZero;
    // The arrow is placed before the value label, whose width is measured from it. With a width of
    // 375 and an arrow 8 points wide, the arrow starts at 352 and the value runs from 125 for 352
    // - 10 - 125 = 217 points. The lower bound of 0 avoids a negative width when the content view
    // is still narrow.
    arrow_->setFrame(CGRectMake(b.size.width - 15 - arrowSize.width, (b.size.height - arrowSize.height) / 2, arrowSize.width,
                                arrowSize.height));
    valueLabel_->setFrame(CGRectMake(125, 0, std::max<CGFloat>(0, arrow_->frame().origin.x - 10 - 125), b.size.height));
    formRowPlaceHairline(line(), b);
}

// ---- KLEditInputCell --------------------------------------------------------------------------

std::shared_ptr<KLEditInputCell> KLEditInputCell::dequeueReusableCellWithTable(const UITableViewRef& table) {
    auto cell = std::dynamic_pointer_cast<KLEditInputCell>(table->dequeueReusableCellWithIdentifier(kIdentifier));
    if (!cell) {
        cell = alloc<KLEditInputCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kIdentifier);
    }
    return cell;
}

void KLEditInputCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setClipsToBounds(true);
    contentView()->setClipsToBounds(true);
    // Only the title is built here; the text field and the hairline are made when first asked for.
    titleLabel();
}

const std::shared_ptr<UILabel>& KLEditInputCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = alloc<UILabel>();
        titleLabel_->initWithFrame(CGRectMake(15, 5, 90, 35));
        titleLabel_->setFont(UIFont::systemFontOfSize(16));
        titleLabel_->setTextColor(KLPalette::rgb(22, 22, 22));
        titleLabel_->setTextAlignment(NSTextAlignmentLeft);
        contentView()->addSubview(titleLabel_);
    }
    return titleLabel_;
}

// Builds the field on first use, to the right of the title: the title ends at 15 + 90 = 105, so
// the field starts at 115. Its width comes from the screen and not from the cell, which may not
// have been sized yet; on a screen 375 points wide that is 260. The cell makes itself the field's
// delegate here, which is how edits and the return key reach it.
const UITextFieldRef& KLEditInputCell::inputTextView() {
    if (!inputTextView_) {
        const CGFloat x = CGRectGetMaxX(titleLabel()->frame()) + 10;
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width - x;
        inputTextView_ = alloc<UITextField>();
        inputTextView_->initWithFrame(CGRectMake(x, 5, width, 35));
        inputTextView_->setFont(UIFont::systemFontOfSize(14));
        inputTextView_->setTextColor(KLPalette::rgb(22, 22, 22));
        inputTextView_->setTextAlignment(NSTextAlignmentLeft);
        inputTextView_->setClearButtonMode(UITextFieldViewModeWhileEditing);
        inputTextView_->setPlaceholder("请输入");
        inputTextView_->setDelegate(self<KLEditInputCell>());
        contentView()->addSubview(inputTextView_);
    }
    return inputTextView_;
}

// Places the line again on each call, so a caller gets it fitted to the current bounds.
const UIViewRef& KLEditInputCell::lines() {
    if (!lines_) lines_ = formRowHairline(contentView());
    formRowPlaceHairline(lines_, contentView()->bounds());
    return lines_;
}

// The hairline follows the cell's width once the table has sized it.
void KLEditInputCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Layout only moves an existing line; setModelFM() is what creates it, through lines().
    if (lines_) formRowPlaceHairline(lines_, contentView()->bounds());
}

void KLEditInputCell::setInputType(int inputType) {
    inputType_ = inputType;
    // The keyboard is only a help to the user. The characters themselves are checked against
    // inputType_ when an edit is proposed, which also covers pasted text.
    inputTextView()->setKeyboardType(inputType == 1 ? UIKeyboardTypeASCIICapable : UIKeyboardTypeDefault);
}

void KLEditInputCell::setType(int type) {
    type_ = type;
    // The tag marks a line added earlier, so repeated calls on a reused cell do not stack up
    // lines.
    if (type != 1 || viewWithTag(kTopLineTag)) return;
    auto top = alloc<UIView>();
    top->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 0.5));
    top->setBackgroundColor(KLPalette::separator());
    top->setTag(kTopLineTag);
    addSubview(top);
}

void KLEditInputCell::setModelFM(const KLSelfInfoCellFMRef& modelFM) {
    modelFM_ = modelFM;
    auto model = modelFM ? modelFM->baseModel() : nullptr;
    if (!model) return;
    titleLabel()->setText(model->title);
    inputTextView()->setText(model->detailText);
    setInputType(model->inputType);
    if (model->maxNum > 0) {
        UITextField_Extention::setMaxLength(inputTextView(), model->maxNum);
        // The cell outlives the rows it shows, so the flag makes it register for change events
        // only once.
        if (!listening_) {
            inputTextView()->addTarget(self<NSObject>(), SEL("textFieldDidChange", &KLEditInputCell::textFieldDidChange),
                                       UIControlEventEditingChanged);
            listening_ = true;
        }
    }
    if (!model->placeHolder.empty()) inputTextView()->setPlaceholder(model->placeHolder);
    // Called for its effect: it creates the hairline or fits it to the cell again.
    lines();
}

// Walks the text in UTF-16 units, adding two for a unit strictly between the bounds below and one
// for any other. limitedNum_ becomes the count of units up to and including the one that reaches
// maxNum. With a maxNum of 4, "ab中c" weighs 1, 2, 4, so limitedNum_ is 3. The last unit may
// overshoot: with a maxNum of 3, "中中" weighs 2, 4 and both are kept. If the weight stays below
// maxNum, limitedNum_ keeps its former value.
bool KLEditInputCell::hasChinese(const std::string& text) {
    const std::u16string units = platform::utf16(text);
    const int limit = maxNum();
    bool chinese = false;
    int weight = 0;
    bool limited = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool wide = unit > 0x4E00 && unit < 0x9FFF;
        chinese = chinese || wide;
        weight += wide ? 2 : 1;
        // Only the first crossing counts. The loop still runs to the end, because the return value
        // covers the whole text.
        if (!limited && weight >= limit) {
            limitedNum_ = static_cast<int>(i) + 1;
            limited = true;
        }
    }
    return chinese;
}

std::optional<bool> KLEditInputCell::textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field,
                                                                                          NSRange, const std::string& string) {
    // A deletion arrives as an empty replacement. It is let through before the other checks, so a
    // full field can still be shortened.
    if (string.empty()) return true;
    if (inputType_ == 1 && !StringUtil::isOnlyNumberAndEnglish(string)) return false;
    if (inputType_ == 2 && !StringUtil::isOnlyChineseAndEnglish(string)) return false;
    // Reset before the scan, since hasChinese() leaves limitedNum_ alone for a text under the
    // limit, and a cut position from an earlier text would otherwise remain.
    limitedNum_ = maxNum();
    const std::string before = field->text();
    hasChinese(before);
    // Measures the text before the edit, not after it. With a maxNum of 4, "ab中" has length 3 and
    // limitedNum_ 3, so one more character is accepted here and textFieldDidChange() cuts it off
    // again.
    return limitedNum_ == 0 || static_cast<NSUInteger>(limitedNum_) >= NSString::length(before);
}

// Runs after the field has changed. The cut comes first, on the text as typed, then the case: with
// a maxNum of 4 and case type 1, "ab中c" becomes "ab中" and then "AB中".
void KLEditInputCell::textFieldDidChange() {
    auto model = modelFM_ ? modelFM_->baseModel() : nullptr;
    if (!model) return;
    const auto& field = inputTextView();
    std::string text = field->text();
    hasChinese(text);
    if (limitedNum_ != 0 && NSString::length(text) > static_cast<NSUInteger>(limitedNum_)) {
        text = NSString::substringToIndex(text, static_cast<NSUInteger>(limitedNum_));
    }
    if (model->caseStringType == 1) text = NSString::uppercaseString(text);
    if (model->caseStringType == 2) text = NSString::lowercaseString(text);
    // The field is written only when the cut or the case altered the text, so ordinary typing is
    // left undisturbed.
    if (text != field->text()) field->setText(text);
    model->detailText = field->text();
    // The delegate is told last, so it finds the new text already in the row's detailText.
    if (auto d = delegage()) d->editInputCellDidFinishEditing(self<KLEditInputCell>());
}

std::optional<bool> KLEditInputCell::textFieldShouldReturn(const UITextFieldRef& field) {
    // The text is stored before editing ends, so whatever runs as the keyboard closes finds the
    // row up to date.
    if (auto model = modelFM_ ? modelFM_->baseModel() : nullptr) model->detailText = field->text();
    field->endEditing(true);
    return true;
}
