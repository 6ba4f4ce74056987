#pragma once
// A countdown message of the intercity family, placed by no screen at present: a label with
// the time left ("剩余时间:1天01小时01分钟01秒") and a button, disabled while the countdown
// runs (and left so afterwards). setLineInfo starts the countdown from the line's timeout
// unless one runs; each second takes one off; at 0 the countdown stops and the delegate hears
// interCityOrderTimeOut once.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class DriverInnerCityLineEntity;
class NSTimer;
class UIButton;
class UILabel;

class KLInterCityMessageViewDelegate {
public:
    virtual ~KLInterCityMessageViewDelegate() = default;
    virtual void clickMessageBtn() {}
    virtual void interCityOrderTimeOut() {}
};

class KLInterCityMessageView : public UIView {
public:
    ~KLInterCityMessageView() override;
    // The view of the named nib ("KLInterCityMessageView").
    static std::shared_ptr<KLInterCityMessageView> initWithXibName(const std::string& name);

    std::shared_ptr<KLInterCityMessageViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLInterCityMessageViewDelegate>& delegate) { delegate_ = delegate; }

    void setLineInfo(const std::shared_ptr<DriverInnerCityLineEntity>& line);
    void updateTime();
    void invalidateTimer();
    static std::string getCountdownStr(std::int64_t seconds);
    void clickMessageBtn();

    std::int32_t countdown() const { return countdown_; }
    bool hasTimer() const { return timer_ != nullptr; }
    std::shared_ptr<UILabel> messageLabel;
    std::shared_ptr<UIButton> messageBtn;

private:
    std::weak_ptr<KLInterCityMessageViewDelegate> delegate_;
    std::int32_t countdown_ = 0;
    std::shared_ptr<NSTimer> timer_;
};
