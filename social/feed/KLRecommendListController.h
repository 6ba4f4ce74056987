#pragma once
// "大家也想去": the posts whose authors want to go near the destination of one post (that post
// left out), pushed by the post's detail. The centre is sent only when both coordinates are
// known. No banner; the publish button opens the plain publish screen.

#include <memory>
#include <string>

#include "social/feed/KLPostListController.h"

class KLRecommendListController : public KLPostListController {
public:
    const std::string& latitude() const { return latitude_; }
    void setLatitude(const std::string& value) { latitude_ = value; }
    const std::string& longitude() const { return longitude_; }
    void setLongitude(const std::string& value) { longitude_ = value; }
    const std::string& post_cid() const { return post_cid_; }
    void setPost_cid(const std::string& cid) { post_cid_ = cid; }

    std::shared_ptr<KLPostListAdapter> dataAdapter() override;
    void viewDidLoad() override;

private:
    std::string latitude_;
    std::string longitude_;
    std::string post_cid_;
};
