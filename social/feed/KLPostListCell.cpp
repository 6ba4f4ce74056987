/*
 * Binds one post dictionary to a card and turns the card's taps into requests, navigation and
 * saves. configCellWithPost parses the shared dictionary into an entity and hands it to the card;
 * later count changes go to both the entity and the dictionary, so the two agree and another cell
 * can be filled from the dictionary alone. Each such write also drops the post's kept height from
 * a process-wide table, which heightForPost fills with the help of one hidden measuring cell.
 * Asynchronous replies hold the cell weakly and compare dictionaries first, because a cell may be
 * showing another post by then.
 */
#include "social/feed/KLPostListCell.h"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/MapPointEntity.h"
#include "core/session/KLAuth.h"
#include "matching/MatchingLinks.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/photos/SavedPhotosAlbum.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLLinks.h"
#include "social/feed/KLCompanionMapController.h"
#include "social/feed/PostEntity.h"
#include "ui/UIView+Loading.h"
#include "ui/media/KLImageShowUtil.h"
#include "ui/media/KLPhotoPreviewController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/KLLinkOpener.h"
#include "ui/text/NQSelectableLabel.h"

KELO_CLASS(KLPostListCell) {}

namespace {

constexpr const char* kPostListCellIdentifier = "KLPostListCell";

// Reads a count straight from a dictionary by parsing it again, so a number and a decimal text
// both work. "likes_num" gives the likes, other keys give the replies, and a post that cannot be
// parsed counts as 0.
std::int32_t postCellCount(const Json& post, const char* key) {
    auto record = PostEntity::postWithDictionary(post);
    if (!record) return 0;
    if (std::string(key) == "likes_num") return record->likes_num;
    return record->replies_num;
}

}  // namespace

// With no table, or no reusable cell of this class, a new cell is made. A reused one still shows
// its former post until configCellWithPost runs.
std::shared_ptr<KLPostListCell> KLPostListCell::dynamicCellWithTable(const std::shared_ptr<UITableView>& table) {
    if (table) {
        if (auto reused = std::dynamic_pointer_cast<KLPostListCell>(table->dequeueReusableCellWithIdentifier(kPostListCellIdentifier)))
            return reused;
    }
    auto cell = alloc<KLPostListCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kPostListCellIdentifier);
    return cell;
}

// Builds the card and connects its controls. This belongs here and not in configCellWithPost,
// which runs again for each post shown and would add the targets again.
void KLPostListCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    postListView_ = KLPostListView::loadFromNib();
    // As wide as the row: a card narrower than its buttons' places takes no tap there.
    postListView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView()->addSubview(postListView_);
    postListView_->delegate = std::dynamic_pointer_cast<KLPostListViewDelegate>(self<KLPostListCell>());
    // Wired once: each tap runs its handler once.
    auto me = self<KLPostListCell>();
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(me, SEL("userProfile", &KLPostListCell::userProfile));
    postListView_->userIcon->addGestureRecognizer(tap);
    postListView_->zanBtn->addTarget(me, SEL("tapZanBtn", &KLPostListCell::tapZanBtn), UIControlEventTouchUpInside);
    postListView_->commentBtn->addTarget(me, SEL("tapCommentBtn", &KLPostListCell::tapCommentBtn), UIControlEventTouchUpInside);
    postListView_->destLocation->addTarget(me, SEL("showLocation", &KLPostListCell::showLocation), UIControlEventTouchUpInside);
    // The cell holds the card, whose label holds this handler. A strong capture would close that
    // ring and keep the cell alive for good.
    std::weak_ptr<KLPostListCell> weak = me;
    postListView_->contentLabel->setSelectionHandler([weak](NSRange, const std::string& text) {
        if (auto cell = weak.lock()) cell->textSelected(text);
    });
}

void KLPostListCell::configCellWithPost(const PostDictionary& post) {
    // Cleared before the identity check below, so the flag never carries over from the post shown
    // before and blocks likes on the new one.
    isRequestingZan_ = false;
    // The same dictionary object means entity and card are already up to date, since count changes
    // are written to both. An equal copy at another address is parsed and drawn afresh.
    if (post && post == post_) return;
    post_ = post;
    entity_ = post ? PostEntity::postWithDictionary(*post) : nullptr;
    // An empty entity stands in for a missing or unreadable post, so the card is cleared of the
    // former post's content and the lines below need no null checks.
    if (!entity_) entity_ = std::make_shared<PostEntity>();
    postListView_->setPostEntity(entity_);
    postListView_->destLocation->setEnabled(!entity_->destinationShortAddress().empty());
    drawLikeButton();
    CGRect frame = postListView_->frame();
    // Takes the row's width once the content view has one; a content view still at width 0 leaves
    // the card at its present width.
    frame.size.width = contentView()->bounds().size.width > 0 ? contentView()->bounds().size.width : frame.size.width;
    postListView_->setFrame(frame);
}

CGFloat KLPostListCell::getHeight() const { return postListView_ ? postListView_->getHeight() : 0; }

void KLPostListCell::writeBack(const char* key, std::int64_t value) {
    // Without a JSON object there is nowhere to store the value, and assigning by key to an array
    // or a text would throw.
    if (!post_ || !post_->is_object()) return;
    (*post_)[key] = std::to_string(value);
    // Texts of another length may change the layout, so the height is measured again on the next
    // request.
    forgetHeight(post_.get());
}

namespace {

struct KeptPostHeight {
    std::weak_ptr<Json> post;  // a freed dictionary's address may come back for another post
    CGFloat height = 0;
};

// Heights are keyed by the dictionary's address, with a weak reference beside each to tell whether
// the address still means the same post. The table therefore keeps no post alive.
struct PostHeightTable {
    std::unordered_map<const Json*, KeptPostHeight> heights;
    std::shared_ptr<KLPostListCell> measuringCell;
    std::size_t measurements = 0;
    // Size at which the next sweep runs; it moves with the number of live entries.
    std::size_t pruneAt = 1024;

    // Sweeping only at a threshold keeps the cost per insertion low. With 1024 entries of which
    // 900 are alive, the next sweep waits for 1800; with 300 alive it waits for 1024 again.
    void pruneReleasedWhenLarge() {
        if (heights.size() < pruneAt) return;
        std::erase_if(heights, [](const auto& entry) { return entry.second.post.expired(); });
        pruneAt = std::max<std::size_t>(1024, heights.size() * 2);
    }
};

// One table for the process, made again after a test's singleton reset.
PostHeightTable& postHeightTable() {
    static std::unique_ptr<PostHeightTable> table;
    if (!table) {
        table = std::make_unique<PostHeightTable>();
        // The lambda needs no capture because the table is static. After a reset the next call
        // builds an empty table, with a new measuring cell and a count of 0.
        platform::detail::registerSingletonReset([] { table.reset(); });
    }
    return *table;
}

}  // namespace

// Looks up the kept height first and otherwise lays the post out in the measuring cell. That
// cell's post_ is cleared afterwards, which also means the same dictionary, asked for again after
// a rewrite, is not skipped by the identity check in configCellWithPost.
CGFloat KLPostListCell::heightForPost(const PostDictionary& post) {
    auto& table = postHeightTable();
    if (post) {
        const auto kept = table.heights.find(post.get());
        // An expired reference locks to null and so cannot equal the post given. A new post at a
        // reused address is measured, and its height replaces the stale entry.
        if (kept != table.heights.end() && kept->second.post.lock() == post) return kept->second.height;
    }
    if (!table.measuringCell) table.measuringCell = dynamicCellWithTable(nullptr);
    table.measuringCell->configCellWithPost(post);
    const CGFloat height = table.measuringCell->getHeight();
    ++table.measurements;
    // The measuring cell lets go of the post so that a released list frees its dictionaries.
    table.measuringCell->post_.reset();
    // A null post has no address to keep a height under, so the blank card is measured on each
    // call.
    if (!post) return height;
    table.pruneReleasedWhenLarge();
    table.heights[post.get()] = KeptPostHeight{post, height};
    return height;
}

// The pointer serves only as a key and is not dereferenced; erasing a post that has no kept height
// does nothing.
void KLPostListCell::forgetHeight(const Json* post) { postHeightTable().heights.erase(post); }

std::size_t KLPostListCell::measurementCount() { return postHeightTable().measurements; }

// Image and title are set for the state being shown. A liked post shows its number even at 0,
// while an unliked one below 1 shows "赞" instead.
void KLPostListCell::drawLikeButton() {
    const auto& button = postListView_->zanBtn;
    const std::int32_t count = entity_ ? entity_->likes_num : 0;
    if (entity_ && entity_->isLiked()) {
        button->setSelected(true);
        button->setImage(UIImage::imageNamed("icon_companion_praise_red"), UIControlStateSelected);
        button->setTitle(std::to_string(count), UIControlStateSelected);
    } else {
        button->setSelected(false);
        button->setImage(UIImage::imageNamed("icon_companion_praise"), UIControlStateNormal);
        button->setTitle(count < 1 ? std::string("赞") : std::to_string(count), UIControlStateNormal);
    }
}

// Takes absolute values from the detail screen, unlike updateLikeState, which steps the count by
// one. Entity and dictionary are both set before the button is drawn from the entity.
void KLPostListCell::configZanBtnWithLikeWithLikeNum(std::int32_t liked, std::int32_t likeNum) {
    if (!entity_) return;
    entity_->liked = liked;
    entity_->likes_num = likeNum;
    writeBack("liked", liked);
    writeBack("likes_num", likeNum);
    drawLikeButton();
}

void KLPostListCell::configReplyNum(std::int32_t replyNum) {
    if (!entity_) return;
    entity_->replies_num = replyNum;
    writeBack("replies_num", replyNum);
    postListView_->commentBtn->setTitle(replyNum < 1 ? std::string("留言") : std::to_string(replyNum), UIControlStateNormal);
}

void KLPostListCell::tapZanBtn() {
    UsageAnalytics::primary()->event("together_news_list_like");
    // The tap is counted for analytics before these checks, so a tap that sends nothing is still
    // recorded.
    if (!KLAuth::isLoggedIn() || !entity_ || entity_->post_cid.empty() || isRequestingZan_) return;
    isRequestingZan_ = true;
    // The direction is fixed at the moment of the tap and travels with the request, so the reply
    // applies what was sent, whatever the button shows later.
    const bool like = !postListView_->zanBtn->isSelected();
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"post_id_list", entity_->post_cid},
                           {"action", like ? "like" : "undolike"}};
    std::weak_ptr<KLPostListCell> weak = self<KLPostListCell>();
    // A strong reference: the dictionary outlives the request even if the list drops it, and its
    // address cannot be reused meanwhile, which keeps the comparison in the reply reliable.
    const PostDictionary sentFor = post_;
    KLPhpClient::request(
        "/Post/touchPosts", params,
        [weak, like, sentFor](const NSErrorPtr&, const std::optional<Json>&) {
            auto cell = weak.lock();
            if (!cell) return;
            // The cell may show another post by now: the reply still belongs to the one liked.
            if (cell->post_ != sentFor) {
                if (sentFor && sentFor->is_object()) {
                    const std::int32_t old = postCellCount(*sentFor, "likes_num");
                    // Same arithmetic as updateLikeState: a like turns 4 into 5 and a negative
                    // count into 1, an unlike turns 0 into 0.
                    const std::int32_t count = like ? std::max(old, 0) + 1 : std::max(old - 1, 0);
                    (*sentFor)["likes_num"] = std::to_string(count);
                    (*sentFor)["liked"] = like ? "1" : "0";
                    forgetHeight(sentFor.get());
                }
                // isRequestingZan_ is left alone here, as it now speaks for the post on screen,
                // which may have a like of its own in flight.
                return;
            }
            cell->isRequestingZan_ = false;
            // The selection must come first, because updateLikeState reads the direction from the
            // button.
            cell->postListView_->zanBtn->setSelected(like);
            cell->updateLikeState(cell->postListView_->zanBtn);
        },
        [weak, sentFor](const NSErrorPtr&, const std::optional<Json>&) {
            // Likes fail silently.
            auto cell = weak.lock();
            if (cell && cell->post_ == sentFor) cell->isRequestingZan_ = false;
        });
}

void KLPostListCell::updateLikeState(const std::shared_ptr<UIButton>& button) {
    if (!entity_ || !button) return;
    const std::int32_t old = entity_->likes_num;
    if (button->isSelected()) {
        entity_->likes_num = std::max(old, 0) + 1;
        entity_->liked = 1;
    } else {
        entity_->likes_num = std::max(old - 1, 0);
        entity_->liked = 0;
    }
    writeBack("likes_num", entity_->likes_num);
    writeBack("liked", entity_->liked);
    drawLikeButton();
}

void KLPostListCell::tapCommentBtn() {
    UsageAnalytics::primary()->event("together_news_list_comment");
    if (!entity_ || entity_->post_cid.empty()) return;
    // The shared dictionary itself is passed on, not a copy. If the list screen is gone or is no
    // KLPostListOwner, the cast gives null and the tap ends here.
    if (auto owner = std::dynamic_pointer_cast<KLPostListOwner>(superVC())) owner->openPostDetail(post_, true);
}

void KLPostListCell::userProfile() {
    if (!entity_ || entity_->user_cid.empty()) return;
    // Kept in a local so the screen stays alive through the navigation below.
    auto screen = superVC();
    if (auto owner = std::dynamic_pointer_cast<KLPostListOwner>(screen)) owner->resignKeyWindow();
    auto nav = screen ? screen->navigationController() : nullptr;
    // Checked before the profile case, so an own post leads to the home page even in a list opened
    // from a profile. A missing user id equals no author.
    if (KLAuth::userCid() == entity_->user_cid) {
        if (nav) nav->pushViewController(KLLinks::personalHomePage(), true);
        return;
    }
    if (auto owner = std::dynamic_pointer_cast<KLPostListOwner>(screen); owner && owner->isFromMyDynamic()) {
        if (nav) nav->popViewControllerAnimated(true);
        return;
    }
    UIApplication::sharedApplication()->openURL(
        NSURL::URLWithString(MatchingLinks::userLink("kelorusomi://user?ignoreRole=1&checkid=%@", entity_->user_cid)));
}

void KLPostListCell::textSelected(const std::string& text) {
    // Only a "#" at the very start marks a topic. Such text returns even when no owner is there,
    // so it never reaches the link opener.
    if (text.rfind("#", 0) == 0) {
        if (auto owner = std::dynamic_pointer_cast<KLPostListOwner>(superVC()); owner && entity_) {
            // The topic comes from the entity; the selected text only decides the branch.
            owner->openTopicList(entity_->category, entity_->category_id);
        }
        return;
    }
    KLLinkOpener::openLinkText(text);
}

void KLPostListCell::showLocation() {
    auto map = entity_ ? KLCompanionMapController::destinationOf(*entity_) : nullptr;
    if (!map) return;
    if (auto screen = superVC(); screen && screen->navigationController()) screen->navigationController()->pushViewController(map, true);
}

void KLPostListCell::imageViewTouchedSender(const std::shared_ptr<UIImageView>& imageView, const std::shared_ptr<KLPostListView>& sender) {
    auto screen = superVC();
    auto nav = screen ? screen->navigationController() : nullptr;
    if (!imageView || !sender || !nav) return;
    auto browser = alloc<KLPhotoPreviewController>();
    browser->init();
    browser->setType(1);
    browser->setUrls(sender->bigImgArray);
    std::vector<UIImageRef> placeholders;
    // Null images are pushed as well, so each placeholder keeps the position of its grid view.
    for (const auto& view : sender->groupImgArr) placeholders.push_back(view->image());  // nil: a thumbnail not loaded yet shows nothing
    browser->setPlaceHolderPhotos(placeholders);
    browser->setCurrentIndex(imageView->tag());
    // The browser keeps its button handlers, so they refer to the card and the navigation weakly
    // and do not prolong their lives.
    std::weak_ptr<KLPostListView> card = sender;
    std::weak_ptr<UINavigationController> weakNav = nav;
    browser->setBackButtonClick([card, weakNav](const KLPhotoPreviewControllerRef& shown) {
        auto grid = card.lock();
        auto navigation = weakNav.lock();
        const long index = shown ? shown->currentIndex() : 0;
        std::shared_ptr<UIImageView> thumb;
        // The user may have paged in the browser, so the thumbnail is looked up by its present
        // index. An index outside the grid, such as 4 with four photos, leaves thumb null and the
        // browser is simply popped.
        if (grid && index >= 0 && static_cast<std::size_t>(index) < grid->groupImgArr.size()) thumb = grid->groupImgArr[static_cast<std::size_t>(index)];
        auto pop = [weakNav] {
            if (auto n = weakNav.lock()) n->popViewControllerAnimated(false);
        };
        if (thumb && navigation) {
            KLImageShowUtil::hideImage(thumb, thumb->convertRectToView(thumb->bounds(), nullptr), pop);
        } else {
            pop();
        }
    });
    std::weak_ptr<KLPostListCell> weakCell = self<KLPostListCell>();
    browser->setRightButtonClick([weakCell](const KLPhotoPreviewControllerRef& shown, long index) {
        if (auto me = weakCell.lock()) me->savePhoto(shown, index);
    });
    // The callback holds the browser strongly, since nothing else owns it between this method's
    // return and the push.
    KLImageShowUtil::showImage(imageView, [weakNav, browser] {
        if (auto n = weakNav.lock()) n->pushViewController(browser, false);
    });
}

void KLPostListCell::savePhoto(const std::shared_ptr<KLPhotoPreviewController>& browser, long index) {
    if (!browser) return;
    // The completion receives only the image and the error, so the browser whose loading box must
    // go is remembered here, weakly in case it closes first.
    savingBrowser_ = browser;
    UIView_Loading::showLoading(browser->view());
    UIImageWriteToSavedPhotosAlbum(browser->imageAtIndex(index), self<NSObject>(),
                                   UIImageSavedSelector(&KLPostListCell::imageDidFinishSavingWithErrorContextInfo), nullptr);
}

void KLPostListCell::imageDidFinishSavingWithErrorContextInfo(const UIImageRef&, const NSErrorPtr& error, void*) {
    // A browser closed in the meantime skips only the hiding; the message is still shown.
    if (auto browser = savingBrowser_.lock()) UIView_Loading::hideLoading(browser->view());
    KLNotifyView::showMessage(error ? "保存失败" : "已保存");
}
