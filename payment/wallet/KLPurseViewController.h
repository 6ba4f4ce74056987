#pragma once
// The purse (storyboard "KLPurse", identifier "KLPurseVC"), titled "我的钱包": the balance,
// counted up from 0 the first time it shows on this page (150 to 300 ticks of 0.01 s, ending
// exactly on the balance), the income still to arrive, the driver's income and the money
// withdrawn ("99999+" above 99999), and the withdraw button (enabled only with a balance).
// The figures are a wallet's (read past a million, KLReplyMoney::kTotalLimit); each one the
// reply gave as no amount shows "--" alone, the others as read (a balance so: no withdrawal).
// The wallet is asked for at every appearance, and only the newest appearance's reply is
// shown; a failure shows a toast and keeps the page.
// On the first visit of a day with income today ("showDate", one value per device) a coin
// drop with "今日到账 %.2f元" plays over the key window. "明细" and the figures open the
// history, the withdraw button the withdrawal screens when both saved accounts allow it
// (otherwise the bank record's message), "提现规则" the rules page.

#include <memory>
#include <optional>
#include <string>

#include "core/api/NewestReply.h"
#include "payment/wallet/MoneyDropAnimalView.h"
#include "ui/screens/KLBaseController.h"

class NSTimer;
class UIButton;
class UILabel;
class UserAccontEntity;

class KLPurseViewController : public KLBaseController, public coinDropViewDelegate {
public:
    static constexpr double kCountUpInterval = 0.01;
    static constexpr const char* kShowDateKey = "showDate";

    ~KLPurseViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Reloads the wallet.
    void refresh();
    // Opens the history with the sender's tag as its filter.
    void buttonClick(const std::shared_ptr<UIButton>& sender);
    void detailCheck();
    // "明细": every entry.
    void detailAll();
    void ruleClick();
    void drawMoney();
    void coinViewShowBack(const std::shared_ptr<MoneyDropAnimalView>& view) override;

    // The count-up's step for a balance.
    static double countUpStep(double balance);
    // "%.2f", or "99999+" above 99999.
    static std::string cappedAmount(double amount);
    // What a figure the reply gave as no amount shows.
    static constexpr const char* kNoFigure = "--";
    // A figure "%.2f" (capped, or not), or kNoFigure.
    static std::string figureText(std::optional<double> figure, bool capped);

    const std::shared_ptr<UserAccontEntity>& wallet() const { return wallet_; }
    const std::shared_ptr<UILabel>& accountNumLabel() const { return accountNumLabel_; }
    const std::shared_ptr<UILabel>& accountWillReach() const { return accountWillReach_; }
    const std::shared_ptr<UILabel>& incomeNum() const { return incomeNum_; }
    const std::shared_ptr<UILabel>& drawNum() const { return drawNum_; }
    const std::shared_ptr<UIButton>& drawBtn() const { return drawBtn_; }
    const std::shared_ptr<MoneyDropAnimalView>& coinView() const { return coinView_; }
    bool didShowAnimal() const { return didShowAnimal_; }
    bool counting() const { return countTimer_ != nullptr; }

private:
    void fill();
    void countUpTick(const std::shared_ptr<NSTimer>& timer);
    void considerCoinDrop(double todayIncome);
    void openHistory(std::optional<long> sortState);

    std::shared_ptr<UserAccontEntity> wallet_;
    NewestReply walletReplies_;
    std::shared_ptr<MoneyDropAnimalView> coinView_;
    std::shared_ptr<UILabel> accountNumLabel_;
    std::shared_ptr<UILabel> accountWillReach_;
    std::shared_ptr<UILabel> incomeNum_;
    std::shared_ptr<UILabel> drawNum_;
    std::shared_ptr<UIButton> drawBtn_;
    UIViewRef drawContainer_;
    bool didShowAnimal_ = false;
    double balance_ = 0;
    std::shared_ptr<NSTimer> countTimer_;
};
