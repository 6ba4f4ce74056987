#pragma once
// "我的范儿": the style chooser of the profile editor. It asks "V3/User/getStylishList" for the
// options, shows one grid per dimension (types 1 to 3, other types never shown) with the
// stored tags preselected, and on "保存" hands the chosen tags back as the compact stored text
// (dimension 1, then 2, then 3) and closes. Nothing reaches the server here: the editor sends
// it with the rest of the profile. "保存" is enabled only while some tag is chosen.

#include <memory>
#include <string>
#include <vector>

#include "profile/editor/KLStyleTagsView.h"
#include "ui/screens/KLBaseController.h"

class UILabel;
class UIScrollView;
class KLBarButtonItem;

class KLMyStyleViewControllerDelegate {
public:
    virtual ~KLMyStyleViewControllerDelegate() = default;
    virtual void comitBtnClickStylishes(const std::string&) {}
};

class KLMyStyleViewController : public KLBaseController, public KLStyleTagsViewDelegate {
public:
    using Tags = KLStyleTagsView::Tags;

    const std::string& stylishesStr() const { return stylishesStr_; }
    void setStylishesStr(const std::string& text) { stylishesStr_ = text; }
    std::shared_ptr<KLMyStyleViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLMyStyleViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UIScrollView> contentSrollView() const { return contentSrollView_.lock(); }
    std::shared_ptr<KLStyleTagsView> styleTagsView1() const { return grids_[0].lock(); }
    std::shared_ptr<KLStyleTagsView> styleTagsView2() const { return grids_[1].lock(); }
    std::shared_ptr<KLStyleTagsView> styleTagsView3() const { return grids_[2].lock(); }
    std::shared_ptr<UILabel> tipsLab() const { return tipsLab_.lock(); }
    const Tags& originalTags() const { return originalTags_; }
    const Tags& recentTags() const { return recentTags_; }
    const std::shared_ptr<KLBarButtonItem>& saveItem() const { return saveItem_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void getSytleTags();
    void saveMyStylies();
    void cancel();
    bool isTagChanged();
    void noTagsSelectedInView(const std::shared_ptr<KLStyleTagsView>& view) override;

private:
    void showOptions(const Tags& options);
    void updateContentHeight();
    Tags selectingTags() const;

    std::string stylishesStr_;
    std::weak_ptr<KLMyStyleViewControllerDelegate> delegate_;
    std::weak_ptr<UIScrollView> contentSrollView_;
    std::weak_ptr<KLStyleTagsView> grids_[3];
    std::weak_ptr<UILabel> tipsLab_;
    Tags originalTags_;
    Tags recentTags_;
    std::shared_ptr<KLBarButtonItem> saveItem_;
};
