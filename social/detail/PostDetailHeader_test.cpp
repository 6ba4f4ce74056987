// The post detail's header: the photo grid and its block for 0-6 photos, the height from the
// measuring API, the texts (destination or "还没想好", reply counts, distance, topic first),
// the place block, and the preview of photos at hand.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/detail/KLPostDetailView.h"
#include "social/feed/PostEntity.h"
#include "social/feed/SocialFeedTest_test.h"
#include "ui/text/NQSelectableLabel.h"

namespace {

using socialtest::postItem;

// Checks the header's layout by filling a real view from a generated post and reading its frames
// and titles back. The helpers build the post, its photos and the view, and measuredText supplies
// the one height that depends on the font, so the expected totals are computed and not fixed. The
// view's own methods do the layout within the call that fills it, and the tests read the result
// straight afterwards, with no waiting in between.
class PostDetailHeaderTest : public socialtest::SocialFeedTest {
protected:
    static std::shared_ptr<PostEntity> post(Json extra = Json::object()) { return PostEntity::postWithDictionary(postItem(600001, std::move(extra))); }
    // The ids and addresses carry the photo's index, so a test can tell which photo a view shows.
    // The thumbnail address is left empty.
    static Json photos(int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) {
            list.push_back({{"image_id", std::to_string(i)}, {"thumb_url", ""}, {"url", "http://img.test/" + std::to_string(i) + ".jpg"}});
        }
        return list;
    }
    static std::shared_ptr<KLPostDetailView> header(const std::shared_ptr<PostEntity>& entity) {
        auto view = KLPostDetailView::initPostView();
        view->setPostEntity(entity);
        return view;
    }
    // The text block's height as the measuring API gives it: topic, blank and text in the 15-point font.
    static CGFloat measuredText(const std::shared_ptr<KLPostDetailView>& view) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 81;
        const auto& post = view->postEntity();
        // The string must be put together as the label's is, with "#", category, "# " and content,
        // or the measured height would belong to another text.
        auto text = NSAttributedString::attributedStringWithString("#" + post->category + "# " + post->content,
                                                                   {{NSFontAttributeName, Value(UIFont::systemFontOfSize(15))}});
        // The width is the real limit; 100000 is only tall enough not to cut the text. The result
        // keeps its fraction, which the callers round themselves.
        return text
            ->boundingRectWithSize(CGSizeMake(width, 100000),
                                   static_cast<NSStringDrawingOptions>(NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading))
            .size.height;
    }
};

TEST_F(PostDetailHeaderTest, GridFramesBlockAndHeightForEachPhotoCount) {
    // A single photo is 140 square, more photos are 70 square with 5 between them. Two rows thus
    // take 70 + 5 + 70 = 145. Four photos break after the second to form a square, while five and
    // six break after the third.
    struct Case {
        int photos;
        CGFloat block;
        std::vector<CGRect> frames;
    } cases[] = {
        {0, 0, {}},
        {1, 140, {CGRectMake(0, 0, 140, 140)}},
        {2, 70, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70)}},
        {3, 70, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(150, 0, 70, 70)}},
        {4, 145, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(0, 75, 70, 70), CGRectMake(75, 75, 70, 70)}},
        {5, 145, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(150, 0, 70, 70), CGRectMake(0, 75, 70, 70),
                  CGRectMake(75, 75, 70, 70)}},
        {6, 145, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(150, 0, 70, 70), CGRectMake(0, 75, 70, 70),
                  CGRectMake(75, 75, 70, 70), CGRectMake(150, 75, 70, 70)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photos);
        auto view = header(post({{"images", photos(c.photos)}}));
        // Asserted before the loop, because the loop indexes the views by the expected count.
        ASSERT_EQ(view->groupImgArr.size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_TRUE(CGRectEqualToRect(view->groupImgArr[i]->frame(), c.frames[i])) << i;
            // The tag equals the photo's index, which ties a view to its place in the list.
            EXPECT_EQ(view->groupImgArr[i]->tag(), static_cast<long>(i));
            EXPECT_EQ(view->groupImgArr[i]->superview(), view->bgImgsView);
        }
        const CGFloat text = measuredText(view);
        const CGRect block = view->bgImgsView->frame();
        EXPECT_DOUBLE_EQ(block.size.height, c.block);
        EXPECT_DOUBLE_EQ(block.origin.x, 66);
        EXPECT_DOUBLE_EQ(block.origin.y, CGRectGetMaxY(view->contentLabel->frame()) + 10);
        // The space is the block plus 20, so 165 for a block of 145, and 10 when there are no
        // photos.
        EXPECT_DOUBLE_EQ(view->imgViewSpace, c.photos > 0 ? c.block + 20 : 10);
        // Text, place block (45 with a place) and author block, cut; the photo block, cut; 10 and the buttons.
        const CGFloat expected = std::floor(std::floor(text + 45 + 64) + c.block) + 10 + 20;
        // The sum is cut twice. A text 17.9 high gives 17.9 + 45 + 64 = 126.9, cut to 126; a block
        // of 145 makes 271, and the closing 30 makes 301.
        EXPECT_DOUBLE_EQ(view->getHeight(), expected);
        EXPECT_DOUBLE_EQ(view->frame().size.height, expected);
    }
    // A text of several lines gets its full height: no line is cut.
    auto longText = header(post({{"content", "周六上午从天安门出发去北京西站坐车去保定，有顺路的朋友吗？可以一起拼车，费用平摊，欢迎联系。"}}));
    const CGFloat oneLine = UIFont::systemFontOfSize(15)->lineHeight();
    // Two and a half lines as the lower bound proves at least three lines without depending on
    // where they break.
    EXPECT_GT(longText->contentLabel->frame().size.height, 2.5 * oneLine);
    // The label rounds the measured height up, whereas the header's total is cut down, so the two
    // are compared separately.
    EXPECT_DOUBLE_EQ(longText->contentLabel->frame().size.height, std::ceil(measuredText(longText)));
    // Each filling replaces the photos of the last one.
    auto view = header(post({{"images", photos(6)}}));
    // The same view is filled twice, from six photos to one. Both the list and the subviews are
    // counted, since a view dropped from the list could still be on the screen.
    view->setPostEntity(post({{"images", photos(1)}}));
    EXPECT_EQ(view->groupImgArr.size(), 1u);
    EXPECT_EQ(view->bgImgsView->subviews().size(), 1u);
    EXPECT_EQ(view->bigImgArray, std::vector<std::string>{"http://img.test/0.jpg"});
}

TEST_F(PostDetailHeaderTest, TextsCountsAndThePlaceBlock) {
    // Values not given here, such as the destination and the distance, come from the generated
    // post's defaults.
    auto view = header(post({{"replies_num", 3}, {"post_user_info", {{"name", "结伴小周"}, {"gender", "2"}, {"is_verified_driver", 1}}}}));
    EXPECT_EQ(view->destLocation->titleForState(UIControlStateNormal), "北京·北京西站");
    EXPECT_TRUE(view->destLocation->isEnabled());
    EXPECT_EQ(view->contentLabel->attributedText()->string(), "#周末出游# 周六去西站");
    EXPECT_EQ(view->userName->text(), "结伴小周");
    EXPECT_FALSE(view->verifiedDriver->isHidden());
    EXPECT_EQ(view->userSex->image(), UIImage::imageNamed("icon_female"));
    EXPECT_EQ(view->distanceLab->text(), "距我1.2km");
    EXPECT_EQ(view->postLocationLab->text(), "国贸大厦");
    EXPECT_FALSE(view->postLocationLab->isHidden());
    EXPECT_DOUBLE_EQ(view->postInfoViewHeight, 45);
    EXPECT_EQ(view->commentBtn->titleForState(UIControlStateNormal), "3");
    // The selected title is one more than the count, so selecting the button shows 4 for 3 replies
    // without refilling the header.
    EXPECT_EQ(view->commentBtn->titleForState(UIControlStateSelected), "4");
    view->commentBtn->setSelected(true);
    EXPECT_EQ(view->commentBtn->currentTitle(), "4");
    // The buttons sit at the trailing edge, the like 25 points before the reply.
    const CGFloat width = view->bounds().size.width;
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(view->commentBtn->frame()), width - 15);
    // The buttons are laid out from the right edge inwards, so the like button's place depends on
    // the width of the reply button.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(view->zanBtn->frame()), view->commentBtn->frame().origin.x - 25);
    EXPECT_DOUBLE_EQ(view->zanBtn->frame().origin.y, view->distanceLab->frame().origin.y);

    // Each of the four fields is emptied in its own way: a zero count, blank coordinates, a null
    // place and a blank distance.
    auto bare = header(post({{"replies_num", 0}, {"dest_location", {{"latitude", ""}, {"longitude", ""}}}, {"post_location", nullptr},
                             {"distance_text", ""}}));
    EXPECT_EQ(bare->distanceLab->text(), "") << "no \"距我\" without a distance";
    EXPECT_EQ(bare->destLocation->titleForState(UIControlStateNormal), "还没想好");
    EXPECT_FALSE(bare->destLocation->isEnabled());
    EXPECT_TRUE(bare->verifiedDriver->isHidden());
    EXPECT_EQ(bare->commentBtn->titleForState(UIControlStateNormal), "留言");
    EXPECT_TRUE(bare->postLocationLab->isHidden());
    // Without a place the block is 25 high instead of 45, because the place label's own height
    // falls to 0.
    EXPECT_DOUBLE_EQ(bare->postInfoViewHeight, 25);
    EXPECT_DOUBLE_EQ(bare->postLocationHeight, 0);
    // With no photos the second cut adds nothing: a text 17.9 high gives 106.9, cut to 106, and
    // with 30 the height is 136.
    EXPECT_DOUBLE_EQ(bare->getHeight(), std::floor(std::floor(measuredText(bare) + 25 + 64)) + 30);
}

TEST_F(PostDetailHeaderTest, APreviewShowsImagesThreeARowWithoutButtons) {
    auto view = KLPostDetailView::initPostView();
    auto image = UIImage::imageNamed("icon_companion_praise");
    // The images are handed over directly, so the post's own photo list does not decide how many
    // views appear.
    view->previewWithEntityImages(post(), {image, image, image, image});
    ASSERT_EQ(view->groupImgArr.size(), 4u);
    // The step is 145, a photo of 140 and a gap of 5. The third starts at 290 and the fourth
    // begins a new row; unlike in the posted header, four photos do not form a square.
    const CGPoint origins[] = {{0, 0}, {145, 0}, {290, 0}, {0, 145}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(CGRectEqualToRect(view->groupImgArr[i]->frame(), CGRectMake(origins[i].x, origins[i].y, 140, 140))) << i;
        EXPECT_EQ(view->groupImgArr[i]->image(), image);
    }
    // This is 290, which is 5 more than the lower photo's edge at 145 + 140 = 285.
    EXPECT_DOUBLE_EQ(view->bgImgsView->frame().size.height, 2 * 140 + 10);
    EXPECT_TRUE(view->zanBtn->isHidden());
    EXPECT_TRUE(view->commentBtn->isHidden());
    // Converted to the header's coordinates, because the label's frame is relative to its
    // superview and could not be compared with the photo block's.
    const CGRect place = view->postLocationLab->convertRectToView(view->postLocationLab->bounds(), view);
    EXPECT_DOUBLE_EQ(place.origin.y, CGRectGetMaxY(view->bgImgsView->frame()) + 10);
    EXPECT_DOUBLE_EQ(place.size.height, 12);
    EXPECT_DOUBLE_EQ(place.origin.x, 66);
}

}  // namespace
