#pragma once
// The impression tag chooser (storyboard "KLImpressionTag", scene
// "KLImpressionTagsViewController"), embedded by the rating screen: it loads the rated user's
// tags ("/User/getUserTags", most approved first) and lets the rater approve some or add new
// ones, at most three in all. The chosen texts are the keys of tagsDic, which the rating screen
// sends with the rating; the chooser sends nothing but the load.
//
// A tap approves a loaded tag (count + 1) or withdraws the approval (back to the server's
// count); added tags carry a delete badge that removes them. A new tag's text is trimmed and
// loses every ";" (the rating joins the texts with it) and line break, then must be non-empty
// (else the bar closes with a toast), at most 10 UTF-16 units and not shown already. A failed
// load shows the reply's message (or the error) and leaves the cloud empty, without the add
// button; a tag element without a "name" text is skipped.

#include <map>
#include <memory>
#include <string>

#include "ratings/tags/KLImpressionAllTagsView.h"
#include "ui/overlays/KLInputViewController.h"
#include "ui/screens/KLBaseController.h"

class UILabel;

// Every operation is optional.
class KLImpressionTagsViewControllerDelegate {
public:
    virtual ~KLImpressionTagsViewControllerDelegate() = default;
    virtual void clickTag(const KLImpressionTagModelRef&) {}
    virtual void clickDeleteTag(const KLImpressionTagModelRef&) {}
    virtual void clickAddTag() {}
    virtual void reloadTagsDataFinish() {}
};

class KLImpressionTagsViewController : public KLBaseController,
                                       public KLImpressionAllTagsViewDelegate,
                                       public InputViewDelegate {
public:
    static constexpr const char* kStoryboardName = "KLImpressionTag";
    static constexpr const char* kSceneIdentifier = "KLImpressionTagsViewController";
    static constexpr std::size_t kMaxChosen = 3;
    static constexpr std::int64_t kMaxTagLength = 10;
    static constexpr CGFloat kMinimumHeight = 267;
    static constexpr CGFloat kHeaderHeight = 45;

    static void registerStoryboard();

    const std::string& query_cid() const { return query_cid_; }
    void setQuery_cid(const std::string& cid) { query_cid_ = cid; }
    std::shared_ptr<UIViewController> targetVC() const { return targetVC_.lock(); }
    void setTargetVC(const std::shared_ptr<UIViewController>& target) { targetVC_ = target; }
    std::shared_ptr<KLImpressionTagsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLImpressionTagsViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // Chosen texts (approved or added), at most three.
    const std::map<std::string, std::string>& tagsDic() const { return tagsDic_; }
    // Every text shown, loaded or added.
    const std::map<std::string, std::string>& allTagsDic() const { return allTagsDic_; }
    // Made on first use of the add button; nullptr before.
    const std::shared_ptr<KLInputViewController>& addTagInputController() const { return addTagInputController_; }
    const KLImpressionTagModelList& tagModels() const { return tagModels_; }

    const std::shared_ptr<UIView>& topVIew() const { return topVIew_; }
    const std::shared_ptr<UILabel>& tagTitleLabel() const { return tagTitleLabel_; }
    std::shared_ptr<KLImpressionAllTagsView> tagsView() const { return tagsView_.lock(); }

    // The cloud's content height plus the header's, at least 267; kept as the tags view height.
    CGFloat getTagsViewHeight();
    CGFloat tagsViewHeight() const { return tagsViewHeight_; }

    void viewDidLoad() override;
    // The header across the top, the cloud under it down to the bottom.
    void viewDidLayoutSubviews() override;

    // KLImpressionAllTagsViewDelegate
    void clickTag(const KLImpressionTagModelRef& model) override;
    void clickDeleteTag(const KLImpressionTagModelRef& model) override;
    void clickAddTag() override;
    // InputViewDelegate
    void InputViewFinished(const std::shared_ptr<KLInputViewController>& inputView, const std::string& text) override;

private:
    void loadTags();
    void showTags();
    void showLimitToast() const;
    void addTag(const std::string& text);

    std::string query_cid_;
    std::weak_ptr<UIViewController> targetVC_;
    std::weak_ptr<KLImpressionTagsViewControllerDelegate> delegate_;
    std::map<std::string, std::string> tagsDic_;
    std::map<std::string, std::string> allTagsDic_;
    std::shared_ptr<KLInputViewController> addTagInputController_;
    KLImpressionTagModelList tagModels_;
    CGFloat tagsViewHeight_ = 0;
    std::shared_ptr<UIView> topVIew_;
    std::shared_ptr<UILabel> tagTitleLabel_;
    std::weak_ptr<KLImpressionAllTagsView> tagsView_;
};

// A new tag's text as the chooser checks it: trimmed of white space and line breaks at both
// ends, then without any line break or ";" inside.
std::string cleanedImpressionTagText(const std::string& text);
