#pragma once
// One photo slot of the certification screen: a title line, the photo (or a placeholder) with
// an upload hint while none is there, a dark band along the photo's bottom edge with the review
// state (icon, word, an optional message line) and a spinning ring while an upload runs. A tap
// anywhere goes to the delegate.
//
// Status codes: 0 nothing to report, 1 under review ("替换审核中" for a replacement), 2 not
// passed (the only state that keeps a message), 3 certified ("已认证-点击替换" on the car photo
// of a certified driver), 4 about to expire; anything else shows like 0.
//
// The band's parts and the hint are made on first use and belong to their superviews; the ring
// belongs to the slot and is reused.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class KLAuthenticationPhotoView;

class KLAuthenticationPhotoViewDelegate {
public:
    virtual ~KLAuthenticationPhotoViewDelegate() = default;
    virtual void imageViewDidClick(const std::shared_ptr<KLAuthenticationPhotoView>& view) { (void)view; }
};

class KLAuthenticationPhotoView : public UIView {
public:
    // Slot kinds.
    static constexpr long kDriverLicence = 0;
    static constexpr long kVehicleLicence = 1;
    static constexpr long kCarPhoto = 2;

    static constexpr const char* kDefaultPlaceholder = "bj_photo_default";
    static constexpr const char* kExpiringPlaceholder = "bj_photo_bj_photo_implement_driving licence";

    void initWithPhotoViewType(long photoType);
    void initWithFrame(const CGRect& frame) override;

    long photoType() const { return photoType_; }
    std::int32_t status() const { return status_; }
    const std::string& message() const { return message_; }
    // Stores the text and shows it in the message line.
    void setMessage(const std::string& message);
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const NSAttributedStringRef& titleAttribute() const { return titleAttribute_; }
    // The styled title; `title` becomes its plain string.
    void setTitleAttribute(const NSAttributedStringRef& title);
    bool isUploaded() const { return uploaded_; }
    // Hides the upload hint while a photo is there.
    void setUploaded(bool uploaded);
    const std::shared_ptr<UIImage>& exampleImage() const { return exampleImage_; }

    std::shared_ptr<KLAuthenticationPhotoViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLAuthenticationPhotoViewDelegate>& delegate) { delegate_ = delegate; }

    // One refresh of the slot from the driver record: the status (message kept only for 2),
    // the photo by URL with the status's placeholder, or the placeholder alone.
    void setStatusPhotoUrlExampleImageNameMessageIsReplace(std::int32_t status, const std::string& photoUrl,
                                                           const std::string& exampleImageName,
                                                           const std::string& message, bool isReplace);
    // Shows a status without touching the photo; isCover marks a replacement.
    void setStatusWithMessageIsCover(std::int32_t status, const std::string& message, bool isCover);

    void startLoading();
    void endLoading();
    bool isLoading() const;
    void viewDidClicked();

    // Subviews.
    const std::shared_ptr<UIImageView>& mainImageView() const { return mainImageView_; }
    std::shared_ptr<UIButton> coverBtn() const { return coverBtn_.lock(); }
    std::shared_ptr<UILabel> titleLab() const { return titleLab_.lock(); }
    UIViewRef statusView();
    std::shared_ptr<UIImageView> statusImage();
    std::shared_ptr<UILabel> statusLab();
    std::shared_ptr<UILabel> messageLab();
    std::shared_ptr<UIImageView> clickedImage();
    const std::shared_ptr<UIImageView>& loadingImage();

    void layoutSubviews() override;

private:
    long photoType_ = 0;
    std::int32_t status_ = 0;
    std::string message_;
    std::string title_;
    NSAttributedStringRef titleAttribute_;
    bool uploaded_ = false;
    std::shared_ptr<UIImage> exampleImage_;
    std::shared_ptr<UIImageView> mainImageView_;
    std::weak_ptr<KLAuthenticationPhotoViewDelegate> delegate_;
    std::weak_ptr<UIButton> coverBtn_;
    std::weak_ptr<UILabel> titleLab_;
    std::weak_ptr<UIView> statusView_;
    std::weak_ptr<UIImageView> statusImage_;
    std::weak_ptr<UILabel> statusLab_;
    std::weak_ptr<UILabel> messageLab_;
    std::weak_ptr<UIImageView> clickedImage_;
    std::shared_ptr<UIImageView> loadingImage_;
};
using KLAuthenticationPhotoViewRef = std::shared_ptr<KLAuthenticationPhotoView>;
