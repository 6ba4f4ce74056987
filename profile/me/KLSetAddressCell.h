#pragma once
// An address row of the home and work screen (reuse identifier "address"): the title at the
// left, the place name and under it the full address. An empty place shows "请输入" without the
// full address and gets the hairline across its top; every row places its bottom hairline when
// it draws.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"

class UILabel;

class KLSetAddressCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "address";

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    void setaddressWithLongAndShortAndTitle(const std::string& longAddress, const std::string& shortAddress,
                                            const std::string& title);
    // Kind 1 adds the top hairline once; other kinds do nothing.
    void setType(int type);

    std::shared_ptr<UILabel> title() const { return title_.lock(); }
    std::shared_ptr<UILabel> longAddress() const { return longAddress_.lock(); }
    std::shared_ptr<UILabel> shortAddress() const { return shortAddress_.lock(); }
    const UIViewRef& lines() const { return lines_; }

    void drawRect(const CGRect& rect) override;
    void layoutSubviews() override;

private:
    std::weak_ptr<UILabel> title_;
    std::weak_ptr<UILabel> longAddress_;
    std::weak_ptr<UILabel> shortAddress_;
    UIViewRef lines_;
};
