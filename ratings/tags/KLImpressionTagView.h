#pragma once
// One impression tag: an orange outlined pill reading "<text> <count>" (approval shows only in
// the count). An empty text makes a 50 x 30 filled block instead. In deleting mode (1) a
// delete badge sits on the top right corner, sticking out, every touch on the tag goes to it,
// and the tag gives one pulse ("tobeDeleted"); entering again adds neither a second badge nor
// a second pulse while one runs. With agreeEnabled a tap reports clickTag; with
// longPressDeleteEnabled a long press enters deleting mode and either tells the delegate
// (longPressType 1) or posts "impressionTagEditing", on which every such tag enters it too.
// KLImpressionTagCell: a collection cell whose tag view fills it.

#include <cstdint>
#include <memory>

#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/events/UIControl.h"
#include "ratings/tags/KLImpressionTagModel.h"

class KLLabel;
class UIButton;
class UILongPressGestureRecognizer;
class UIGestureRecognizer;
class NSNotification;
class KLImpressionTagView;

inline constexpr const char kImpressionTagEditingNotification[] = "impressionTagEditing";
inline constexpr const char kImpressionTagDeletingAnimationKey[] = "tobeDeleted";

// Every operation is optional.
class KLImpressionTagViewDelegate {
public:
    virtual ~KLImpressionTagViewDelegate() = default;
    virtual void clickTag(const KLImpressionTagModelRef&) {}
    virtual void clickDeleteTag(const KLImpressionTagModelRef&) {}
    virtual void clickAddTag() {}
    virtual void longPressOneTag(const std::shared_ptr<KLImpressionTagView>&) {}
};

class KLImpressionTagView : public UIControl {
public:
    static constexpr CGFloat kFontSize = 15;
    static constexpr CGFloat kLabelHeight = 30;
    static constexpr CGFloat kBadgeSize = 15;

    ~KLImpressionTagView() override;
    void initWithFrame(const CGRect& frame) override;

    // The size a tag of the model takes ("%@ %ld" in 15 pt with the insets; 50 x 30 for an
    // empty text). The flag does not change it.
    static CGSize tagSizeWithModelHideAgreedTimes(const KLImpressionTagModelRef& model, bool hideAgreedTimes);

    const KLImpressionTagModelRef& model() const { return model_; }
    void setModel(const KLImpressionTagModelRef& model);
    long controlMode() const { return controlMode_; }
    void setControlMode(long mode);
    long controlStyle() const { return controlStyle_; }
    void switchToControlStyleAnimated(long style, bool animated);
    long longPressType() const { return longPressType_; }
    void setLongPressType(long type) { longPressType_ = type; }
    std::shared_ptr<KLImpressionTagViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLImpressionTagViewDelegate>& delegate) { delegate_ = delegate; }
    bool hideAgreedTimes() const { return hideAgreedTimes_; }
    void setHideAgreedTimes(bool hide);
    bool alreadyAgreed() const { return alreadyAgreed_; }
    void setAlreadyAgreed(bool on);
    bool isAgreeEnabled() const { return agreeEnabled_; }
    void setAgreeEnabled(bool on);
    bool isLongPressDeleteEnabled() const { return longPressDeleteEnabled_; }
    void setLongPressDeleteEnabled(bool on);

    const std::shared_ptr<KLLabel>& label() const { return label_; }
    // nullptr outside deleting mode.
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }

    // Actions.
    void tagTapped();
    void deleteTapped();
    void longPressed(std::shared_ptr<UIGestureRecognizer> recognizer);
    void otherTagEditing(std::shared_ptr<NSNotification> notification);

    UIViewRef hitTest(CGPoint point, const UIEventRef& event) override;
    void layoutSubviews() override;

private:
    void build();
    void applyLook();
    void enterDeletingMode();
    void leaveDeletingMode();

    KLImpressionTagModelRef model_;
    long controlMode_ = 0;
    long controlStyle_ = 0;
    long longPressType_ = 0;
    std::weak_ptr<KLImpressionTagViewDelegate> delegate_;
    bool hideAgreedTimes_ = false;
    bool alreadyAgreed_ = false;
    bool agreeEnabled_ = false;
    bool longPressDeleteEnabled_ = false;
    std::shared_ptr<KLLabel> label_;
    std::shared_ptr<UIButton> deleteButton_;
    std::shared_ptr<UILongPressGestureRecognizer> longPress_;
};

class KLImpressionTagCell : public UICollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "tagCell";

    void initWithFrame(const CGRect& frame) override;
    void configCellWithTagModel(const KLImpressionTagModelRef& model);

    const std::shared_ptr<KLImpressionTagView>& tagView() const { return tagView_; }
    const KLImpressionTagModelRef& tagModel() const { return tagModel_; }

private:
    std::shared_ptr<KLImpressionTagView> tagView_;
    KLImpressionTagModelRef tagModel_;
};
