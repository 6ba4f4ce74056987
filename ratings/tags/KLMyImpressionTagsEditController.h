#pragma once
// "我的标签" (scene "ImpressionTagsEdit" of "AllJudge"): the owner deletes tags given to him. The
// opener hands over a copy of its tag list; while the screen shows, every tag is in deleting
// mode (without counts). A delete badge asks "该标签已被认可N次\n确认删除吗?"; "确定" sends
// "/User/deleteUserTag" and the chip goes only when the server answers code 0. A reply's
// non-empty message is toasted (after success too); without a reply, the error's description.

#include <memory>

#include "ratings/tags/KLImpressionAllTagsView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLMyImpressionTagsEditController : public KLBaseController,
                                         public KLImpressionAllTagsViewDelegate,
                                         public KLAlertDelegate {
public:
    static constexpr const char* kStoryboardName = "AllJudge";
    static constexpr const char* kSceneIdentifier = "ImpressionTagsEdit";

    std::shared_ptr<KLImpressionAllTagsView> tagsView() const { return tagsView_.lock(); }
    const KLImpressionTagModelList& tagModels() const { return tagModels_; }
    void setTagModels(const KLImpressionTagModelList& models) { tagModels_ = models; }
    const KLImpressionTagModelRef& tagModelToBeDelete() const { return tagModelToBeDelete_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void back();

    void clickDeleteTag(const KLImpressionTagModelRef& model) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

private:
    void setModes(long mode);

    std::weak_ptr<KLImpressionAllTagsView> tagsView_;
    KLImpressionTagModelList tagModels_;
    KLImpressionTagModelRef tagModelToBeDelete_;
};
