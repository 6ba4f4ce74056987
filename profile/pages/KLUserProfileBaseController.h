#pragma once
// The base of profile pages with a cover picture above a table: pulled down, the cover grows
// from the top (210 pt at rest) and widens alike, centred; scrolled up, it slides away with the
// content. The screen's own bar fades in over the first 110 pt (alpha = offset / 110) while a
// white back arrow floating over the cover fades out twice as fast. The status bar is light
// only while the screen shows and is scrolled no more than 22 pt; leaving or releasing the
// screen restores the default. The industry list is loaded once (cached a day) for subclasses,
// which override loadIndustryRequestSuccess.

#include <memory>
#include <vector>

#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class IndustryEntity;
class UIButton;
class UIImageView;

class KLUserProfileBaseController : public KLBaseController, public UITableViewDelegate {
public:
    static constexpr CGFloat kCoverHeight = 210;
    static constexpr CGFloat kBarFadeDistance = 110;
    static constexpr CGFloat kBarTop = 65;

    ~KLUserProfileBaseController() override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;

    void loadIndustryRequest();
    virtual void loadIndustryRequestSuccess() {}
    CGFloat setNavigationBarAlphaAnimated(bool animated);
    void back();

    const std::vector<std::shared_ptr<IndustryEntity>>& industryCache() const { return industryCache_; }
    bool needScroll() const { return needScroll_; }
    std::shared_ptr<UIImageView> coverImageView() const { return coverImageView_.lock(); }
    std::shared_ptr<UITableView> tableView() const { return tableView_.lock(); }
    const std::shared_ptr<UIButton>& customBackButton() const { return customBackButton_; }
    const NSLayoutConstraintRef& coverImageTopSpaceConstraint() const { return top_; }
    const NSLayoutConstraintRef& coverImageLeadingSpaceConstraint() const { return leading_; }
    const NSLayoutConstraintRef& coverImageTrailingSpaceConstraint() const { return trailing_; }
    const NSLayoutConstraintRef& coverImageHeightConstraint() const { return height_; }

private:
    void buildCoverAndTable();

    std::weak_ptr<UIImageView> coverImageView_;
    std::weak_ptr<UITableView> tableView_;
    NSLayoutConstraintRef top_, leading_, trailing_, height_;
    bool needScroll_ = false;
    std::vector<std::shared_ptr<IndustryEntity>> industryCache_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> customBackButton_;
};
