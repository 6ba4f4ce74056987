/*
 * Checks a typed answer and posts it, in two separate steps: check only sorts and trims, and send
 * posts whatever it is given, so callers pass it the text of a Ready result.
 */
#include "ratings/KLReviewAnswer.h"

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/text/NSString.h"
#include "ratings/KLReviewItem.h"
#include "ui/overlays/KLNotifyView.h"

namespace KLReviewAnswer {

Checked check(const std::string& typed) {
    // Length is measured before trimming, so 801 spaces are TooLong, not Blank; exactly 800 units
    // pass.
    if (NSString::length(typed) > kMaxLength) return {Check::TooLong, {}};
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string::npos) return {Check::Blank, {}};
    const auto last = typed.find_last_not_of(" \t");
    // Two spaces before "ok" make first 2 and last 3, so substr(2, 2) gives "ok".
    return {Check::Ready, typed.substr(first, last - first + 1)};
}

void send(const Json& item, const std::string& answer, std::function<void(bool accepted)> done) {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("ride_id", KLReviewItem::rideId(item));
    params.set("review_id", KLReviewItem::reviewId(item));
    params.set("content", answer);
    KLPhpClient::request("/User/reviewBack", params, [done](const NSErrorPtr& error, const std::optional<Json>& reply) {
        if (reply && KLPhpClient::replyHasCode(*reply, 0)) {
            if (done) done(true);
            return;
        }
        // An object without a usable message shows no notice, yet done(false) still follows.
        if (reply && reply->is_object()) {
            auto message = reply->find("message");
            if (message != reply->end() && message->is_string() && !message->get<std::string>().empty()) {
                KLNotifyView::showMessage(message->get<std::string>());
            }
        } else {
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        }
        if (done) done(false);
    });
}

}  // namespace KLReviewAnswer
