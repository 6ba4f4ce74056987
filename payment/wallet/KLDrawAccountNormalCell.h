#pragma once
// The withdrawal forms' plain row (nib and reuse identifier "KLDrawAccountNormalCell"): a title
// on the left and a text field filling the rest, 50 points high on white.

#include <memory>
#include <string>

#include "ui/KLTableViewCell.h"

class UIImageView;
class UILabel;
class UITextField;

class KLDrawAccountNormalCell : public KLTableViewCell {
public:
    static constexpr const char* kIdentifier = "KLDrawAccountNormalCell";
    static constexpr CGFloat kRowHeight = 50;

    std::shared_ptr<UILabel> leftTitle;
    std::shared_ptr<UITextField> rightField;

    // The label's text, then the field's placeholder, then the field's text.
    void configCellWithLeftTitle(const std::string& title, const std::string& placeholder, const std::string& content);
};

// The withdrawal forms' choice row (nib "KLDrawAccountCell", reuse identifier
// "KLDrawAccountTableViewCell"): a title, an optional icon, a text field and an arrow. No
// selection look; the field shows its clear button while editing.
class KLDrawAccountTableViewCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLDrawAccountCell";
    static constexpr const char* kIdentifier = "KLDrawAccountTableViewCell";

    std::shared_ptr<UILabel> leftLabel;
    std::shared_ptr<UIImageView> iconImageView;
    std::shared_ptr<UITextField> rightContentTF;
    std::shared_ptr<UIImageView> arrowImageView;
    bool willDrawBottomLine = false;

    void awakeFromNib() override;
    void hideArrowImageView(bool hide);
    void enableRightContentTF(bool enable);
    // The label, then the field's text, then its placeholder.
    void configCellWithLeftTitle(const std::string& title, const std::string& placeholder, const std::string& content);
};
