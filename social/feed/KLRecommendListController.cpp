/*
 * Configures the shared post list for recommendations around one post's destination, by supplying
 * its own adapter and adjusting the title and content area.
 */
#include "social/feed/KLRecommendListController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLRecommendListController) {
    cls.property("latitude", &Self::latitude, &Self::setLatitude);
    cls.property("longitude", &Self::longitude, &Self::setLongitude);
    cls.property("post_cid", &Self::post_cid, &Self::setPost_cid);
}

std::shared_ptr<KLPostListAdapter> KLRecommendListController::dataAdapter() {
    // Built once, so the coordinates and post_cid must be set before the first call; later setter
    // calls do not reach the adapter.
    if (adapter_) return adapter_;
    auto recommend = alloc<KLRecommendListAdapter>();
    if (!latitude_.empty() && !longitude_.empty()) {
        recommend->setLatitude(latitude_);
        recommend->setLongitude(longitude_);
    }
    if (!post_cid_.empty()) recommend->setPost_cid(post_cid_);
    adapter_ = recommend;
    return adapter_;
}

void KLRecommendListController::viewDidLoad() {
    // Set ahead of the base call, so the flag already holds while the base loads.
    pushedList_ = true;
    KLPostListController::viewDidLoad();
    setTitle("大家也想去");
    auto content = contentView();
    CGRect frame = content->frame();
    frame.size.height = UIScreen::mainScreen()->bounds().size.height - 65;
    content->setFrame(frame);
    content->setBackgroundColor(KLPalette::pageBackground());
}
