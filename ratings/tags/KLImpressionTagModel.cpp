/*
 * Turns a parsed reply into tag models and shows a reply's message to the user. Parsing is
 * lenient: unusable elements are dropped and unusable counts become 0, so a malformed reply gives
 * a shorter or empty list.
 */
#include "ratings/tags/KLImpressionTagModel.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "ui/overlays/KLNotifyView.h"

KL_MODEL_DEFINE(UserTagEntity, KL_FIELD(name), KL_FIELD(approve_count))

KELO_CLASS(KLImpressionTagModel) {}

void KLImpressionTagModel::initWithTagContentAgreedTimes(const std::string& content, std::int64_t agreedTimes) {
    tagContent_ = content;
    tagAgreedTimes_ = agreedTimes;
}

// Each call makes a separate object, so two tags with equal text stay distinct in lookups that
// compare pointers.
KLImpressionTagModelRef makeImpressionTag(const std::string& content, std::int64_t agreedTimes) {
    auto model = alloc<KLImpressionTagModel>();
    model->initWithTagContentAgreedTimes(content, agreedTimes);
    return model;
}

std::vector<KLImpressionTagModelRef> impressionTagsOfReply(const Json& reply) {
    std::vector<KLImpressionTagModelRef> models;
    const auto tags = reply.is_object() ? reply.find("tags") : reply.end();
    if (tags == reply.end() || !tags->is_array()) return models;
    for (const Json& element : *tags) {
        // The order matters: a const element may be indexed by "name" only once the key is known
        // to exist.
        if (!element.is_object() || !element.contains("name") || !element["name"].is_string()) continue;
        std::int64_t count = 0;
        if (auto found = element.find("approve_count"); found != element.end()) {
            // A number 3.7 becomes 3, the text "12" becomes 12, and text without leading digits
            // gives 0, as does null.
            if (found->is_number()) count = found->get<std::int64_t>();
            else if (found->is_string()) count = std::atoll(found->get<std::string>().c_str());
        }
        models.push_back(makeImpressionTag(element["name"].get<std::string>(), count));
    }
    return models;
}

void toastImpressionTagReply(const NSErrorPtr& error, const std::optional<Json>& reply) {
    if (reply && reply->is_object() && reply->contains("message")) {
        // A message that is not text is shown as its JSON, so 42 appears as "42".
        const Json& message = (*reply)["message"];
        KLNotifyView::showMessage(message.is_string() ? message.get<std::string>() : message.dump());
    } else if (!reply && error) {
        KLNotifyView::showMessage(error->localizedDescription());
    }
}
