/*
 * Tries the two sources of text in turn and stops at the first that is not empty; a missing reply
 * is never parsed, and both arguments may be absent.
 */
#include "social/detail/PostDetailFailure.h"

#include <nlohmann/json.hpp>

#include "core/api/ServerReply.h"
#include "ui/overlays/KLNotifyView.h"

namespace PostDetailFailure {

void show(const NSErrorPtr& error, const std::optional<Json>& reply) {
    const auto message = reply ? ServerReply::message(*reply) : std::nullopt;
    if (message && !message->empty()) {
        KLNotifyView::showMessage(*message);
    } else if (error && !error->localizedDescription().empty()) {
        KLNotifyView::showMessage(error->localizedDescription());
    }
}

}  // namespace PostDetailFailure
