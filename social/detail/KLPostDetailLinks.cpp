// The post detail's ways out: the people on it, greeting the author, the destination, links and
// topics in texts, the recommendations and the photo preview.

#include "social/detail/KLPostDetailController.h"

#include <nlohmann/json.hpp>


#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/MapPointEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/session/KLAuth.h"
#include "matching/MatchingLinks.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/photos/SavedPhotosAlbum.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/links/KLLinks.h"
#include "social/feed/KLCompanionMapController.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/KLRecommendListController.h"
#include "social/feed/PostEntity.h"
#include "ui/UIView+Loading.h"
#include "ui/media/KLImageShowUtil.h"
#include "ui/media/KLPhotoPreviewController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/KLLinkOpener.h"

namespace {

constexpr const char* kGreetingTitle = "打招呼并加好友";
constexpr const char* kGreetingText = "看到你的结伴动态，很感兴趣，加个好友私聊吧！";

// A string is returned as it stands and a number as its digits, so 12 and "12" read the same;
// null, any other type, a missing key or a record that is no object gives empty text. The
// contains() test has to come first, because operator[] on a const nlohmann object requires the
// key to exist.
std::string linksText(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) return {};
    const Json& value = record[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// Searching backwards from position 0 can match only at the very start, so "#a" passes while " #a"
// and empty text do not.
bool startsWithHash(const std::string& text) { return text.rfind("#", 0) == 0; }

}  // namespace

// ---- People ----

void KLPostDetailController::pushOwnHomePage() {
    if (auto nav = navigationController()) nav->pushViewController(KLLinks::personalHomePage(), true);
}

// The logged-in user's own cid leads to the own home page, another cid goes out as an app link,
// and a post without a cid leads nowhere.
void KLPostDetailController::userProfile() {
    if (!postEntity_ || postEntity_->user_cid.empty()) return;
    if (KLAuth::userCid() == postEntity_->user_cid) return pushOwnHomePage();
    // The cid is encoded: a value holding "&" or "=" cannot add keys to the link.
    UIApplication::sharedApplication()->openURL(
        NSURL::URLWithString(MatchingLinks::userLink("kelorusomi://user?ignoreRole=1&checkid=%@", postEntity_->user_cid)));
}

void KLPostDetailController::handleImageTaped(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // The reply whose row holds the tapped avatar.
    UIViewRef view = recognizer ? recognizer->view() : nullptr;
    while (view && !std::dynamic_pointer_cast<UITableViewCell>(view)) view = view->superview();
    // The climb stops at a cell or runs out of superviews; in the second case the cast of null
    // stays null and the tap is dropped below.
    auto cell = std::dynamic_pointer_cast<UITableViewCell>(view);
    auto indexPath = cell ? tableView()->indexPathForCell(cell) : std::nullopt;
    // The replies are section 1 while the recommendations are shown and section 0 otherwise; a row
    // number from the other section would pick an unrelated reply.
    if (!indexPath || indexPath->section() != replySection()) return;
    const auto row = static_cast<std::size_t>(indexPath->row());
    // A row past the replies held has no record to read.
    if (row >= postList_.size()) return;
    const std::string cid = linksText(postList_[row], "user_cid");
    if (cid.empty()) return;
    if (KLAuth::userCid() == cid) return pushOwnHomePage();
    auto profile = KLLinks::profileScreen({.cid = cid, .ignoreRole = true});
    if (auto nav = navigationController()) nav->pushViewController(profile, true);
}

// ---- Greeting the author ----

bool KLPostDetailController::isMyFriend() {
    // With no post held, friendEntity_ keeps what the previous check left in it.
    if (!postEntity_) return false;
    // A new record on every check: for a stranger it holds the cid alone, with no name or phone
    // left from an earlier friend. contactFriend reads it right after this call.
    friendEntity_ = std::make_shared<UserSimpleEntity>();
    friendEntity_->cid = postEntity_->user_cid;
    for (const auto& person : KLFriendManger::getLocalMyFriendsList()) {
        if (person->cid() != postEntity_->user_cid) continue;
        friendEntity_->name = person->name();
        friendEntity_->logourl = person->logourl();
        friendEntity_->gender = static_cast<std::int32_t>(person->gender());
        friendEntity_->phone = person->phone();
        return true;
    }
    return false;
}

// isMyFriend has to run before either branch, since both the chat and the request form take their
// data from the friendEntity_ it fills. The guard on the post ensures that the record exists by
// then.
void KLPostDetailController::contactFriend() {
    if (!postEntity_ || postEntity_->user_cid.empty()) return;
    if (isMyFriend()) {
        UsageAnalytics::primary()->event("together_news_detail_conversation");
        auto chat = KLLinks::chatScreen({.otherCid = friendEntity_->cid,
                                         .otherAvatar = friendEntity_->logourl,
                                         .otherName = friendEntity_->name,
                                         .otherGender = Value(std::to_string(friendEntity_->gender)),
                                         .otherPhone = friendEntity_->phone});
        if (!chat) return;
        if (auto nav = navigationController()) nav->pushViewController(chat, true);
        return;
    }
    auto person = std::make_shared<SimpleUserEntity>();
    person->setSimpleUserEntity(friendEntity_);
    // The form's server record carries the phone under the phone cipher; no phone stays none.
    if (!person->phone.empty()) {
        // If the encryption yields nothing, the phone becomes empty instead of going out as the
        // plain number.
        person->phone = NSString_Encoding::DESEncryptWithKey(person->phone, KLBundleSettings::phoneCipherKey()).value_or("");
    }
    // The manager is a member so that it outlives this call, and later greetings reuse it. The
    // delegate is set before the operation starts, so that addFriendResult can be told the
    // outcome.
    if (!friendManager_) friendManager_ = alloc<KLFriendManger>();
    friendManager_->setAddFriendOperationDelegate(std::dynamic_pointer_cast<KLAddFriendOperationDelegate>(self<NSObject>()));
    friendManager_->addFriendOperation(person, "", std::string(kGreetingTitle), std::string(kGreetingText));
}

void KLPostDetailController::addFriendResult(long result) {
    // Only a result of 1 changes the record, and the mark lasts until the next isMyFriend call
    // replaces it.
    if (result == 1 && friendEntity_) friendEntity_->friend_state = 1;
}

// ---- The destination and texts ----

void KLPostDetailController::showLocation() {
    // With no post held there is no place to show.
    auto map = postEntity_ ? KLCompanionMapController::destinationOf(*postEntity_) : nullptr;
    if (!map) return;
    if (auto nav = navigationController()) nav->pushViewController(map, true);
}

// Serves the header's topic and those of the recommended pair. Topic, category and type are set
// before the push, so the list has them when its view loads.
void KLPostDetailController::pushTopic(const std::string& topic, std::int32_t categoryId) {
    auto list = alloc<KLTopicListController>();
    list->init();
    list->setTopicString(topic);
    list->setCategory_id(categoryId);
    list->setType(2);
    if (auto nav = navigationController()) nav->pushViewController(list, true);
}

void KLPostDetailController::textSelected(const std::string& text) {
    if (!startsWithHash(text)) {
        KLLinkOpener::openLinkText(text);
        return;
    }
    // The topic opened is the post's own category, not the characters that were tapped; with no
    // post held the tap does nothing.
    if (postEntity_) pushTopic(postEntity_->category, postEntity_->category_id);
}

// Handles topics only: a selected link in the recommended pair is ignored, unlike one in the
// header.
void KLPostDetailController::recommendTextSelected(bool right, const std::string& text) {
    if (!startsWithHash(text)) return;
    const std::size_t index = right ? 1 : 0;
    // With a single recommendation a tap on the right half gives index 1 against a size of 1 and
    // stops here.
    if (index >= recommendList_.size()) return;
    const Json& post = recommendList_[index];
    // Going through text lets the id arrive as 7 or "7"; a missing id becomes empty text and so 0.
    pushTopic(linksText(post, "category"), static_cast<std::int32_t>(NSString::integerValue(linksText(post, "category_id"))));
}

void KLPostDetailController::openRecommendations() {
    if (!postEntity_) return;
    UsageAnalytics::primary()->event("together_news_detail_recommend");
    auto list = alloc<KLRecommendListController>();
    list->init();
    list->setPost_cid(postEntity_->post_cid);
    // A post without a destination leaves the list's coordinates untouched.
    if (const auto& dest = postEntity_->dest_location) {
        list->setLatitude(dest->latitude);
        list->setLongitude(dest->longitude);
    }
    if (auto nav = navigationController()) nav->pushViewController(list, true);
}

// ---- Photos ----

void KLPostDetailController::imageViewTouched(const std::shared_ptr<UIImageView>& imageView) {
    auto nav = navigationController();
    if (!imageView || !postView_ || !nav) return;
    auto preview = alloc<KLPhotoPreviewController>();
    preview->init();
    preview->setType(1);
    preview->setUrls(postView_->bigImgArray);
    std::vector<UIImageRef> placeholders;
    // One placeholder per thumbnail, in thumbnail order, so that the tag used as the starting page
    // below points at the same photo in both lists. The header draws at most six thumbnails, so
    // this list can be shorter than the URLs.
    for (const auto& thumb : postView_->groupImgArr) {
        placeholders.push_back(thumb ? thumb->image() : nullptr);  // nil: a thumbnail not loaded yet
    }
    preview->setPlaceHolderPhotos(placeholders);
    preview->setCurrentIndex(imageView->tag());
    // The preview stores the handlers below; a weak reference keeps them from prolonging this
    // screen's life.
    std::weak_ptr<KLPostDetailController> weak = self<KLPostDetailController>();
    preview->setBackButtonClick([weak](const KLPhotoPreviewControllerRef& shown) {
        auto me = weak.lock();
        if (!me || !shown) return;
        // Locks the screen anew when it runs, because it is also handed to hideImage and may be
        // called after this handler has returned.
        auto pop = [weak] {
            auto screen = weak.lock();
            if (auto n = screen ? screen->navigationController() : nullptr) n->popViewControllerAnimated(false);
        };
        const long index = shown->currentIndex();
        // The conditional produces a copy of the list, kept alive by the reference, so the
        // thumbnails stay valid here even if a refresh rebuilds the header's own list.
        const auto& thumbs = me->postView_ ? me->postView_->groupImgArr : std::vector<std::shared_ptr<UIImageView>>{};
        auto page = shown->imageViewAtIndex(index);
        // The user may have paged to a photo with no thumbnail, such as index 6 when six are
        // drawn; there is nothing to shrink into, so the preview closes at once.
        if (!page || index < 0 || static_cast<std::size_t>(index) >= thumbs.size() || !thumbs[static_cast<std::size_t>(index)]) return pop();
        const auto& thumb = thumbs[static_cast<std::size_t>(index)];
        CGRect frame = thumb->convertRectToView(thumb->bounds(), UIWindow::keyWindow());
        // A thumbnail drawn at half its size lands on its full frame.
        if (frame.size.width > 0 && thumb->frame().size.width == 2 * frame.size.width) {
            // For example, a thumbnail 80 wide that converts to 40 wide at x 30 is sent to x 60
            // with width 80.
            frame = CGRectMake(frame.origin.x * 2, frame.origin.y * 2, frame.size.width * 2, frame.size.height * 2);
        }
        KLImageShowUtil::hideImage(page, frame, pop);
    });
    preview->setRightButtonClick([weak](const KLPhotoPreviewControllerRef& shown, long) {
        auto me = weak.lock();
        if (!me || !shown) return;
        // The page shown now, whichever thumbnail opened the preview.
        auto image = shown->imageAtIndex(shown->currentIndex());
        auto context = shown->view();
        // Recorded before the save starts, so the callback can find it. The list holds weak
        // references, so a preview closed meanwhile is not kept alive, and the raw pointer passed
        // as context is only compared, not dereferenced.
        me->savingViews_.push_back(context);
        UIView_Loading::showLoading(context);
        UIImageWriteToSavedPhotosAlbum(image, me, UIImageSavedSelector(&KLPostDetailController::imageDidFinishSavingWithErrorContextInfo),
                                       context.get());
    });
    // The closure holds the preview strongly because nothing else owns it until it is pushed.
    KLImageShowUtil::showImage(imageView, [weak, preview] {
        auto me = weak.lock();
        if (auto n = me ? me->navigationController() : nullptr) n->pushViewController(preview, false);
    });
}

void KLPostDetailController::imageDidFinishSavingWithErrorContextInfo(const UIImageRef&, const NSErrorPtr& error, void* contextInfo) {
    // The overlay goes from the view the save was started on.
    for (auto it = savingViews_.begin(); it != savingViews_.end();) {
        auto view = it->lock();
        // Entries whose view is gone are dropped on the way. A view saved twice is listed twice,
        // and each callback removes one entry: from gone, A, A the callback for A leaves one A for
        // the second save.
        if (!view || view.get() == contextInfo) {
            if (view) UIView_Loading::hideLoading(view);
            it = savingViews_.erase(it);
            // The view is non-null here only for the match, so the search goes on past expired
            // entries and ends at the first match.
            if (view) break;
        } else {
            ++it;
        }
    }
    KLNotifyView::showMessage(error ? "保存失败" : "已保存");
}
