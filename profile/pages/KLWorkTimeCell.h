#pragma once
// A commute time row of the address screen (reuse identifier "time"): the title at the left, the
// "HH:mm" time at the right. The to-work row ("上班时间") carries a hairline across its top, added
// once and kept when the cell is reused; every row places its bottom hairline when it draws.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"

class UILabel;

class KLWorkTimeCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "time";
    // The tag of the top hairline (shared with the address rows).
    static constexpr long kTopLineTag = 76801;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    void onWorkTimeWithleftLableAndTime(const std::string& title, const std::string& time);
    // Kind 1 adds the top hairline once; other kinds do nothing.
    void setType(int type);

    std::shared_ptr<UILabel> leftLable() const { return leftLable_.lock(); }
    std::shared_ptr<UILabel> rightLable() const { return rightLable_.lock(); }
    const UIViewRef& lines() const { return lines_; }

    void drawRect(const CGRect& rect) override;
    void layoutSubviews() override;

    // The grey 236 hairline of the time and address rows: at the top of `cell` once, tagged.
    static void addTopLineOnce(const UIViewRef& cell);

private:
    std::weak_ptr<UILabel> leftLable_;
    std::weak_ptr<UILabel> rightLable_;
    UIViewRef lines_;
};
