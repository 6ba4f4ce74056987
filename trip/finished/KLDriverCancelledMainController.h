#pragma once
// The driver's cancelled order: "03月15日 08:30订单已取消" and "如何提高订单达成率", which pushes
// the in-app web page of the API host's guide "H5/Share/replyGuide" for the logged-in user.
// The guide's address carries the session token (the server reads it there): both query values
// are percent-encoded, and the address is never logged.

#include <string>

#include "trip/finished/KLCancelledMainController.h"

class KLDriverCancelledMainController : public KLCancelledMainController {
public:
    static constexpr const char* kGuidePath = "H5/Share/replyGuide";

    // The guide's address for the user and token.
    static std::string guideAddress(const std::string& userCid, const std::string& token);

    void toImprove();

protected:
    std::string timeText(const std::string& when) const override { return when + "订单已取消"; }
    std::string actionTitle() const override { return "如何提高订单达成率"; }
    CGFloat actionWidth() const override { return 160; }
    void performAction() override { toImprove(); }
};
