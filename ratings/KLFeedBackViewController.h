#pragma once
// "匿名投诉": either party of a ride complains once about the other. The reasons of the
// complainer's role (2 driver, anything else passenger) come from the service, cached an hour
// per role; each has a tick box, and an own-text row opens a text area of up to 500 UTF-16
// units. The text sent is each ticked reason followed by ";" in list order, then the ticked own
// text followed by ";". "提交" is enabled by a ticked reason or a ticked own text longer than
// 6 units; a ticked own text of 6 or fewer is refused at the tap ("请至少输入7个字") even with
// reasons ticked. After the confirmation ("确认投诉对方？") and an accepted reply the screen
// shows the received view with the text in double quotes and offers no submit again; a ride
// that already carries a complaint opens straight on its filed text. The operator's online
// service ("在线客服", "/app/go/cs/" on the operator's site) opens in the system browser.
//
// A ticked own text is kept ("Complaint_<ride>_Input_Draft" in the user's file cache) while
// the app leaves the foreground and while the complaint is on its way, since the app may be
// ended then; the form of the same ride opens with it ticked again. An accepted complaint
// drops it, and so does leaving the form by its back arrow, which discards the form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/text/UITextView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class InputView;
class KLTypedTextKeeper;
class KLFeedBackEntity;
class KLFeedBackHeaderView;
class KLFeedBackSuccessView;
class UIButton;
class UIScrollView;
class UITapGestureRecognizer;

class KLFeedBackViewController : public KLBaseController, public KLAlertDelegate, public UITextViewDelegate {
public:
    static constexpr long kTickTagBase = 567;
    static constexpr long kRowTagBase = 123;
    static constexpr std::size_t kOwnTextMaxLength = 500;
    static constexpr std::int32_t kReasonCacheSeconds = 3600;
    static constexpr const char* kReceivedTitle = "收到您的投诉了，小可洛会尽快处理哒，sorry sorry。";

    void initWithUserRole(long role);
    long userRole() const { return role_; }
    void setUserRole(long role) { role_ = role == 2 ? 2 : 1; }
    std::int64_t ride_id() const { return rideId_; }
    void setRide_id(std::int64_t rideId) { rideId_ = rideId; }
    bool isFeedBack() const { return isFeedBack_; }
    void setIsFeedBack(bool filed) { isFeedBack_ = filed; }

    // The operator's customer-service page.
    static std::string onlineServiceAddress();

    void viewDidLoad() override;
    void goBack() override;
    static std::string draftKey(std::int64_t rideId);

    // Actions.
    void submit();
    void rowClicked(const id& sender);
    void showInputView();
    void onlineService();
    void endFormEditing();
    // The complaint text of the current ticks; empty when nothing is ticked.
    std::string feedWordGet() const;
    void checkSubmitBtn();

    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void textViewDidBeginEditing(const UITextViewRef& textView) override;
    void textViewDidEndEditing(const UITextViewRef& textView) override;
    void textViewDidChange(const UITextViewRef& textView) override;
    std::optional<bool> textViewShouldChangeTextInRangeReplacementText(const UITextViewRef& textView, NSRange range,
                                                                       const std::string& text) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;

    // The screen's parts, once made.
    const std::vector<std::shared_ptr<KLFeedBackEntity>>& reasons() const { return reasons_; }
    const std::shared_ptr<UIScrollView>& formView() const { return scrollView_; }
    const UIViewRef& reasonsPanel() const { return panel_; }
    const std::shared_ptr<InputView>& ownTextRow() const { return ownText_; }
    const std::shared_ptr<UIButton>& onlineServiceButton() const { return serviceButton_; }
    const std::shared_ptr<KLFeedBackSuccessView>& successView() const { return successView_; }
    const std::shared_ptr<UIScrollView>& successScrollView() const { return successScroll_; }
    CGFloat formShift() const { return shift_; }
    // The tick box of reason i, or nullptr.
    std::shared_ptr<UIButton> tickBox(std::size_t index) const;

private:
    void loadReasons();
    void loadFiledComplaint();
    void buildForm();
    void sendComplaint();
    void loadSuccessViewWithTitleContent(const std::string& title, const std::string& content);
    void updateContentHeight();
    std::string ownText() const;
    // The own text kept from an earlier run of this ride's form: ticked and filled in again.
    void restoreKeptText();

    long role_ = 1;
    std::int64_t rideId_ = 0;
    bool isFeedBack_ = false;
    std::vector<std::shared_ptr<KLFeedBackEntity>> reasons_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<KLFeedBackHeaderView> header_;
    UIViewRef panel_;
    CGFloat reasonsHeight_ = 0;
    std::shared_ptr<InputView> ownText_;
    std::shared_ptr<UITapGestureRecognizer> endEditingTap_;
    std::shared_ptr<UIButton> serviceButton_;
    std::shared_ptr<KLFeedBackSuccessView> successView_;
    std::shared_ptr<UIScrollView> successScroll_;
    CGFloat shift_ = 0;
    std::shared_ptr<KLTypedTextKeeper> draftKeeper_;
};
