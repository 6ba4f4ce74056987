#pragma once
// "我的主页": the logged-in user's own page: the header, five detail rows, the signature and the
// style, and the user's impression tags (reloaded on every appearance, the newest load's shown,
// most approved first), folding past four rows; the tag row's edit button opens "我的标签" with a
// copy of the tags, "编辑" presents the own profile editor and clears the profile dots. Created
// without a storyboard.

#include <memory>
#include <string>
#include <vector>

#include "core/api/NewestReply.h"
#include "profile/pages/KLUserProfileHeaderV2Cell.h"
#include "ratings/tags/KLMyTagsCell.h"
#include "ui/screens/KLBaseTableController.h"

class UIButton;
class KLUserInfoDetailCell;

class KLPersonalHomePageController : public KLBaseTableController,
                                     public KLMyTagsCellDelegate,
                                     public KLUserProfileHeaderV2CellDelegate {
public:
    static constexpr CGFloat kHeaderRowHeight = 270;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void edit();
    void goBack() override;
    void checkHowToPlayShakeShake(std::shared_ptr<NSObject> sender);
    void loadTags();

    // KLMyTagsCellDelegate
    void editeTags() override;
    void foldingTags(CGFloat height) override;
    void unfoldingTags(CGFloat height) override;

    const std::shared_ptr<UIButton>& editeButton() const { return editeButton_; }
    const KLImpressionTagModelList& tagModels() const { return tagModels_; }
    double tagsCellHeight() const { return tagsCellHeight_; }
    bool tagsCellOpen() const { return tagsCellOpen_; }
    const KLUserProfileHeaderV2Cell::Industries& industryCache() const { return industryCache_; }

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewWillDisplayCellForRowAtIndexPath(const UITableViewRef& tableView, const UITableViewCellRef& cell,
                                                   const NSIndexPath& indexPath) override;

private:
    void loadIndustries();
    void fold(CGFloat height, bool open);
    void configTagsCell(const std::shared_ptr<KLMyTagsCell>& cell);

    std::shared_ptr<UIButton> editeButton_;
    KLImpressionTagModelList tagModels_;
    NewestReply tagReplies_;
    double tagsCellHeight_ = -1;
    bool tagsCellOpen_ = false;
    KLUserProfileHeaderV2Cell::Industries industryCache_;
    std::shared_ptr<KLUserInfoDetailCell> measuringCell_;
    std::shared_ptr<KLMyTagsCell> measuringTagsCell_;
};
