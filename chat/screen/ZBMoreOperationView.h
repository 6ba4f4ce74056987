#pragma once
// The chat's "more" panel: two big buttons ("分享位置" and "常用语") on one page of a paging
// scroll view, under the emoji keyboard's top line. No screen shows it today; a tap tells the
// delegate which button it was (true for the place, false for the phrases).

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIScrollView;

class ZBMoreOperationViewDelegate {
public:
    virtual ~ZBMoreOperationViewDelegate() = default;
    virtual void moreOperationSelected(bool shareLocation) { (void)shareLocation; }
};

class ZBMoreOperationView : public UIView {
public:
    static constexpr CGFloat kPageControlHeight = 37;
    static constexpr CGFloat kButtonWidth = 55;
    static constexpr CGFloat kButtonHeight = 75;

    void initWithFrame(const CGRect& frame) override;

    int pages() const { return pages_; }
    const std::vector<std::string>& btnTitleArray() const { return btnTitleArray_; }
    const std::vector<std::string>& btnImageArray() const { return btnImageArray_; }
    const std::vector<std::string>& btnImagePressArray() const { return btnImagePressArray_; }
    const std::shared_ptr<UIScrollView>& operationScrollView() const { return operationScrollView_; }

    std::shared_ptr<ZBMoreOperationViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZBMoreOperationViewDelegate>& delegate) { delegate_ = delegate; }

    void buttonAction(std::shared_ptr<UIButton> button);
    void layoutSubviews() override;

private:
    void buildScrollView(const CGSize& size);

    int pages_ = 1;
    std::vector<std::string> btnTitleArray_;
    std::vector<std::string> btnImageArray_;
    std::vector<std::string> btnImagePressArray_;
    std::shared_ptr<UIScrollView> operationScrollView_;
    std::weak_ptr<ZBMoreOperationViewDelegate> delegate_;
};
