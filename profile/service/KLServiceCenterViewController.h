#pragma once
// The answer screen of the customer-service centre ("KLServiceCenterViewController" of the
// "KLServer" storyboard): the question and its answer, then the line "以上内容没有帮助到您？
// 联系在线客服" whose words "在线客服" open the operator's online service in the system browser.
//
// The feedback form (15 to 500 UTF-16 units, "提交" enabled exactly inside that range) starts
// hidden; a tap on the line's own text reveals it and gives the text the focus. Checks at
// "提交": too short, too long, emoji, each with its toast; an accepted feedback replaces this
// screen by the history "我的问题". An unsent text becomes the draft
// "serviceCenterFeedbackDraft" on every pop (an empty one removes it); leaving with a text asks
// first. The app may also be ended while it is in the background or while the feedback is on
// its way: the text is kept then too ("serviceCenterFeedbackKept", taken as the draft by the
// next chooser), until the screen pops or the feedback is accepted. While the screen shows, the
// form is kept above the keyboard.

#include <memory>
#include <string>

#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/UITextView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/ZBNavigationController.h"

class KLFeedBackQAEntity;
class KLTextInputView;
class NSNotification;
class UIButton;
class UILabel;

class KLServiceCenterViewController : public KLBaseController,
                                      public UITextViewDelegate,
                                      public KLAlertDelegate,
                                      public ZBNavigationPopListener {
public:
    static constexpr const char* kStoryboardName = "KLServer";
    static constexpr const char* kSceneIdentifier = "KLServiceCenterViewController";
    static constexpr const char* kFeedbackPath = "V3/Common/feedBack";
    static constexpr std::size_t kMinLength = 15;
    static constexpr std::size_t kMaxLength = 500;

    ~KLServiceCenterViewController() override;

    const std::shared_ptr<KLFeedBackQAEntity>& feedBackEntity() const { return feedBackEntity_; }
    void setFeedBackEntity(const std::shared_ptr<KLFeedBackQAEntity>& entity) { feedBackEntity_ = entity; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Actions.
    void onlineService();
    void showFeedbackForm();
    void submit();
    void backButtonClick(const id& sender);
    void View_TouchDown(const id& sender);
    void keyboardWillChangeFrame(std::shared_ptr<NSNotification> notification);
    void willPopViewControllerAnimated() override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void textViewDidChange(const UITextViewRef& textView) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;

    // The scene's parts.
    const std::shared_ptr<UIScrollView>& mainBackView() const { return mainBackView_; }
    const UIViewRef& control() const { return control_; }
    const UIViewRef& answerShowBackView() const { return answerShowBackView_; }
    const std::shared_ptr<UILabel>& feedTitleLabel() const { return feedTitleLabel_; }
    const std::shared_ptr<UILabel>& feedAnswerLabel() const { return feedAnswerLabel_; }
    const UIViewRef& inputBackView() const { return inputBackView_; }
    const std::shared_ptr<KLTextInputView>& textView() const { return textView_; }
    const UIViewRef& backgroundView() const { return backgroundView_; }
    std::shared_ptr<UILabel> numTextView() const;
    const std::shared_ptr<UILabel>& backLabel() const { return backLabel_; }
    const std::shared_ptr<UIButton>& footButton() const { return footButton_; }
    const std::shared_ptr<UIButton>& onlineButton() const { return onlineButton_; }
    CGFloat ScrollerHeight() const { return scrollerHeight_; }

    // The text of the form.
    std::string feedbackText() const;

private:
    void loadNavigationView();
    void loadMainView();
    void loadFootView();
    void updateScrollerHeight();
    void loadFeedBackRequest(const std::string& text);
    void saveDraft();
    // The text as the kept draft of a run the app's end may cut off (none when empty).
    void keepUnsentText();
    std::shared_ptr<NSObject> leavingForeground_;
    void endEditing();

    std::shared_ptr<KLFeedBackQAEntity> feedBackEntity_;
    std::shared_ptr<UIScrollView> mainBackView_;
    UIViewRef control_;
    UIViewRef answerShowBackView_;
    std::shared_ptr<UILabel> feedTitleLabel_;
    std::shared_ptr<UILabel> feedAnswerLabel_;
    UIViewRef inputBackView_;
    std::shared_ptr<KLTextInputView> textView_;
    UIViewRef backgroundView_;
    std::shared_ptr<UILabel> backLabel_;
    std::shared_ptr<UIButton> footButton_;
    std::shared_ptr<UIButton> onlineButton_;
    CGFloat scrollerHeight_ = 0;
    bool observingKeyboard_ = false;
};
