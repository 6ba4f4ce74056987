#pragma once
// The certification screen "车主认证" (route "license"): the overall review state of the driver,
// the car, three photo slots (vehicle licence, driver licence, car photo) with their own states,
// the invite code, the certification questions link and the fast-review banner. From here the
// driver uploads each photo (camera or album, cropped 4:3, sent at once), replaces a certified
// car photo or an expiring driver licence, and submits the application ("申请认证").
//
// The screen keeps no certification state of its own: every rule reads the current user's
// stored driver record anew, and every server answer is stored back there before the slots are
// shown again. While the screen is visible each "User_Update" of the current user re-derives the
// slots. An overall state of 4 or more, or below 0, reads as 0.
//
// Uploads and the submission are the operator's own unsigned multipart forms (CertificationForm.h).
// Two uploads on two slots may run at once: each answer acts on the slot, and with the request
// type, of the upload it answers. Every outcome stops that slot's spinner.
//
// Behind the screen: CertificationSlots (what the slots show), CertificationPhotoPopups (a tap on
// a slot, its popup and the picker), CertificationUploads (the uploads and their answers),
// CertificationInviteRow (the invite code row) and CertificationSubmission (the application).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certification/KLAuthenticationPhotoView.h"
#include "certification/KLDriverLicenceEditeView.h"
#include "certification/KLFastVerifiedApproachController.h"
#include "certification/KLInviteCodeViewController.h"
#include "certification/KLStatusInfoModel.h"
#include "certification/KLVerifiedBtn.h"
#include "platform/foundation/values/Json.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/KLAlertView.h"
#include "ui/media/KLImagePickerController.h"
#include "ui/screens/KLBaseController.h"

class CarPhotoInfoEntity;
class CertificationInviteRow;
class CertificationPhotoPopups;
class DriverEntity;
class UIImageView;
class UILabel;
class UIScrollView;

class KLAuthenticationPhotoViewController : public KLBaseController,
                                            public KLAuthenticationPhotoViewDelegate,
                                            public KLDriverLicenceEditeDelegate,
                                            public KLImagePickerDelegate,
                                            public KLFastVerifiedApproachDelegate,
                                            public KLInviteCodeViewControllerDelegate,
                                            public KLAlertDelegate,
                                            public UITextFieldDelegate {
public:
    static constexpr long kSubmitAlertTag = 100;
    static constexpr long kBackAlertTag = 101;
    static constexpr const char* kReadyText = "资料已备齐，马上提交申请？";
    static constexpr const char* kAddressText = "地址完善后才能申请车主认证哦";
    static constexpr const char* kInviteCodeText = "邀请码只能输入5个大小写字母或数字";

    // The request types of the slots.
    enum UploadType : int { kVehicleLicenceUpload = 1, kDriverLicenceUpload = 2, kCarPhotoUpload = 3 };

    KLAuthenticationPhotoViewController();
    ~KLAuthenticationPhotoViewController() override;
    // Copies the three example texts from the common configuration.
    void init() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    bool backBeforeTwo() const { return backBeforeTwo_; }
    void setBackBeforeTwo(bool on) { backBeforeTwo_ = on; }

    // The stored driver record, read anew (the copy read last is kept).
    std::shared_ptr<DriverEntity> driverInfo();
    // The car photo replacement: the last element of the stored record's list, read anew.
    std::shared_ptr<CarPhotoInfoEntity> carPhotoInfos();
    // The overall state as every rule reads it: 4 and above, and below 0, are 0.
    std::int32_t overallState();

    void updatePhotoViewState();
    void setupStatusView();
    bool hasDriverPassedAllVerified();
    bool isCarInfoCompleteWithUnverified();
    void setScrollViewContentSize();
    void back();
    void popBackView();
    void fastVerifiedApproach();
    void didFinishVerified() override;
    void goToAuthCommonProblemWeb();

    // Photos.
    void imageViewDidClick(const std::shared_ptr<KLAuthenticationPhotoView>& view) override;
    void licenceEditeClickedButtonWithTitle(const std::shared_ptr<KLDriverLicenceEditeView>& view,
                                            const std::string& title) override;
    void imagePickerFinished(const std::shared_ptr<KLImagePickerController>& picker, const UIImageRef& image) override;
    void sendCarVerifyRequest(const UIImageRef& image);
    void sendOrdinaryImage(const UIImageRef& image);
    void sendCarCoverImage(const UIImageRef& image);
    void sendReplaceDriverLicenceRequest(const UIImageRef& image);

    // Invite code and submission.
    bool canInputInviteCode();
    void setInviteCodeTFPlaceHolder(bool editable);
    void textFieldDidBeginEditing(const UITextFieldRef& field) override;
    void clickInviteCodeBtn();
    void didInviteCodeSubmitBtn(const std::string& code) override;
    void saveInviteCode();
    void getInviteCode();
    bool isInvitedCodeEmpty();
    bool isInvitedCodeValid();
    std::string inviteCode();
    void clickToVerified();
    void sendVerifiedRequest();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // Subviews.
    const KLAuthenticationPhotoViewRef& drivingLicenseView() const { return drivingLicenseView_; }
    const KLAuthenticationPhotoViewRef& driverLicenseView() const { return driverLicenseView_; }
    const KLAuthenticationPhotoViewRef& carPhotoView() const { return carPhotoView_; }
    KLAuthenticationPhotoViewRef clickedImage() const;
    int type() const;
    const std::vector<KLStatusInfoModelRef>& statusAry() const { return statusAry_; }
    const std::shared_ptr<UIImageView>& statusImage() const { return statusImage_; }
    const std::shared_ptr<UILabel>& statusLab() const { return statusLab_; }
    const std::shared_ptr<UILabel>& statusDetailLab() const { return statusDetailLab_; }
    const UIViewRef& carInfoView() const { return carInfoView_; }
    const std::shared_ptr<UIImageView>& carLogo() const { return carLogo_; }
    const std::shared_ptr<UILabel>& carNameLab() const { return carNameLab_; }
    const std::shared_ptr<UILabel>& carNumberLab() const { return carNumberLab_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIButton>& rightNavBtn() const { return rightNavBtn_; }
    const std::shared_ptr<KLVerifiedBtn>& priorityBtn() const { return priorityBtn_; }
    const std::shared_ptr<UIButton>& authCommonProblemBtn() const { return authCommonProblemBtn_; }
    const UIViewRef& inviteCodeView() const;
    const std::shared_ptr<UILabel>& inviteCodeInfoLabel() const;
    const UITextFieldRef& inviteCodeTF() const;
    const std::shared_ptr<KLAlertView>& setAdressAler() const { return setAdressAler_; }
    const std::string& carPhotoExampleStr() const { return carPhotoExampleStr_; }
    const std::string& carLicenceExmapleStr() const { return carLicenceExmapleStr_; }
    const std::string& driverLicenceExampleStr() const { return driverLicenceExampleStr_; }
    // The popup shown last (nullptr before the first tap).
    KLDriverLicenceEditeViewRef popup() const;

    // The invite code draft's user-defaults key.
    static std::string inviteCodeKey();

private:
    void buildViews();
    // "资料已备齐，马上提交申请？" with "提交" and the cancel button named.
    void showReadyAlert(const std::string& cancel, long tag);
    void submitted(const Json& reply);

    bool backBeforeTwo_ = false;
    std::shared_ptr<DriverEntity> driverInfo_;
    KLAuthenticationPhotoViewRef drivingLicenseView_;
    KLAuthenticationPhotoViewRef driverLicenseView_;
    KLAuthenticationPhotoViewRef carPhotoView_;
    std::vector<KLStatusInfoModelRef> statusAry_;
    std::shared_ptr<UIImageView> statusImage_;
    std::shared_ptr<UILabel> statusLab_;
    std::shared_ptr<UILabel> statusDetailLab_;
    UIViewRef carInfoView_;
    std::shared_ptr<UIImageView> carLogo_;
    std::shared_ptr<UILabel> carNameLab_;
    std::shared_ptr<UILabel> carNumberLab_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIButton> rightNavBtn_;
    std::shared_ptr<KLVerifiedBtn> priorityBtn_;
    std::shared_ptr<UIButton> authCommonProblemBtn_;
    std::shared_ptr<KLAlertView> setAdressAler_;
    std::string carPhotoExampleStr_;
    std::string carLicenceExmapleStr_;
    std::string driverLicenceExampleStr_;
    // Shown right after a submission: the overall state counts as under review.
    std::optional<std::int32_t> shownState_;
    // The slot tapped last, its popup and the picture chosen for it; the invite code row.
    std::shared_ptr<CertificationPhotoPopups> popups_;
    std::shared_ptr<CertificationInviteRow> inviteRow_;
};
