#pragma once
// "发布结伴": the form of a companion post (route "postpublish"): a topic, the place to go
// ("还没想好" allowed), a text of up to 500 characters, one to six photos and, optionally, the
// user's own position (preset to the current location, "不显示位置" to hide it). "提交" is enabled
// exactly while the model's check passes; it hands the model to KLPostUtil and closes the form
// at once (the outcome arrives as the publishing notifications). A post KLPostUtil could not
// keep (its database refused the write) leaves the form open with everything typed and chosen,
// and "提交" back. The rule button opens the companion rules page of the operator's web host.

#include <cstdint>
#include <memory>
#include <string>

#include "map/KLDetailAdressController.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "social/publish/KLTopicChooseController.h"
#include "ui/media/KLImagePickController.h"
#include "ui/screens/KLBaseController.h"
#include "ui/text/KLMultiTextField.h"

class CategoryEntity;
class KLCommonSelectView;
class KLPostPublishModel;
class UIButton;
class UIScrollView;

class KLPostPublishController : public KLBaseController,
                                public KLImagePickDelegate,
                                public KLDetailAdressControllerDelegate,
                                public KLMultiTextFieldDelegate,
                                public KLTopicChooseControllerDelegate,
                                public UIScrollViewDelegate {
public:
    static constexpr const char* kUndecidedDestination = "还没想好";
    static constexpr const char* kHiddenPosition = "不显示位置";
    static constexpr const char* kRulePath = "/h5/zhuanche/activity/jieban/jieban_rule.html";

    void init() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<KLPostPublishModel>& model() const { return model_; }
    // The topic from outside (a topic's list) and whether the row still opens the chooser.
    void setCategoryChangable(const std::shared_ptr<CategoryEntity>& category, bool changable);
    void setCategoryChangable(std::int64_t topicId, const std::string& title, bool changable);
    // The topic chooser's choice: taken, and the chooser closed.
    void topicChoosen(const std::shared_ptr<CategoryEntity>& category) override;
    // The topic chooser, preset with the form's topic (only while the topic may change).
    void openTopicChooser();

    void detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page,
                                         const KLLocationRef& address) override;
    void multiTextFieldDidChanged(const std::shared_ptr<KLMultiTextField>& field) override;
    void imagesChanged() override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    void reloadWithModel();
    void submit();
    void openRules();
    std::string submitText() const;
    void setSubmitText(const std::string& text);
    // The address page of a row ("还没想好" for the destination, "不显示位置" for the own position).
    void openAddressPage(const std::string& specialChoice);

    // The form's parts.
    const std::shared_ptr<KLCommonSelectView>& topicRow() const { return topicRow_; }
    const std::shared_ptr<KLCommonSelectView>& destinationRow() const { return destinationRow_; }
    const std::shared_ptr<KLCommonSelectView>& positionRow() const { return positionRow_; }
    const std::shared_ptr<KLMultiTextField>& textField() const { return textField_; }
    const std::shared_ptr<KLImagePickController>& photoGrid() const { return photoGrid_; }
    const std::shared_ptr<UIButton>& ruleButton() const { return ruleButton_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

private:
    void layoutForm();

    std::shared_ptr<KLPostPublishModel> model_;
    std::shared_ptr<UIScrollView> scrollView_;
    UIViewRef formView_;
    std::shared_ptr<KLCommonSelectView> topicRow_;
    std::shared_ptr<KLCommonSelectView> destinationRow_;
    std::shared_ptr<KLMultiTextField> textField_;
    std::shared_ptr<KLImagePickController> photoGrid_;
    UIViewRef separator_;
    std::shared_ptr<KLCommonSelectView> positionRow_;
    std::shared_ptr<UIButton> ruleButton_;
    bool topicChangable_ = true;
};
