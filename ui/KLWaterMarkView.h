#pragma once
// The view a list lays over its table when a page comes back empty: a picture, a grey
// description under it (or a description with an orange link word that can be tapped), and
// optionally an orange link button below. It places its parts by constraints around its own
// centre (the picture's bottom 30 points above it), so the list only gives it a frame.
// The screen attaches its own actions to the link buttons.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLWaterMarkView : public UIView {
public:
    void init();

    void setImageName(const std::string& name);
    void setImageDescription(const std::string& text);
    void setLinkBtnContent(const std::string& title);
    // The description all grey, the first occurrence of the link word orange with a clear button
    // over it (16 points per character); a word that does not occur colours nothing and gets no
    // button.
    void setImageDescriptionAndLinkString(const std::string& text, const std::optional<std::string>& link);

    void updateConstraints() override;

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }
    const std::shared_ptr<UIButton>& imageDescriptionBtn() const { return imageDescriptionBtn_; }
    const std::shared_ptr<UIButton>& descriptionSmallLinkBtn() const { return descriptionSmallLinkBtn_; }
    const std::shared_ptr<UIButton>& linkBtn() const { return linkBtn_; }
    const std::string& imageName() const { return imageName_; }
    const std::string& imageDescription() const { return imageDescription_; }
    const std::string& linkBtnContent() const { return linkBtnContent_; }

private:
    void relayout();

    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIButton> imageDescriptionBtn_;
    std::shared_ptr<UIButton> descriptionSmallLinkBtn_;
    std::shared_ptr<UIButton> linkBtn_;
    std::string imageName_;
    std::string imageDescription_;
    std::string linkBtnContent_;
};

// The older marking of any view: a default picture (tag 17), a spinner beside it (18), a
// reload button around it (19) and a prompt line under it (20), found again by their tags.
class WaterMarkObject {
public:
    static constexpr long kPictureTag = 17;
    static constexpr long kSpinnerTag = 18;
    static constexpr long kReloadButtonTag = 19;
    static constexpr long kPromptTag = 20;

    // Adds the picture at the point unless there is one; then, when asked, the spinner.
    static void setWaterMarkWithOriginActivityIndicator(const UIViewRef& view, CGPoint origin, bool activityIndicator);
    static void startActivityIndicatorView(const UIViewRef& view);
    static void stopActivityIndicatorView(const UIViewRef& view);
    // The picture, the spinner and the prompt go; a reload button stays.
    static void removeWaterMark(const UIViewRef& view);
    static void setReflashButtonWithTargetAction(const UIViewRef& view, const std::shared_ptr<NSObject>& target,
                                                 const SEL& action);
    static void setPromptMessageLabelWithMessage(const UIViewRef& view, const std::string& message);
    static void removePromptMessageLabel(const UIViewRef& view);
};
