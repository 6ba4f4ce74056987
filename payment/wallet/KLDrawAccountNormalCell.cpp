/*
 * Builds the two rows of the withdrawal forms in code and registers them as nibs, so that a table
 * can load them by name. Two small helpers make the title and the text field, which gives both
 * rows the same font, colour and title column. The registration runs during static initialization
 * and has to be done before a form loads a row. The configuring methods then fill the subviews
 * that the registered builders created, so they need a cell that came from there.
 */
#include "payment/wallet/KLDrawAccountNormalCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLDrawAccountNormalCell) {}
KELO_CLASS(KLDrawAccountTableViewCell) {}

namespace {

// The frames are laid out for this width. The autoresizing masks let fields and arrow follow when
// a cell becomes wider.
constexpr CGFloat kDrawCellWidth = 375;
constexpr CGFloat kDrawTitleWidth = 110;

std::shared_ptr<UILabel> drawCellTitle() {
    auto label = alloc<UILabel>();
    label->initFromNib(CGRectMake(15, 0, kDrawTitleWidth, KLDrawAccountNormalCell::kRowHeight));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(KLPalette::textMain());
    return label;
}

std::shared_ptr<UITextField> drawCellField(const CGRect& frame) {
    auto field = alloc<UITextField>();
    field->initFromNib(frame);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setTextColor(KLPalette::textMain());
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return field;
}

// The constant exists to run the lambda at start-up. Nothing reads its value, hence maybe_unused.
[[maybe_unused]] const bool kDrawCellNibsRegistered = [] {
    platform::registerNib(KLDrawAccountNormalCell::kIdentifier, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLDrawAccountNormalCell>();
        cell->initFromNib(CGRectMake(0, 0, kDrawCellWidth, KLDrawAccountNormalCell::kRowHeight));
        cell->leftTitle = drawCellTitle();
        cell->contentView()->addSubview(cell->leftTitle);
        // 15 + 110 + 5 = 130, so the field is 375 - 130 - 15 = 230 wide and keeps 15 points free
        // on the right.
        const CGFloat x = 15 + kDrawTitleWidth + 5;
        cell->rightField = drawCellField(CGRectMake(x, 0, kDrawCellWidth - x - 15, KLDrawAccountNormalCell::kRowHeight));
        cell->contentView()->addSubview(cell->rightField);
        return std::vector<id>{cell};
    });
    // Registered under kNibName, which differs from this row's kIdentifier, so the reuse
    // identifier does not lead to this builder.
    platform::registerNib(KLDrawAccountTableViewCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLDrawAccountTableViewCell>();
        cell->initFromNib(CGRectMake(0, 0, kDrawCellWidth, KLDrawAccountNormalCell::kRowHeight));
        cell->leftLabel = drawCellTitle();
        cell->contentView()->addSubview(cell->leftLabel);
        const CGFloat x = 15 + kDrawTitleWidth + 5;
        cell->iconImageView = alloc<UIImageView>();
        cell->iconImageView->initFromNib(CGRectMake(x, 15, 20, 20));
        cell->contentView()->addSubview(cell->iconImageView);
        // The field runs from 155 to 340, after the icon at 130 to 150 and short of the arrow at
        // 352.
        cell->rightContentTF = drawCellField(CGRectMake(x + 25, 0, kDrawCellWidth - x - 25 - 35, KLDrawAccountNormalCell::kRowHeight));
        cell->contentView()->addSubview(cell->rightContentTF);
        cell->arrowImageView = alloc<UIImageView>();
        cell->arrowImageView->initFromNib(CGRectMake(kDrawCellWidth - 15 - 8, 19, 8, 12));
        cell->arrowImageView->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
        // Keeps the arrow at the right edge while the field takes up the added width.
        cell->arrowImageView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        cell->contentView()->addSubview(cell->arrowImageView);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLDrawAccountNormalCell::configCellWithLeftTitle(const std::string& title, const std::string& placeholder,
                                                      const std::string& content) {
    leftTitle->setText(title);
    rightField->setPlaceholder(placeholder);
    rightField->setText(content);
}

void KLDrawAccountTableViewCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    // The field is checked here because a cell can wake without one. The methods below use their
    // subviews unchecked.
    if (rightContentTF) rightContentTF->setClearButtonMode(UITextFieldViewModeWhileEditing);
}

void KLDrawAccountTableViewCell::hideArrowImageView(bool hide) { arrowImageView->setHidden(hide); }

// Stops touches only. Code can still set the text, which suits a row whose value is chosen
// elsewhere.
void KLDrawAccountTableViewCell::enableRightContentTF(bool enable) { rightContentTF->setUserInteractionEnabled(enable); }

void KLDrawAccountTableViewCell::configCellWithLeftTitle(const std::string& title, const std::string& placeholder,
                                                         const std::string& content) {
    leftLabel->setText(title);
    rightContentTF->setText(content);
    rightContentTF->setPlaceholder(placeholder);
}
