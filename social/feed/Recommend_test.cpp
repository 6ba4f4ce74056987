// The recommendations: the two-post cell with one post, then two; its texts, placeholders and
// round avatars; the full list's request with and without the destination's coordinates, its
// title and no banner; the two-slot view's corners.

#include "social/feed/KLRecommendCell.h"
#include "social/feed/KLRecommendListController.h"
#include "social/feed/KLRecommendView.h"

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "social/feed/SocialFeedTest_test.h"
#include "ui/text/NQSelectableLabel.h"

namespace {

using socialtest::postItem;

// The fixture adds two factories to the feed fixture: a post dictionary wrapped in a shared
// pointer, as the cell takes it, and a cell loaded fresh from its nib, so a test can fill and lay
// out the cell without a table around it.
class RecommendTest : public socialtest::SocialFeedTest {
protected:
    // `extra` goes to postItem, which swaps whole top-level keys. A test that passes
    // post_user_info therefore has to supply each nested field it relies on, since the default
    // object is not merged in.
    static PostDictionary post(long long id, Json extra = Json::object()) { return std::make_shared<Json>(postItem(id, std::move(extra))); }
    static std::shared_ptr<KLRecommendCell> makeCell() {
        return loadLastNibObject<KLRecommendCell>(KLRecommendCell::kNibName);
    }
};

TEST_F(RecommendTest, OnePostFillsTheLeftHalfAndALaterPairShowsTheRightAgain) {
    auto cell = makeCell();
    ASSERT_TRUE(cell);
    // The gender is the number 2 here, while postItem's default is the string "1", so the cell has
    // to read both forms. The nested object also drops is_verified_driver, which the cell must do
    // without.
    auto female = post(600001, {{"category", "长途结伴"},
                                {"post_user_info", {{"name", "小周"}, {"gender", 2}, {"logourl", ""}}}});
    cell->configCellWithLeftPostEntityAndRightPostEntity(female, nullptr);
    auto leftTop = cell->leftTopLabel.lock();
    auto leftBottom = cell->leftBottomLabel.lock();
    auto rightAvatar = cell->rightImageView.lock();
    auto rightTop = cell->rightTopLabel.lock();
    auto rightBottom = cell->rightBottomLabel.lock();
    // The cell's outlets are weak pointers. They are locked once and checked here because the
    // lines below dereference them, and the same views are inspected again after the second
    // configuration.
    ASSERT_TRUE(leftTop && leftBottom && rightAvatar && rightTop && rightBottom);
    EXPECT_EQ(leftTop->text(), "北京西站");
    EXPECT_EQ(leftBottom->text(), "#长途结伴#");
    ASSERT_EQ(leftBottom->selectableRanges().size(), 1u);
    EXPECT_EQ(leftBottom->selectableRanges()[0]->range().location, 0u);
    // "#长途结伴#" is four characters and two number signs, so the range runs from 0 for 6. The length
    // counts characters; in UTF-8 bytes it would be 4 * 3 + 2 = 14.
    EXPECT_EQ(leftBottom->selectableRanges()[0]->range().length, 6u) << "the whole topic";
    EXPECT_EQ(cell->leftImageView.lock()->image(), UIImage::imageNamed("F0_default_female_colour")) << "gender 2 as a number";
    EXPECT_TRUE(rightAvatar->isHidden());
    EXPECT_TRUE(rightTop->isHidden());
    EXPECT_TRUE(rightBottom->isHidden());
    for (const auto& label : {leftTop, std::static_pointer_cast<UILabel>(leftBottom), rightTop}) {
        EXPECT_EQ(label->numberOfLines(), 1);
        EXPECT_EQ(label->lineBreakMode(), NSLineBreakByTruncatingTail);
    }

    // The same cell with two posts; the right one has no destination name.
    Json noPlace = postItem(600002)["dest_location"];
    // The key is erased from a copy of the whole default location, because `extra` replaces
    // dest_location as one value. The cell then meets an absent short_address and not an empty
    // one.
    noPlace.erase("short_address");
    cell->configCellWithLeftPostEntityAndRightPostEntity(post(600003), post(600002, {{"dest_location", noPlace}}));
    EXPECT_FALSE(rightAvatar->isHidden());
    EXPECT_FALSE(rightTop->isHidden());
    EXPECT_FALSE(rightBottom->isHidden());
    EXPECT_EQ(rightTop->text(), "") << "no short address leaves the label empty";
    EXPECT_EQ(rightBottom->text(), "#周末出游#");
    EXPECT_EQ(rightAvatar->image(), UIImage::imageNamed("F0_default_male_colour"));
    EXPECT_EQ(cell->leftImageView.lock()->image(), UIImage::imageNamed("F0_default_male_colour"));

    // The expected radius is half the avatar's width, so the cell needs a frame and a finished
    // layout pass before the bounds are read.
    cell->setFrame(CGRectMake(0, 0, 375, KLRecommendCell::kHeight));
    cell->layoutIfNeeded();
    for (const auto& avatar : {cell->leftImageView.lock(), rightAvatar}) {
        EXPECT_EQ(avatar->layer()->cornerRadius(), avatar->bounds().size.width / 2);
        EXPECT_TRUE(avatar->layer()->masksToBounds());
    }
}

TEST_F(RecommendTest, TheFullListAsksNearTheDestinationWithTheCentreOnlyWhenBothAreKnown) {
    login();
    answer("/Post/searchPosts", socialtest::postPage(3));
    // Each case gives the coordinates as text and says whether centre keys are expected. The third
    // has a latitude alone: then neither center_lat nor center_lon may be sent.
    struct Case {
        const char* latitude;
        const char* longitude;
        bool centre;
    } cases[] = {{"39.909574", "116.366521", true}, {"", "", false}, {"39.909574", "", false}};
    auto nav = showNavigation();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + "," + c.longitude);
        // The rule for searchPosts is registered once for the three cases, and the request log is
        // emptied for each, so the count of one form below belongs to this case alone.
        net().clearLog();
        auto list = alloc<KLRecommendListController>();
        list->init();
        // The post id and coordinates are set before the push, so they are in place when the
        // pushed screen sends its request.
        list->setPost_cid("600007");
        list->setLatitude(c.latitude);
        list->setLongitude(c.longitude);
        nav->pushViewController(list, false);
        ui.settle();
        settle();
        ui.settle();
        EXPECT_EQ(list->title(), "大家也想去");
        EXPECT_EQ(list->contentView()->frame().size.height, 667 - 65);
        const auto forms = sent("/Post/searchPosts");
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(text(forms[0]["filter_by"]), "nearDest");
        EXPECT_EQ(text(forms[0]["from_post_id"]), "600007");
        EXPECT_EQ(forms[0].contains("center_lat"), c.centre);
        EXPECT_EQ(forms[0].contains("center_lon"), c.centre);
        if (c.centre) {
            EXPECT_EQ(text(forms[0]["center_lon"]), "116.366521");
        }
        EXPECT_TRUE(sent("/Menu/getSysEventList").empty()) << "no banner";
        EXPECT_EQ(list->tableView()->numberOfSections(), 3);
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(RecommendTest, TheTwoSlotViewRoundsItsPictures) {
    auto view = KLRecommendView::loadFromNib();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->getMoreBtn && view->upView && view->bottomView && view->recommend_1 && view->recommend_2);
    // Here the outlets are tested for null before use: a null one means the nib did not connect
    // it.
    for (const auto& image : {view->recommend_1_img, view->recommend_2_img}) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->layer()->cornerRadius(), 20);
    }
    EXPECT_TRUE(view->recommend_1_destLoc && view->recommend_1_topicLab && view->recommend_2_destLoc && view->recommend_2_topicLab);
}

}  // namespace
