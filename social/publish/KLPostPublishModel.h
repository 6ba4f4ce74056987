#pragma once
// What the publish form collects for one post, and the records a post waits in until the
// server has it: the post's "/Post/addPost" parameters (archived) and its photos, each a
// compressed JPEG with the id the server gave it once uploaded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/store/KLRealmObject.h"
#include "platform/foundation/values/NSData.h"
#include "platform/graphics/UIImage.h"

class KLLocation;

class KLPostPublishModel : public NSObject {
public:
    std::shared_ptr<KLLocation> destinationLocation;
    std::shared_ptr<KLLocation> currentLocation;
    std::string destinationDescribe;
    std::string currentDescribe;
    std::vector<UIImageRef> selectedImages;
    std::string content;
    std::int64_t selectedID = 0;
    std::string category;

    // A destination text, a text that is not blank, a topic and at least one photo.
    bool check() const;
};

class KLRealmPostImage : public RLMObject {
    RLM_OBJECT(KLRealmPostImage)

    std::string pid() const { return get<std::string>("pid"); }
    void setPid(const std::string& value) { setValue("pid", value); }
    NSData image() const { return get<NSData>("image"); }
    void setImage(const NSData& value) { setValue("image", value); }
};

class KLRealmPostCache : public KLRealmObject {
    RLM_OBJECT(KLRealmPostCache)

    NSData paramsData() const { return get<NSData>("paramsData"); }
    void setParamsData(const NSData& value) { setValue("paramsData", value); }
    std::shared_ptr<RLMArray> images() const { return list("images"); }
};
