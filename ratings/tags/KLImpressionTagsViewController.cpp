/*
 * Keeps the rater's choice in step across the models in tagModels_, the chosen texts in tagsDic_
 * and the shown texts in allTagsDic_. viewDidLoad builds the header and the cloud and starts the
 * load; a good reply fills the list, and showTags hands it to the cloud, which reports back
 * through clickTag, clickDeleteTag and clickAddTag. A typed text arrives in InputViewFinished and,
 * once accepted, goes through addTag into all three. query_cid_ has to be set before the view
 * loads, because the request is built then.
 */
#include "ratings/tags/KLImpressionTagsViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLImpressionTagsViewController) {}

namespace {

constexpr CGFloat kChooserSideMargin = 15;

std::string chooserLimitToast() {
    return "每次最多认可或贴" + std::to_string(KLImpressionTagsViewController::kMaxChosen) + "个标签哦";
}

std::string chooserLengthToast() {
    return "每个标签最多" + std::to_string(KLImpressionTagsViewController::kMaxTagLength) + "个字符哦";
}

}  // namespace

// " ab;c\nd " becomes "abcd": the ends are trimmed, the pieces between line breaks are joined
// without a separator, then each ";" goes. A text of only ";" and white space at the ends can come
// out empty, so callers have to test the result and not the input.
std::string cleanedImpressionTagText(const std::string& text) {
    std::string trimmed = NSString::stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
    std::string joined;
    for (const auto& piece : NSString::componentsSeparatedByCharactersInSet(trimmed, NSCharacterSet::newlineCharacterSet()))
        joined += piece;
    return NSString::stringByReplacingOccurrencesOfString(joined, ";", "");
}

void KLImpressionTagsViewController::registerStoryboard() {
    platform::registerStoryboard(kStoryboardName)
        .scene(kSceneIdentifier, [] { return alloc<KLImpressionTagsViewController>(); })
        .initialScene(kSceneIdentifier);
}

namespace {
// The initializer registers the scene as a side effect of setting up static data; the constant
// itself is not read.
[[maybe_unused]] const bool kImpressionChooserRegistered = [] {
    KLImpressionTagsViewController::registerStoryboard();
    return true;
}();
}  // namespace

void KLImpressionTagsViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setHideNavigationBar(true);
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;

    topVIew_ = alloc<UIView>();
    topVIew_->initWithFrame(CGRectMake(0, 0, width, kHeaderHeight));
    topVIew_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(topVIew_);
    tagTitleLabel_ = alloc<UILabel>();
    tagTitleLabel_->initWithFrame(CGRectMake(kChooserSideMargin, 15, width - 2 * kChooserSideMargin, 20));
    tagTitleLabel_->setFont(UIFont::systemFontOfSize(14));
    tagTitleLabel_->setTextColor(KLPalette::textSecondary());
    tagTitleLabel_->setText("给Ta贴个印象标签吧");
    topVIew_->addSubview(tagTitleLabel_);

    auto cloud = alloc<KLImpressionAllTagsView>();
    cloud->initWithFrame(CGRectMake(kChooserSideMargin, kHeaderHeight, width - 2 * kChooserSideMargin, kMinimumHeight - kHeaderHeight));
    content->addSubview(cloud);
    // The member is a weak reference, so the cloud lives through its superview; tagsView() gives
    // nullptr once it is gone, hence the checks in the other methods.
    tagsView_ = cloud;

    // The reply handler and addTag use the list without a null check, so it has to exist before
    // the load starts.
    if (!tagModels_) tagModels_ = std::make_shared<std::vector<KLImpressionTagModelRef>>();
    loadTags();
}

void KLImpressionTagsViewController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    auto content = contentView();
    const CGRect bounds = content->bounds();
    if (topVIew_) topVIew_->setFrame(CGRectMake(0, 0, bounds.size.width, kHeaderHeight));
    if (auto cloud = tagsView()) {
        // The clamp keeps the cloud's height from going negative while the content is lower than
        // the 45 point header.
        const CGFloat height = std::max<CGFloat>(bounds.size.height - kHeaderHeight, 0);
        cloud->setFrame(CGRectMake(kChooserSideMargin, kHeaderHeight, bounds.size.width - 2 * kChooserSideMargin, height));
    }
}

void KLImpressionTagsViewController::loadTags() {
    ValueDictionary params;
    params.set("user_cid", KLUser::currentUser()->valueForProperty("cid").stringValue().value_or(""));
    params.set("query_cid", query_cid_);
    params.set("sort_by", "approve_desc");
    // The weak reference lets the screen go away while the request runs; a reply that comes later
    // is then dropped, toast included.
    std::weak_ptr<KLImpressionTagsViewController> weak = weakSelf<KLImpressionTagsViewController>();
    KLPhpClient::request("/User/getUserTags", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        if (reply && KLPhpClient::replyHasCode(reply, 0)) {
            const auto loaded = impressionTagsOfReply(*reply);
            // The list is emptied and refilled in place, so the shared pointer stays the same for
            // everyone who holds it.
            me->tagModels_->clear();
            me->tagTitleLabel_->setText(!loaded.empty() ? "基于大家对Ta的印象点击标签认可吧！" : "争做第一个给Ta贴标签的人吧！");
            for (const auto& model : loaded) {
                model->setAgreeEnabled(true);
                me->tagModels_->push_back(model);
                // Loaded texts are recorded here so that InputViewFinished can refuse a typed
                // duplicate.
                me->allTagsDic_[model->tagContent()] = model->tagContent();
            }
            me->showTags();
        }
        toastImpressionTagReply(error, reply);
    });
}

void KLImpressionTagsViewController::showTags() {
    auto cloud = tagsView();
    if (!cloud) return;
    cloud->setIsAdd(true);
    cloud->setDelegate(std::dynamic_pointer_cast<KLImpressionAllTagsViewDelegate>(self()));
    cloud->setLongPressType(1);
    cloud->setTagModels(tagModels_);
    // The cloud does not scroll by itself; getTagsViewHeight gives the height that shows its whole
    // content.
    cloud->collectionView()->setScrollEnabled(false);
    if (auto d = delegate()) d->reloadTagsDataFinish();
}

CGFloat KLImpressionTagsViewController::getTagsViewHeight() {
    auto cloud = tagsView();
    const CGFloat content = cloud ? cloud->collectionView()->contentSize().height : 0;
    const CGFloat header = topVIew_ ? topVIew_->frame().size.height : 0;
    // A content height of 100 gives 145 with the header and is raised to 267; a content height of
    // 300 gives 345.
    tagsViewHeight_ = std::max(content + header, kMinimumHeight);
    return tagsViewHeight_;
}

void KLImpressionTagsViewController::showLimitToast() const { KLNotifyView::showMessage(chooserLimitToast()); }

// Switches one tag between approved and not approved. With two texts chosen, a tap on a tag with
// count 4 makes it 5 and fills the third place; a second tap makes it 4 again and frees the place.
// A tap on a further tag while three are chosen changes nothing in the model and shows the limit
// toast. Withdrawing is tested first, so it still works at the limit.
void KLImpressionTagsViewController::clickTag(const KLImpressionTagModelRef& model) {
    if (!model) return;
    bool changed = false;
    if (model->alreadyAgreed()) {
        tagsDic_.erase(model->tagContent());
        model->setAlreadyAgreed(false);
        model->setTagAgreedTimes(model->tagAgreedTimes() - 1);
        model->setControlStyle(0);
        changed = true;
    } else if (tagsDic_.size() >= kMaxChosen) {
        showLimitToast();
    } else {
        tagsDic_[model->tagContent()] = model->tagContent();
        model->setAlreadyAgreed(true);
        model->setTagAgreedTimes(model->tagAgreedTimes() + 1);
        model->setControlStyle(1);
        changed = true;
    }
    // Only a real change redraws the tag, but the delegate calls below also run after a refused
    // tap.
    if (changed) {
        if (auto cloud = tagsView()) cloud->updateViewWithTagModel(model);
    }
    if (auto d = delegate()) {
        d->clickTag(model);
        d->reloadTagsDataFinish();
    }
}

void KLImpressionTagsViewController::clickDeleteTag(const KLImpressionTagModelRef& model) {
    if (!model) return;
    // Erasing the text from both maps frees a place among the three and lets the same text be
    // typed again.
    tagsDic_.erase(model->tagContent());
    allTagsDic_.erase(model->tagContent());
    if (auto cloud = tagsView()) cloud->deleteTag(model);
    if (auto d = delegate()) {
        d->clickDeleteTag(model);
        d->reloadTagsDataFinish();
    }
}

void KLImpressionTagsViewController::clickAddTag() {
    // The limit is tested before the input bar opens, so the rater does not type a text that could
    // not be added.
    if (tagsDic_.size() >= kMaxChosen) {
        showLimitToast();
        return;
    }
    // The input controller is made once and kept, so its limits and delegate are set only here.
    if (!addTagInputController_) {
        addTagInputController_ = alloc<KLInputViewController>();
        addTagInputController_->setPlaceHolder(chooserLengthToast());
        addTagInputController_->setMaxLength(kMaxTagLength);
        addTagInputController_->setInputDelegate(std::dynamic_pointer_cast<InputViewDelegate>(self()));
    }
    auto host = targetVC();
    // The bar is presented in the target controller when one is set and still alive, otherwise in
    // this one.
    addTagInputController_->presentInController(host ? host : self<UIViewController>());
    if (auto d = delegate()) d->clickAddTag();
}

// The tests run on the cleaned text, and the first that fails decides the toast. The empty case
// dismisses the bar; the limit, length and duplicate cases do not, so the text can still be
// corrected. The length counts UTF-16 units, so an emoji outside the basic plane takes two of the
// ten.
void KLImpressionTagsViewController::InputViewFinished(const std::shared_ptr<KLInputViewController>& inputView,
                                                       const std::string& text) {
    const std::string tag = cleanedImpressionTagText(text);
    if (tagsDic_.size() >= kMaxChosen) {
        showLimitToast();
    } else if (tag.empty()) {
        if (inputView) inputView->dismiss();
        KLNotifyView::showMessage("标签内容不能为空哦！");
    } else if (NSString::length(tag) > static_cast<NSUInteger>(kMaxTagLength)) {
        KLNotifyView::showMessage(chooserLengthToast());
    } else if (allTagsDic_.count(tag)) {
        KLNotifyView::showMessage("该标签已存在了哦");
    } else {
        addTag(tag);
        if (inputView) inputView->dismiss();
    }
}

// Expects a text that passed the checks in InputViewFinished, since it tests neither the limit nor
// duplicates.
void KLImpressionTagsViewController::addTag(const std::string& text) {
    tagsDic_[text] = text;
    allTagsDic_[text] = text;
    auto model = makeImpressionTag(text, 1);
    model->setControlStyle(1);
    model->setControlMode(1);
    // With approval off, a tap does not reach clickTag, which would take the text out of tagsDic_
    // and leave the tag in the cloud. Removal goes through the delete badge and clickDeleteTag,
    // which clears both maps.
    model->setAgreeEnabled(false);
    model->setAlreadyAgreed(true);
    model->setLongPressDeleteEnabled(false);
    // New tags go to the front, so the latest one comes first.
    tagModels_->insert(tagModels_->begin(), model);
    showTags();
    UsageAnalytics::primary()->event("all_tag_add");
}
