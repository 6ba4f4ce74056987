#pragma once
// "选择行业": the profile's occupation pair. A text field for the profession (at most 7
// characters) above the server's industry list (cached a day), one row ticked for the chosen
// industry. Choosing "学生" fills the field with "学生" and focuses it; any other industry empties
// it. "保存" is enabled while an industry is chosen and the field has text; it refuses an empty
// or too long text and a missing industry with a toast, closes without a word for an unchanged
// pair, else hands the pair to the delegate and closes. "取消" closes without a result.
// Created with initWithlistName and presented inside a navigation controller. Built beside
// its rows, in KLListShowCell.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class IndustryEntity;
class KLBarButtonItem;
class UIImageView;
class UITextField;

// The name as the chooser's callers know it.
class KLListShowViewControllerDelegaet {
public:
    virtual ~KLListShowViewControllerDelegaet() = default;
    virtual void comitBtnClickreturnIndustryIdAndProfession(std::int64_t industryId, const std::string& profession) = 0;
};

class KLListShowViewController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 45;
    static constexpr std::size_t kMaxProfessionLength = 7;
    static constexpr const char* kPlaceholder = "请输入具体职业，例如研发工程师";

    void initWithlistName(int showtype);
    ~KLListShowViewController() override;

    std::int64_t industryId() const { return industryId_; }
    void setIndustryId(std::int64_t id) { industryId_ = id; }
    const std::string& profession() const { return profession_; }
    void setProfession(const std::string& profession) { profession_ = profession; }
    std::shared_ptr<KLListShowViewControllerDelegaet> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLListShowViewControllerDelegaet>& delegate) { delegate_ = delegate; }

    const std::vector<std::shared_ptr<IndustryEntity>>& dataArray() const { return dataArray_; }
    const std::shared_ptr<IndustryEntity>& industry() const { return industry_; }
    const std::shared_ptr<UITextField>& textField() const { return textField_; }
    const std::shared_ptr<UITableView>& mainTableView() const { return mainTableView_; }
    const std::shared_ptr<KLBarButtonItem>& saveItem() const { return saveItem_; }

    void viewDidLoad() override;
    void comit();
    void back();
    // The save rule: enabled while an industry is chosen and the field has text.
    void updateSaveItem();

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

private:
    void loadNavigation();
    void loadMainView();
    void loadIndustryListRequest();
    void textChanged(std::shared_ptr<NSObject>);

    int showtype_ = 0;
    std::vector<std::shared_ptr<IndustryEntity>> dataArray_;
    std::shared_ptr<UITableView> mainTableView_;
    std::weak_ptr<UIImageView> lastChooseImage_;
    UIViewRef inputview_;
    std::shared_ptr<IndustryEntity> industry_;
    std::int64_t industryId_ = 0;
    std::string profession_;
    std::weak_ptr<KLListShowViewControllerDelegaet> delegate_;
    std::shared_ptr<UITextField> textField_;
    std::shared_ptr<KLBarButtonItem> saveItem_;
};
