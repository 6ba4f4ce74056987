#pragma once
// The coin drop over the purse: 20 coins fall one per tick ((t − 1) / 20 s, single precision)
// from random places at the top, each fading in over 1 s, falling over 2 s and turning through
// the 7 frames of the "coin" sprite sheet every 0.1 s; a title rises 50 points while it fades
// in over t − 1 s. After the 20th coin (or once `stop` is set) everything fades out over 1 s,
// then the delegate hears coinViewShowBack and the view is ready to play again.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class MoneyDropAnimalView;
class NSTimer;
class UIImageView;
class UILabel;

class coinDropViewDelegate {
public:
    virtual ~coinDropViewDelegate() = default;
    virtual void coinViewShowBack(const std::shared_ptr<MoneyDropAnimalView>& view) = 0;
};

class MoneyDropAnimalView : public UIView {
public:
    static constexpr int kCoins = 20;
    static constexpr int kFrames = 7;
    static constexpr CGFloat kCoinSize = 30;
    static constexpr long kCoinTagBase = 100;

    ~MoneyDropAnimalView() override;

    void showViewWithTimeAndshowTitle(long seconds, const std::string& title);
    void setDelegate(const std::shared_ptr<coinDropViewDelegate>& delegate) { delegate_ = delegate; }
    bool stop() const { return stop_; }
    void setStop(bool stop) { stop_ = stop; }

    int coinCount() const { return coinCount_; }
    // The frame each coin shows next, by coin index, as decimal texts.
    const std::vector<std::string>& coinStates() const { return coinStates_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

private:
    void dropCoin();
    void showCoinFrame(const std::shared_ptr<UIImageView>& coin, long tag);
    void turnCoin(long tag);
    void endDrop();

    std::vector<std::string> coinStates_;
    int coinCount_ = 0;
    bool stop_ = false;
    std::shared_ptr<UILabel> titleLabel_;
    std::weak_ptr<coinDropViewDelegate> delegate_;
    std::shared_ptr<NSTimer> dropTimer_;
    std::vector<std::shared_ptr<NSTimer>> coinTimers_;
};
