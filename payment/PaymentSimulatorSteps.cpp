// The simulation server's payment controls as `sim` steps of headless scripts (the control
// calls of tools/simserver/README.md, "Payment"):
//
//   sim wallet PHONE [FIELD AMOUNT]        sets a wallet figure (total_balance, billing_income,
//                                          todayIncome, as_driver_sum_income,
//                                          total_withdrawl_money) by an adjusting entry;
//                                          without one, answers the wallet
//   sim ledger PHONE KIND AMOUNT [BALANCE] asked again until the user's ledger holds an entry
//                                          of that kind and amount ("withdraw" "-20.00") and,
//                                          when given, the balance reads BALANCE; answers the
//                                          balance
//   sim paystate RIDE [STATE [PAYMENTS]]   the ride's pay state ("paid", "open", "cancelled",
//                                          ... or "none"); with STATE asked again until it
//                                          holds, with PAYMENTS also the number of payments
//   sim coupon PHONE SET                   gives the user a coupon of the set, 30 days
//   sim fare RIDE                          releases a paid ride's fare to its driver

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "shell/SimulatorSteps.h"

namespace {

using platform::DriverCommandResult;
using PaymentStepArguments = std::vector<std::string>;

std::optional<long long> paymentStepInteger(const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end) return std::nullopt;
    return value;
}

DriverCommandResult simStepWallet(const PaymentStepArguments& a) {
    if (a.size() != 1 && a.size() != 3) return DriverCommandResult::failed("usage: sim wallet PHONE [FIELD AMOUNT]");
    Json body = {{"phone", a[0]}};
    if (a.size() == 3) {
        body["field"] = a[1];
        body["amount"] = a[2];
    }
    std::string error;
    auto reply = SimulatorSteps::call("/__sim/wallet", body, error);
    if (!reply) return DriverCommandResult::failed(error);
    return DriverCommandResult::done(reply->value("wallet", Json::object()).dump());
}

DriverCommandResult simStepLedger(const PaymentStepArguments& a) {
    if (a.size() != 3 && a.size() != 4) return DriverCommandResult::failed("usage: sim ledger PHONE KIND AMOUNT [BALANCE]");
    std::string error;
    auto reply = SimulatorSteps::call("/__sim/wallet", Json{{"phone", a[0]}}, error);
    if (!reply) return DriverCommandResult::failed(error);
    const std::string balance = reply->value("wallet", Json::object()).value("total_balance", std::string());
    bool found = false;
    for (const Json& entry : reply->value("entries", Json::array())) {
        found = found || (entry.value("kind", std::string()) == a[1] && entry.value("amount", std::string()) == a[2]);
    }
    const std::string said = "balance " + balance + (found ? "" : ", no " + a[1] + " entry of " + a[2]);
    if (!found || (a.size() == 4 && balance != a[3])) return DriverCommandResult::notYet(said);
    return DriverCommandResult::done(balance);
}

DriverCommandResult simStepPayState(const PaymentStepArguments& a) {
    auto ride = a.empty() ? std::nullopt : paymentStepInteger(a[0]);
    std::optional<long long> payments;
    if (a.size() == 3) payments = paymentStepInteger(a[2]);
    if (!ride || a.size() > 3 || (a.size() == 3 && !payments)) {
        return DriverCommandResult::failed("usage: sim paystate RIDE [STATE [PAYMENTS]]");
    }
    std::string error;
    auto reply = SimulatorSteps::call("/__sim/paystate", Json{{"ride", *ride}}, error);
    if (!reply) return DriverCommandResult::failed(error);
    const std::string state = reply->value("order", std::string("none"));
    const long long count = reply->value("payments", 0LL);
    const std::string said = state + " (" + std::to_string(count) + " payments, ride " + reply->value("status", std::string()) + ")";
    if (a.size() >= 2 && state != a[1]) return DriverCommandResult::notYet(said);
    if (payments && count != *payments) return DriverCommandResult::notYet(said);
    return DriverCommandResult::done(state);
}

void registerPaymentSimulatorSteps() {
    using platform::registerDriverCommand;
    registerDriverCommand("sim.wallet", "sim wallet PHONE [FIELD AMOUNT]", simStepWallet);
    registerDriverCommand("sim.ledger", "sim ledger PHONE KIND AMOUNT [BALANCE]", simStepLedger);
    registerDriverCommand("sim.paystate", "sim paystate RIDE [STATE [PAYMENTS]]", simStepPayState);
    registerDriverCommand("sim.coupon", "sim coupon PHONE SET", [](const PaymentStepArguments& a) {
        auto set = a.size() == 2 ? paymentStepInteger(a[1]) : std::nullopt;
        if (!set) return DriverCommandResult::failed("usage: sim coupon PHONE SET");
        std::string error;
        auto reply = SimulatorSteps::call("/__sim/coupon", Json{{"phone", a[0]}, {"set", *set}}, error);
        if (!reply) return DriverCommandResult::failed(error);
        return DriverCommandResult::done(std::to_string(reply->value("coupon", 0LL)));
    });
    registerDriverCommand("sim.fare", "sim fare RIDE", [](const PaymentStepArguments& a) {
        auto ride = a.size() == 1 ? paymentStepInteger(a[0]) : std::nullopt;
        if (!ride) return DriverCommandResult::failed("usage: sim fare RIDE");
        std::string error;
        if (!SimulatorSteps::call("/__sim/fare", Json{{"ride", *ride}}, error)) return DriverCommandResult::failed(error);
        return DriverCommandResult::done();
    });
}

[[maybe_unused]] const bool kPaymentSimulatorStepsHooked =
    platform::registerBootHook("PaymentSimulatorSteps", 1, [] { registerPaymentSimulatorSteps(); });

}  // namespace
