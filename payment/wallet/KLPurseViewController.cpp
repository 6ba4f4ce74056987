/*
 * Builds and runs the wallet page. Each appearance asks the server for the wallet, and only the
 * reply to the newest request is stored in wallet_ and handed to fill(), which writes the labels,
 * sets the withdraw button and may start the count-up timer or the coin drop. From then on
 * balance_, countTimer_ and the text of the balance label are shared between fill() and the
 * timer's ticks. The taps open the history, the rules page or the withdrawal screen, the last
 * decided from the stored wallet. A file-wide set of counting pages tells the busy check when a
 * figure is still moving.
 */
#include "payment/wallet/KLPurseViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "core/api/HttpManager.h"
#include "core/api/KLServerConfig.h"
#include "core/api/RequestUtils.h"
#include "core/model/AliapydrawEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/WithdrawEntity.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "payment/wallet/KLAccountDetailViewController.h"
#include "payment/wallet/KLDrawAccountController.h"
#include "payment/wallet/UserAccontEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLPalette.h"
#include "ui/ViewZoom.h"
#include "ui/controls/UIButton+ExtensionStyles.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

// Both properties can be read before the view is loaded: the balance is then an empty string and
// counting is false.
KELO_CLASS(KLPurseViewController) {
    cls.readonly("balanceText", [](KLPurseViewController& c) {
        return c.accountNumLabel() ? c.accountNumLabel()->text() : std::string();
    });
    cls.readonly("counting", [](KLPurseViewController& c) { return c.counting(); });
}

namespace {

// The bool exists only so that its initialiser runs during static initialisation and registers the
// scene; its value is not read.
[[maybe_unused]] const bool kPurseStoryboardRegistered = [] {
    platform::registerStoryboard("KLPurse").scene("KLPurseVC", [] { return alloc<KLPurseViewController>(); }).initialScene("KLPurseVC");
    return true;
}();

// The cap is exclusive: 99999 still shows as "99999.00", 99999.01 already as "99999+".
constexpr double kCappedAmount = 99999;
// One unit of the last digit "%.2f" shows.
constexpr double kLeastStep = 0.01;
constexpr CGFloat kSeparatorY = 245;
constexpr CGFloat kDrawContainerHeight = 90;

std::shared_ptr<UILabel> purseLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour, const std::string& text = {}) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    if (!text.empty()) label->setText(text);
    return label;
}

// "yyyyMMdd" of the local day now.
std::string purseToday() { return RequestUtils::getTimeString().substr(0, 8); }

// Purses whose balance counts up now. A figure on its way is the screen's own work: the
// driver's settle waits for it as for an animation.
std::set<const KLPurseViewController*>& countingPurses() {
    // A function-local static is built on first use, so the order of static initialisation doesn't
    // matter. The pointers serve as keys and are not dereferenced here.
    static std::set<const KLPurseViewController*> purses;
    return purses;
}

// The check looks at the whole set, so one page left in it by mistake would report busy for good.
// Every end of a count has to erase its page.
[[maybe_unused]] const bool kPurseCountUpHooked = platform::registerBootHook("KLPurse.countUp", 0, [] {
    platform::registerBusyCheck("purse.count-up", [] { return !countingPurses().empty(); });
});

}  // namespace

// A page can go in mid-count, before the last tick has removed it from the set.
KLPurseViewController::~KLPurseViewController() {
    if (countTimer_) countTimer_->invalidate();
    countingPurses().erase(this);
}

// Picks a step that brings the count to its end in roughly 150 to 300 ticks. Expects a balance
// above 0, which fill() checks before calling. 57.3 gives 57.3 / 150 = 0.382; 5000 starts at 12,
// which would take 416 ticks, and is doubled to 24, about 208 ticks.
double KLPurseViewController::countUpStep(double balance) {
    double step = 0;
    if (balance < 100) {
        step = std::max(balance / 150, 0.01);
    } else {
        // The integer part's digits (a wallet's figures pass the 32-bit range).
        const std::string digits = NSString::stringWithFormat("%lld", static_cast<long long>(balance));
        // Builds 1, 12, 123 and so on, one place for each digit but the last two: 12345 has five
        // digits and gives 123. This is only a first guess of about the right size.
        for (std::size_t k = 0; k + 2 < digits.size(); ++k) step = step * 10 + static_cast<double>(k) + 1;
    }
    // With a step of 0 the ratio below would be infinite and the doubling would not end. The two
    // loops can't undo each other: halving stops with the ratio between 150 and 300, and doubling
    // starts only above 300 and leaves it above 150. For 12345.6 the guess 123 gives 100 ticks, so
    // it is halved to 61.5, about 201 ticks.
    if (step <= 0) return kLeastStep;
    while (balance / step < 150) step /= 2;
    while (balance / step > 300) step *= 2;
    // Below a cent the shown "%.2f" never grows and the count would never end.
    return std::max(step, kLeastStep);
}

std::string KLPurseViewController::cappedAmount(double amount) {
    return amount > kCappedAmount ? std::string("99999+") : NSString::stringWithFormat("%.2f", amount);
}

// A missing figure is kept apart from a real 0, which shows as "0.00".
std::string KLPurseViewController::figureText(std::optional<double> figure, bool capped) {
    if (!figure) return kNoFigure;
    return capped ? cappedAmount(*figure) : NSString::stringWithFormat("%.2f", *figure);
}

void KLPurseViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    content->setBackgroundColor(UIColor::whiteColor());

    auto separator = alloc<UIView>();
    separator->initWithFrame(CGRectMake(0, kSeparatorY, width, 0.5));
    separator->setBackgroundColor(KLPalette::separator());
    content->addSubview(separator);

    content->addSubview(purseLabel(CGRectMake(0, 30, width, 20), 14, KLPalette::textSecondary(), "账户余额(元)"));
    accountNumLabel_ = purseLabel(CGRectMake(0, 60, width, 56), 44, KLPalette::accent(), "0.00");
    content->addSubview(accountNumLabel_);

    // The three figures; the driver's income and the withdrawn sum open the history by their tags.
    const CGFloat column = width / 3;
    // Holds the address of the member that keeps the label, so that one loop can create all three
    // columns and still fill the named fields.
    struct Figure {
        const char* caption;
        std::shared_ptr<UILabel>* label;
        long tag;
    };
    // Tags 2 and 3 are handed to the history as its filter; 0 marks the column that opens it
    // without one.
    const Figure figures[] = {{"待到账(元)", &accountWillReach_, 0}, {"车主收入(元)", &incomeNum_, 2}, {"已提现(元)", &drawNum_, 3}};
    for (int i = 0; i < 3; ++i) {
        const CGFloat x = column * i;
        content->addSubview(purseLabel(CGRectMake(x, 160, column, 18), 13, KLPalette::textSecondary(), figures[i].caption));
        *figures[i].label = purseLabel(CGRectMake(x, 186, column, 24), 18, KLPalette::textMain(), "0.00");
        content->addSubview(*figures[i].label);
        // The button has no title and is added after the two labels, so it lies over them and
        // takes a tap anywhere in the column, from y 150 to 230.
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(x, 150, column, 80));
        button->setTag(figures[i].tag);
        if (figures[i].tag) {
            button->addTarget(self(), SEL("buttonClick:", &KLPurseViewController::buttonClick), UIControlEventTouchUpInside);
        } else {
            button->addTarget(self(), SEL("detailCheck", &KLPurseViewController::detailCheck), UIControlEventTouchUpInside);
        }
        content->addSubview(button);
    }

    drawContainer_ = alloc<UIView>();
    drawContainer_->initWithFrame(CGRectMake(0, 0, width, kDrawContainerHeight));
    CGPoint centre = drawContainer_->center();
    // Places the container by its centre, 170 above the bottom of the content. With a height of
    // 600 the centre is at 430 and the container spans 385 to 475.
    centre.y = content->bounds().size.height - kDrawContainerHeight - 80;
    drawContainer_->setCenter(centre);
    content->addSubview(drawContainer_);

    drawBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    drawBtn_->setFrame(CGRectMake(15, 0, width - 30, 44));
    drawBtn_->setTitle("提现", UIControlStateNormal);
    drawBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    drawBtn_->setTitleColor(KLPalette::rgb(216, 216, 216), UIControlStateDisabled);
    UIButton_ExtensionStyles::setBackgroundColorForState(drawBtn_, KLPalette::accent(), UIControlStateNormal);
    UIButton_ExtensionStyles::setBackgroundColorForState(drawBtn_, KLPalette::rgb(250, 250, 250), UIControlStateDisabled);
    drawBtn_->layer()->setCornerRadius(4);
    drawBtn_->layer()->setMasksToBounds(true);
    drawBtn_->addTarget(self(), SEL("drawMoney", &KLPurseViewController::drawMoney), UIControlEventTouchUpInside);
    // Stays off until fill() has seen a balance above 0, so no withdrawal can be tapped before a
    // wallet is there.
    drawBtn_->setEnabled(false);
    drawContainer_->addSubview(drawBtn_);

    auto rules = UIButton::buttonWithType(UIButtonTypeCustom);
    rules->setFrame(CGRectMake(0, 54, width, 30));
    rules->setTitle("提现规则", UIControlStateNormal);
    rules->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    rules->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    rules->addTarget(self(), SEL("ruleClick", &KLPurseViewController::ruleClick), UIControlEventTouchUpInside);
    drawContainer_->addSubview(rules);

    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<UIViewController>(),
                                                     SEL("goBack", &KLBaseController::goBack));
    setTitle("我的钱包");
    ZBNavigationController::setNavigationBarRightItemWithTitle("明细", self<UIViewController>(),
                                                              SEL("detailAll", &KLPurseViewController::detailAll));
}

void KLPurseViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    refresh();
}

void KLPurseViewController::refresh() {
    ValueDictionary params;
    // Without a signed-in user the id goes out as an empty string.
    params.set("user_cid", KLAuth::userCid().value_or(""));
    std::weak_ptr<KLPurseViewController> weak = weakSelf<KLPurseViewController>();
    // An earlier appearance's reply may land last (back from a withdrawal): only the newest counts.
    const NewestReply::Ticket ticket = walletReplies_.next();
    // Both callbacks carry the ticket, so an outdated failure shows no toast either. They hold the
    // page weakly and do nothing once it is gone.
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getUserPayaccountInfo", params,
        walletReplies_.ifNewest(ticket, [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model,
                                              const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            auto reply = std::dynamic_pointer_cast<UserAccontEntity>(model);
            // A missing status, a code other than 0 and a model of another type all count as
            // failure. wallet_ and the figures on screen stay as they were.
            if (!status || status->code() != 0 || !reply) {
                KLNotifyView::showMessage(status ? status->message().value_or("") : std::string());
                return;
            }
            // Has to be set before fill(), which reads the wallet from the member.
            me->wallet_ = reply;
            me->fill();
            ApplicationUtils::updateUserInfo();
        }),
        walletReplies_.ifNewest(ticket, [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            if (weak.lock()) KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        }),
        HttpModelClass::of<UserAccontEntity>());
}

// Shows wallet_ on the page. A reply without an info record is treated as an empty one, so the
// code below needs no null checks.
void KLPurseViewController::fill() {
    if (!isViewLoaded() || !wallet_) return;
    const auto info = wallet_->info ? wallet_->info : alloc<UserPayaccountEntity>();
    // Each figure stands alone: one the reply gave as no amount shows kNoFigure.
    const auto balance = info->figure(info->total_balance);
    // An unreadable balance becomes 0 here, which turns off the button and the count-up, while the
    // label still gets kNoFigure from the optional itself.
    balance_ = balance.value_or(0);
    drawBtn_->setEnabled(balance_ > 0);
    if (balance_ > 0) {
        drawBtn_->layer()->setBorderWidth(0);
    } else {
        drawBtn_->layer()->setBorderColor(KLPalette::rgb(216, 216, 216)->CGColor());
        drawBtn_->layer()->setBorderWidth(0.5);
    }
    accountWillReach_->setText(figureText(info->figure(info->billing_income), false));
    incomeNum_->setText(figureText(info->figure(info->as_driver_sum_income), true));
    drawNum_->setText(figureText(info->figure(info->total_withdrawl_money), true));
    // The flag is set at the first balance above 0, not at the first reply: a page that opened on
    // 0 still counts up when money shows later.
    if (balance_ > 0 && !didShowAnimal_) {
        didShowAnimal_ = true;
        // Each tick adds to the number it reads from this label, so the count needs a clean start.
        // An earlier reply may have left "-3.00" or "--" there.
        accountNumLabel_->setText("0");
        // The step travels as text in the timer's user info, with six decimals: 0.382 becomes
        // "0.382000".
        const std::string step = NSString::stringWithFormat("%f", countUpStep(balance_));
        if (countTimer_) countTimer_->invalidate();
        countTimer_ = NSTimer::scheduledTimerWithTimeInterval(kCountUpInterval, self(), SEL("countUp:", &KLPurseViewController::countUpTick),
                                                              Value(step), true);
        countingPurses().insert(this);
    } else if (!countTimer_) {
        // While a count runs the label belongs to the timer. A newer reply then only changes
        // balance_, and the next ticks head for the new value with the old step.
        accountNumLabel_->setText(figureText(balance, false));
    }
    considerCoinDrop(info->figure(info->todayIncome).value_or(0));
}

// Adds one step to the figure on screen. The running value is the label's rounded text, so a step
// of 0.382 shows 0.38, 0.76, 1.14, and 57.30 is reached on tick 151.
void KLPurseViewController::countUpTick(const std::shared_ptr<NSTimer>& timer) {
    const auto stepText = timer ? timer->userInfo().stringValue() : std::nullopt;
    const double step = stepText ? std::strtod(stepText->c_str(), nullptr) : kLeastStep;
    const double shown = std::strtod(accountNumLabel_->text().c_str(), nullptr);
    const double next = step + shown;
    // The last step mostly overshoots, so the balance itself is written instead of the sum.
    // Dropping the timer makes counting() false and lets fill() write the label again; erasing the
    // page ends the busy state.
    if (next >= balance_) {
        accountNumLabel_->setText(NSString::stringWithFormat("%.2f", balance_));
        if (timer) timer->invalidate();
        countTimer_.reset();
        countingPurses().erase(this);
        return;
    }
    accountNumLabel_->setText(NSString::stringWithFormat("%.2f", next));
}

// Plays the drop when there is income today and the stored day is not today. The starting value
// "00000000" matches no date, so the first income on a device plays.
void KLPurseViewController::considerCoinDrop(double todayIncome) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (!defaults->stringForKey(kShowDateKey)) defaults->setObject(Value(std::string("00000000")), kShowDateKey);
    const std::string today = purseToday();
    // Written as a negated comparison so that a NaN income is turned away too.
    if (!(todayIncome > 0) || defaults->stringForKey(kShowDateKey).value_or("") == today) return;
    coinView_ = alloc<MoneyDropAnimalView>();
    coinView_->initWithFrame(CGRectMake(50, 100, 220, 300));
    coinView_->setDelegate(std::dynamic_pointer_cast<coinDropViewDelegate>(self()));
    ViewZoom::showPopupView(coinView_);
    coinView_->showViewWithTimeAndshowTitle(3, NSString::stringWithFormat("今日到账 %.2f元", todayIncome));
    // Stored as soon as the drop is shown, not when it ends, so a second wallet reply during the
    // animation doesn't start another.
    defaults->setObject(Value(today), kShowDateKey);
}

// The drop view reports back here through its delegate; the pop-up is dismissed before the page
// lets go of the view.
void KLPurseViewController::coinViewShowBack(const std::shared_ptr<MoneyDropAnimalView>&) {
    ViewZoom::dismissPopView();
    coinView_.reset();
}

// Without a value the history keeps the sort state its own init() gave it. Outside a navigation
// controller nothing opens.
void KLPurseViewController::openHistory(std::optional<long> sortState) {
    auto navigation = navigationController();
    if (!navigation) return;
    auto history = alloc<KLAccountDetailViewController>();
    history->init();
    if (sortState) history->setSortState(static_cast<std::int32_t>(*sortState));
    navigation->pushViewController(history, true);
}

// A call without a sender falls back to 1, the filter detailAll() uses.
void KLPurseViewController::buttonClick(const std::shared_ptr<UIButton>& sender) { openHistory(sender ? sender->tag() : 1); }

void KLPurseViewController::detailCheck() { openHistory(std::nullopt); }

void KLPurseViewController::detailAll() { openHistory(1); }

void KLPurseViewController::ruleClick() {
    auto page = KLServerLinks::webPageFor(KLServerConfig::WebHost() + "/static" + "/h5/zhuanche/tixian-rule/tx.html");
    // Pushes only when both a page was made for the address and there is a navigation controller.
    if (auto navigation = navigationController(); page && navigation) navigation->pushViewController(page, true);
}

// The event is counted on every tap, also when the withdrawal is then refused. Both records must
// be present and enabled; if either is not, the toast shows the bank record's message, even where
// the bank account is enabled and the Alipay one is not.
void KLPurseViewController::drawMoney() {
    UsageAnalytics::primary()->event("taxi_withdraw");
    const auto info = wallet_ ? wallet_->info : nullptr;
    const auto bank = info ? info->withdrawInfo : nullptr;
    const auto alipay = info ? info->alipayWithdrawInfo : nullptr;
    if (bank && alipay && bank->withdrawEnable && alipay->withdrawEnable) {
        auto navigation = navigationController();
        if (!navigation) return;
        auto screen = alloc<KLDrawAccountController>();
        screen->init();
        screen->setDrawEntity(bank);
        screen->setAlipayEntity(alipay);
        navigation->pushViewController(screen, true);
        return;
    }
    KLNotifyView::showMessage(bank ? bank->message : std::string());
}
