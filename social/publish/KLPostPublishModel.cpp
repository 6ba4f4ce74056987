/*
 * Defines the stored columns of waiting posts and photos, and the rule for when a form is complete
 * enough to submit.
 */
#include "social/publish/KLPostPublishModel.h"

#include "core/util/StringUtil.h"

// An empty pid marks a photo still to be uploaded; uploadPhotosSuccessFailure skips those that
// have one.
RLM_OBJECT_DEFINE(KLRealmPostImage, RLMObject) { schema.text("pid", "").data("image"); }

RLM_OBJECT_DEFINE(KLRealmPostCache, KLRealmObject) { schema.data("paramsData").list("images", "KLRealmPostImage"); }

// Tests the destination's text and not its location, because an undecided destination has a text
// but a null location.
bool KLPostPublishModel::check() const {
    return !destinationDescribe.empty() && !StringUtil::isBlank(content) && selectedID > 0 && !selectedImages.empty();
}
