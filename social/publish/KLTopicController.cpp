/*
 * Lists the topics and opens the posts of the one tapped. The topics stay in dataSource_ as the
 * JSON objects received, and topicText and topicIdentifier read them only when a row is filled or
 * tapped, turning missing or mistyped fields into an empty text or 0. The row's layout is built in
 * code and registered under the nib name during static initialisation, before viewDidLoad
 * registers that name with the table. A usable reply replaces the whole list, then settles the
 * empty tip and reloads the rows.
 */
#include "social/publish/KLTopicController.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/CALayer.h"
#include "social/feed/KLPostListController.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLTopicController) {}
KELO_CLASS(KLTopicCell) {}

namespace {

constexpr const char* kTopicPagePath = "/Post/getPostCategories";
constexpr CGFloat kTopicImageSide = 46;

// Picture at the left, the title over the description beside it.
[[maybe_unused]] const bool kTopicCellNibRegistered = [] {
    // The builder makes a fresh cell with its own views on each call. The frames assume a width of
    // 375 points; the flexible widths stretch the container and both texts on other screens, while
    // the picture keeps its size.
    platform::registerNib(KLTopicCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLTopicCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLTopicCell::kHeight));
        auto container = alloc<UIView>();
        container->initFromNib(CGRectMake(0, 0, 375, KLTopicCell::kHeight));
        container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto image = alloc<UIImageView>();
        // Centred in height: (70 - 46) / 2 = 12 points above and below. The picture ends at 15 +
        // 46 = 61, so the texts at 73 start 12 points after it and end at 360, 15 short of the
        // edge.
        image->initFromNib(CGRectMake(15, (KLTopicCell::kHeight - kTopicImageSide) / 2, kTopicImageSide, kTopicImageSide));
        image->setContentMode(UIViewContentModeScaleAspectFill);
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(73, 14, 287, 21));
        title->setFont(UIFont::systemFontOfSize(16));
        title->setTextColor(KLPalette::textMain());
        title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto desc = alloc<UILabel>();
        desc->initFromNib(CGRectMake(73, 38, 287, 18));
        desc->setFont(UIFont::systemFontOfSize(13));
        desc->setTextColor(KLPalette::textPlaceholder());
        desc->setLineBreakMode(NSLineBreakByTruncatingTail);
        desc->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        container->addSubview(image);
        container->addSubview(title);
        container->addSubview(desc);
        cell->contentView()->addSubview(container);
        // The outlets are weak: the view tree put together above is what keeps these views alive
        // after the locals are gone.
        cell->containerView = container;
        cell->topicImgView = image;
        cell->topicLabel = title;
        cell->desLabel = desc;
        return std::vector<id>{cell};
    });
    return true;
}();

// Gives an empty string when the key is missing or holds something other than a string, where a
// direct get would throw.
std::string topicText(const Json& topic, const char* key) {
    const auto found = topic.find(key);
    return found != topic.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The topic's id as an integer (sent as a number or as digits); 0 when it is neither.
std::int32_t topicIdentifier(const Json& topic) {
    const auto found = topic.find("id");
    if (found == topic.end()) return 0;
    if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        // The range is checked before narrowing: 3000000000 gives 0 instead of wrapping to a
        // negative id.
        return value >= INT32_MIN && value <= INT32_MAX ? static_cast<std::int32_t>(value) : 0;
    }
    if (!found->is_string()) return 0;
    const auto& digits = found->get_ref<const std::string&>();
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole string has to be digits, with an optional minus sign. "12" gives 12, while "12a"
    // stops before its end, an empty string has no number and "3000000000" overflows, so these
    // three give 0.
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

}  // namespace

void KLTopicCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Round at any size the layout gives it.
    if (auto image = topicImgView.lock()) {
        // Half the current width, so 46 points give a radius of 23. It is read after the base
        // class has laid out the row, and clipping is needed for the picture itself to be cut
        // round.
        image->layer()->setCornerRadius(image->bounds().size.width / 2);
        image->layer()->setMasksToBounds(true);
    }
}

void KLTopicController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    dataSource_.clear();
    auto table = tableView();
    table->setBackgroundColor(KLPalette::pageBackground());
    table->registerNibForCellReuseIdentifier(KLTopicCell::kNibName, KLTopicCell::kNibName);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectZero);
    table->setTableFooterView(footer);
    // Returning here also skips refreshEmptyView, so a logged-out user sees a blank page without
    // the tip.
    if (!KLAuth::isLoggedIn()) return;
    requestTopics();
}

void KLTopicController::requestTopics() {
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    // The request may outlive the page; the weak reference lets the page go, and the reply is then
    // dropped.
    std::weak_ptr<KLTopicController> weak = self<KLTopicController>();
    KLPhpClient::request(
        kTopicPagePath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            // A reply that is no JSON object leaves the rows as they are. An object without a list
            // array goes on and empties the page, which brings up the tip.
            if (!me || !reply || !reply->is_object()) return;
            const auto list = reply->find("list");
            me->dataSource_.clear();
            if (list != reply->end() && list->is_array()) {
                for (const auto& topic : *list) {
                    if (topic.is_object()) me->dataSource_.push_back(topic);
                }
            }
            me->refreshEmptyView();
            me->tableView()->reloadData();
        },
        [](const NSErrorPtr&, const std::optional<Json>&) {});
}

void KLTopicController::refreshEmptyView() {
    if (dataSource_.empty()) {
        // The tip is made the first time the list turns out empty and afterwards only hidden or
        // shown, so repeated requests do not stack up copies.
        if (!emptyView_) emptyView_ = ApplicationUtils::addWaterMarkInitWithSuper(contentView(), kEmptyTip, "icon_message_blank_bell");
        if (emptyView_) emptyView_->setHidden(false);
    } else if (emptyView_) {
        emptyView_->setHidden(true);
    }
}

NSInteger KLTopicController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataSource_.size());
}

std::optional<CGFloat> KLTopicController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return KLTopicCell::kHeight;
}

UITableViewCellRef KLTopicController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLTopicCell>(tableView->dequeueReusableCellWithIdentifier(KLTopicCell::kNibName, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (!cell || row >= dataSource_.size()) return cell;
    const Json& topic = dataSource_[row];
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    if (auto image = cell->topicImgView.lock()) {
        UIImageView_WebCache::setImageWithURL(image, topicText(topic, "image_url"), UIImage::imageNamed("icon_subject_default_graph_circular"));
    }
    // Both texts are set even when empty, so a reused cell does not keep those of its previous
    // topic.
    if (auto title = cell->topicLabel.lock()) title->setText(topicText(topic, "title"));
    if (auto desc = cell->desLabel.lock()) desc->setText(topicText(topic, "desc"));
    return cell;
}

void KLTopicController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= dataSource_.size()) return;
    auto list = alloc<KLTopicListController>();
    list->init();
    // The title and the id are handed over before the push, so the list has both before it comes
    // on screen.
    list->setTopicString(topicText(dataSource_[row], "title"));
    list->setCategory_id(topicIdentifier(dataSource_[row]));
    if (auto nav = navigationController()) nav->pushViewController(list, true);
}
