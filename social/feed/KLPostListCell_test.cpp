// The post card and its cell: the photo grid and heights for 0 to 6 photos, three lines against
// four, the texts and counts, the like flow with its write-back into the list's dictionary,
// the author tap by who wrote the post and where the list came from, selected texts, the
// destination map and the photo browser's index.

#include "social/feed/KLPostListCell.h"

#include "platform/graphics/UIImage.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "social/feed/KLCompanionMapController.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/services/photos/PhotoLibrary.h"
#include "tests/support/TestImages.h"
#include "ui/UIView+Loading.h"
#include "social/feed/PostEntity.h"
#include "social/feed/SocialFeedTest_test.h"
#include "ui/media/KLPhotoPreviewController.h"
#include "ui/text/NQSelectableLabel.h"

namespace {

using socialtest::postItem;

// The list screen as the cell sees it.
class FeedCellHost : public UIViewController, public KLPostListOwner {
public:
    // Counted rather than flagged, so the tests can tell one call from two and from none.
    void resignKeyWindow() override { ++resigned; }
    bool isFromMyDynamic() const override { return fromProfile; }
    // Topic and detail requests are recorded instead of pushing a screen, which leaves the
    // navigation stack unchanged and the arguments open to inspection.
    void openTopicList(const std::string& title, std::int32_t categoryId) override { topics.emplace_back(title, categoryId); }
    void openPostDetail(const PostDictionary& post, bool popKeyboard) override { details.emplace_back(post, popKeyboard); }

    int resigned = 0;
    bool fromProfile = false;
    std::vector<std::pair<std::string, std::int32_t>> topics;
    // Holds the shared dictionaries, so a test can check that the cell handed over the very object
    // and not an equal copy.
    std::vector<std::pair<PostDictionary, bool>> details;
};

Json photos(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"image_id", std::to_string(i)}, {"thumb_url", "http://img/t" + std::to_string(i) + ".jpg"},
                        {"url", "http://img/" + std::to_string(i) + ".jpg"}});
    }
    return list;
}

// Puts a real cell beside a recording list screen inside a live navigation stack, so taps can be
// judged by what was pushed, popped, opened or recorded.
class PostListCellTest : public socialtest::SocialFeedTest {
protected:
    // The base set-up comes first because the navigation and ui helpers depend on it. The host is
    // pushed and settled before the cell learns of it.
    void SetUp() override {
        SocialFeedTest::SetUp();
        nav = showNavigation();
        host = alloc<FeedCellHost>();
        host->init();
        nav->pushViewController(host, false);
        ui.settle();
        // With no table there is nothing to reuse, so each test starts with a cell that has shown
        // no post.
        cell = KLPostListCell::dynamicCellWithTable(nullptr);
        // The cell refers to its screen weakly; the host member is what keeps it available
        // throughout the test.
        cell->setSuperVC(host);
    }
    // Wraps the post in a new dictionary on each call, so the cell's identity check never skips
    // the drawing. The returned pointer is the one the cell writes to, which lets a test read the
    // values written back.
    PostDictionary show(Json post) {
        auto dictionary = std::make_shared<Json>(std::move(post));
        cell->configCellWithPost(dictionary);
        return dictionary;
    }
    KLPostListView& card() { return *cell->postListView(); }
    // A text of exactly `lines` lines at the card's text width (topic included).
    std::string contentOfLines(long lines) {
        std::string content;
        // The card puts the topic in front of the content, so it has to be measured along with it
        // although the returned text leaves it out.
        const std::string topic = "#周末出游# ";
        while (card().getCacultedStringFromLabel(card().contentLabel, topic + content + "周") <= lines) content += "周";
        return content;
    }

    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<FeedCellHost> host;
    std::shared_ptr<KLPostListCell> cell;
};

TEST_F(PostListCellTest, TheGridAndTheHeightFollowThePhotoCount) {
    // One row per photo count: the expected height of the photo area and the frame of each
    // thumbnail, in tag order.
    struct Case {
        int count;
        CGFloat area;
        std::vector<CGRect> frames;
    } cases[] = {
        {0, 0, {}},
        {1, 140, {CGRectMake(0, 0, 140, 140)}},
        {2, 70, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70)}},
        {3, 70, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(150, 0, 70, 70)}},
        {4, 145, {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(0, 75, 70, 70), CGRectMake(75, 75, 70, 70)}},
        {5, 145,
         {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(150, 0, 70, 70), CGRectMake(0, 75, 70, 70),
          CGRectMake(75, 75, 70, 70)}},
        {6, 145,
         {CGRectMake(0, 0, 70, 70), CGRectMake(75, 0, 70, 70), CGRectMake(150, 0, 70, 70), CGRectMake(0, 75, 70, 70),
          CGRectMake(75, 75, 70, 70), CGRectMake(150, 75, 70, 70)}},
    };
    // A negative value means not yet measured. The first case sets it, and later cases must match
    // it, which shows that photos do not move the text.
    CGFloat textBottom = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The adjacent cases differ in id and photo count alone, so differences in layout come
        // from the photos.
        show(postItem(600001 + c.count, {{"images", photos(c.count)}}));
        ASSERT_EQ(card().groupImgArr.size(), static_cast<std::size_t>(c.count));
        // Thumbnails are 70 wide with a gap of 5, so columns start at 0, 75 and 150. Four photos
        // make two rows of two, which puts the third at (0, 75); with five or six the third stays
        // in the first row at (150, 0).
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_TRUE(CGRectEqualToRect(card().groupImgArr[i]->frame(), c.frames[i])) << i;
            EXPECT_EQ(card().groupImgArr[i]->tag(), static_cast<long>(i));
        }
        // Two rows come to 70 + 5 + 70 = 145, one row to 70, and a lone photo is shown at 140.
        EXPECT_EQ(KLPostListView::photoAreaHeight(static_cast<std::size_t>(c.count)), c.area);
        const CGFloat bottom = CGRectGetMaxY(card().contentLabel->frame());
        if (textBottom < 0) textBottom = bottom;
        EXPECT_EQ(bottom, textBottom);
        // With photos the space is the area plus 20, so four photos take 145 + 20 = 165; without
        // photos a gap of 10 remains.
        EXPECT_EQ(card().imgViewSpace, c.count ? c.area + 20 : 10);
        if (c.count) {
            EXPECT_EQ(card().bgImgsView->frame().origin.y, bottom + 10);
        }
        // With an own position the area is 45 high.
        EXPECT_EQ(cell->getHeight(), bottom + card().imgViewSpace + 45);
        EXPECT_EQ(card().bgImgsView->frame().origin.x, 66);
    }
    // The images of an earlier post leave the grid.
    show(postItem(700001, {{"images", photos(1)}}));
    // The grid held six views just before, so a single subview shows that the old ones were
    // removed and not merely covered.
    EXPECT_EQ(card().bgImgsView->subviews().size(), 1u);
}

// Compares the longest text that fits three lines with one that goes over, and follows the effect
// on the label, the grid and the space below the text.
TEST_F(PostListCellTest, ThreeLinesHideTheMoreLabelAndFourMoveTheGrid) {
    const std::string three = contentOfLines(3);
    show(postItem(600001, {{"content", three}, {"images", photos(2)}}));
    EXPECT_TRUE(card().maxLineIs3);
    EXPECT_TRUE(card().moreLabel->isHidden());
    const CGFloat bottom = CGRectGetMaxY(card().contentLabel->frame());
    EXPECT_EQ(card().bgImgsView->frame().origin.y, bottom + 10);
    // Two photos fill one row of 70. Of the added 20, 10 lie above the grid, as the line before
    // checks.
    EXPECT_EQ(card().imgViewSpace, 70 + 20);

    // The first text already fills three lines to the last character, so whatever is appended must
    // spill into a fourth.
    show(postItem(600002, {{"content", three + "周周周周周周周周周周周周周周周周周周周周周周周周周周周周周周"}, {"images", photos(2)}}));
    EXPECT_FALSE(card().maxLineIs3);
    EXPECT_FALSE(card().moreLabel->isHidden());
    const CGFloat cut = CGRectGetMaxY(card().contentLabel->frame());
    EXPECT_EQ(cut, bottom) << "the text stops at three lines";
    // The gap above the grid grows from 10 to 25 to make room for the label that was hidden
    // before.
    EXPECT_EQ(card().bgImgsView->frame().origin.y, cut + 25);
    // The extra 15 appears in the total too: 20 + 15 = 35 on top of the row of 70.
    EXPECT_EQ(card().imgViewSpace, 70 + 35);
}

TEST_F(PostListCellTest, TextsAndCounts) {
    // Sets only the fields under test; the destination, topic, distance and time checked below
    // come from what postItem supplies.
    show(postItem(600001, {{"post_user_info", {{"name", "结伴小周"}, {"gender", 2}, {"is_verified_driver", 1}}},
                           {"replies_num", 12},
                           {"likes_num", 0}}));
    EXPECT_EQ(card().userName->text(), "结伴小周");
    EXPECT_FALSE(card().verifiedDriver->isHidden());
    EXPECT_EQ(card().userIcon->image(), UIImage::imageNamed("F0_default_female_colour"));
    EXPECT_EQ(card().userSex->image(), UIImage::imageNamed("icon_female"));
    EXPECT_EQ(card().destLocation->titleForState(UIControlStateNormal), "北京·北京西站");
    EXPECT_TRUE(card().destLocation->isEnabled());
    EXPECT_EQ(card().contentLabel->text(), "#周末出游# 周六去西站");
    EXPECT_EQ(card().distanceLab->text(), "距我1.2km");
    EXPECT_EQ(card().postLocationLab->text(), "国贸大厦");
    EXPECT_EQ(card().commentBtn->titleForState(UIControlStateNormal), "12");
    // A like count of 0 is shown as the word, while the 12 replies above appear as a number.
    EXPECT_EQ(card().zanBtn->titleForState(UIControlStateNormal), "赞");
    EXPECT_EQ(card().timeLabel->text(), "41分钟前");

    // No destination, no own position, no author, no replies.
    Json bare = postItem(600002, {{"replies_num", 0}});
    // The keys are removed and not set to empty values, so this covers a post in which the server
    // left them out.
    bare.erase("dest_location");
    bare.erase("post_location");
    bare.erase("post_user_info");
    bare.erase("distance_text");
    show(bare);
    EXPECT_EQ(card().distanceLab->text(), "") << "no \"距我\" without a distance";
    EXPECT_EQ(card().destLocation->titleForState(UIControlStateNormal), "还没想好");
    EXPECT_FALSE(card().destLocation->isEnabled());
    EXPECT_TRUE(card().postLocationLab->isHidden());
    // The lower area shrinks from 45 to 25 when there is no position line to show.
    EXPECT_EQ(card().postInfoViewHeight, 25);
    EXPECT_EQ(card().userIcon->image(), UIImage::imageNamed("F0_default_male_colour"));
    EXPECT_TRUE(card().verifiedDriver->isHidden());
    EXPECT_EQ(card().commentBtn->titleForState(UIControlStateNormal), "留言");
    // Without photos or a position, 10 + 25 = 35 remain below the text.
    EXPECT_EQ(cell->getHeight(), CGRectGetMaxY(card().contentLabel->frame()) + 10 + 25);

    // The detail's reports land on the record and in the list's dictionary.
    auto post = show(postItem(600003));
    // Given as numbers here and expected as texts in the dictionary below, the form in which
    // writeBack stores them.
    cell->configZanBtnWithLikeWithLikeNum(1, 5);
    cell->configReplyNum(3);
    EXPECT_TRUE(card().zanBtn->isSelected());
    EXPECT_EQ(card().zanBtn->titleForState(UIControlStateSelected), "5");
    EXPECT_EQ(card().commentBtn->titleForState(UIControlStateNormal), "3");
    EXPECT_EQ((*post)["likes_num"], "5");
    EXPECT_EQ((*post)["liked"], "1");
    EXPECT_EQ((*post)["replies_num"], "3");
    // A reused cell shows them from the dictionary.
    show(postItem(600004));
    // Another post was shown in between, so the cell cannot skip this call as unchanged and has to
    // read the counts back from the dictionary.
    cell->configCellWithPost(post);
    EXPECT_EQ(card().zanBtn->titleForState(UIControlStateSelected), "5");
    EXPECT_EQ(card().commentBtn->titleForState(UIControlStateNormal), "3");
}

TEST_F(PostListCellTest, ALikeIsSentOnceAtATimeAndWrittenBack) {
    // tapZanBtn sends nothing without a login, and the user id given here must turn up in the
    // form.
    login("u-7", "tok-7");
    auto post = show(postItem(600001));
    // Holding the answer keeps the request in flight, so the second tap meets the busy flag
    // instead of a finished like.
    auto& held = answer("/Post/touchPosts", Json{{"code", 0}}).times(1).hold();
    cell->tapZanBtn();
    cell->tapZanBtn();  // in flight: nothing sent
    ASSERT_TRUE(runUntil([&] { return sent("/Post/touchPosts").size() == 1; }));
    EXPECT_TRUE(cell->isRequestingZan());
    held.release();
    settle();
    auto forms = sent("/Post/touchPosts");
    // Counted after the answer was released and settled, so a second request that was merely
    // delayed would show up here too.
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(text(forms[0]["post_id_list"]), "600001");
    EXPECT_EQ(text(forms[0]["action"]), "like");
    EXPECT_EQ(text(forms[0]["user_cid"]), "u-7");
    EXPECT_TRUE(card().zanBtn->isSelected());
    // The post starts unliked, so the first like brings the count to 1 on the button and in the
    // dictionary.
    EXPECT_EQ(card().zanBtn->titleForState(UIControlStateSelected), "1");
    EXPECT_EQ((*post)["likes_num"], "1");
    EXPECT_EQ((*post)["liked"], "1");

    // Unliking a post whose count reads 0 keeps it at 0.
    answer("/Post/touchPosts", Json{{"code", 0}});
    // A liked post with a count of 0 draws a selected button, so the tap asks for "undolike" and
    // the count becomes max(0 - 1, 0) = 0.
    auto zero = show(postItem(600002, {{"liked", 1}, {"likes_num", 0}}));
    cell->tapZanBtn();
    settle();
    EXPECT_EQ(text(sent("/Post/touchPosts").back()["action"]), "undolike");
    EXPECT_FALSE(card().zanBtn->isSelected());
    EXPECT_EQ(card().zanBtn->titleForState(UIControlStateNormal), "赞");
    EXPECT_EQ((*zero)["likes_num"], "0");
    EXPECT_EQ((*zero)["liked"], "0");

    // A failed like changes nothing and shows nothing.
    net().reset();
    net().install();
    // The code in the reply body is what makes this a failure, leading to the second handler of
    // the request.
    answer("/Post/touchPosts", Json{{"code", 215}, {"message", "该动态已被删除"}});
    auto failing = show(postItem(600003, {{"likes_num", 4}}));
    cell->tapZanBtn();
    settle();
    EXPECT_FALSE(card().zanBtn->isSelected());
    EXPECT_EQ(card().zanBtn->titleForState(UIControlStateNormal), "4");
    // Still the number 4 and not the text "4", which proves that nothing was written back: a write
    // would have changed the type as well.
    EXPECT_EQ((*failing)["likes_num"], 4);
    EXPECT_TRUE(toasts().empty());
    // The flag must drop after a failure too, or the post could not be liked again while it stays
    // on the cell.
    EXPECT_FALSE(cell->isRequestingZan());
    const auto events = UsageAnalytics::primary()->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "together_news_list_like"), events.end());

    // Logged out: nothing is sent.
    KLAuth::logoutCompletion(nullptr);
    // Earlier requests stay in the record, so the count before the tap is the baseline.
    const std::size_t before = sent("/Post/touchPosts").size();
    cell->tapZanBtn();
    settle();
    EXPECT_EQ(sent("/Post/touchPosts").size(), before);
}

TEST_F(PostListCellTest, TheAuthorTapByWhoWroteThePostAndWhereTheListCameFrom) {
    // The second row has both conditions true and settles their order: being the author wins over
    // having come from a profile.
    struct Case {
        const char* what;
        bool own;
        bool fromProfile;
        const char* expect;  // "home", "back", "url"
    } cases[] = {
        {"own post", true, false, "home"},
        {"own post from a profile", true, true, "home"},
        {"another's post from a profile", false, true, "back"},
        {"another's post", false, false, "url"},
    };
    login("u-7", "tok-7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::resetSystemOpenedURLs();
        // Each case pushes or pops a screen, so the stack is put back to the root and the host
        // before the next one.
        nav->setViewControllers({nav->viewControllers().front(), host}, false);
        ui.settle();
        host->fromProfile = c.fromProfile;
        host->resigned = 0;
        show(postItem(600001, {{"user_cid", c.own ? "u-7" : "a-9"}}));
        // Taken after the stack was rebuilt, so that going back shows as one screen fewer and
        // opening a link as no change.
        const std::size_t depth = nav->viewControllers().size();
        cell->userProfile();
        ui.settle();
        // The call is expected exactly once on each of the three routes, since the cell makes it
        // before choosing among them.
        EXPECT_EQ(host->resigned, 1);
        const std::string expect = c.expect;
        if (expect == "home") {
            EXPECT_TRUE(std::dynamic_pointer_cast<KLPersonalHomePageController>(nav->topViewController()));
            EXPECT_TRUE(platform::systemOpenedURLs().empty());
        } else if (expect == "back") {
            EXPECT_EQ(nav->viewControllers().size(), depth - 1);
        } else {
            EXPECT_EQ(nav->viewControllers().size(), depth);
            EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"kelorusomi://user?ignoreRole=1&checkid=a-9"});
        }
    }
    // An author id from the server is one value of the link: it cannot add keys to it.
    platform::resetSystemOpenedURLs();
    // Rebuilt again so that the host is on top whatever the last case did.
    nav->setViewControllers({nav->viewControllers().front(), host}, false);
    host->fromProfile = false;
    show(postItem(600003, {{"user_cid", "a-9&checkrole=2"}}));
    cell->userProfile();
    ui.settle();
    // The "&" becomes %26 and the "=" becomes %3D, so the whole id stays inside checkid and no
    // separate checkrole key appears.
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"kelorusomi://user?ignoreRole=1&checkid=a-9%26checkrole%3D2"});
    // A post without an author id does nothing.
    Json anonymous = postItem(600002);
    // Removing the key leaves the author id empty, which ends userProfile before it touches the
    // host; the count therefore stays 0.
    anonymous.erase("user_cid");
    show(anonymous);
    host->resigned = 0;
    cell->userProfile();
    EXPECT_EQ(host->resigned, 0);
}

TEST_F(PostListCellTest, SelectedTextsTopicsAndLinks) {
    show(postItem(600001, {{"category", "长途结伴"}, {"category_id", 3}}));
    // A null opened on a row that is no topic means the text must be dropped: no link opened and
    // no topic list either.
    struct Case {
        const char* text;
        bool topic;
        const char* opened;
    } cases[] = {
        {"#长途结伴#", true, nullptr},
        {"http://www.kelorusomi.com/a", false, "http://www.kelorusomi.com/a"},
        {"kelorusomi://postlist?type=city", false, "kelorusomi://postlist?type=city"},
        {"javascript:alert(1)", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::resetSystemOpenedURLs();
        host->topics.clear();
        cell->textSelected(c.text);
        ui.settle();
        EXPECT_EQ(host->topics.size(), c.topic ? 1u : 0u);
        if (c.topic) {
            // The pair comes from the category fields of the post shown, which is why the test
            // sets both of them first.
            EXPECT_EQ(host->topics[0], (std::pair<std::string, std::int32_t>{"长途结伴", 3}));
        }
        if (c.opened) {
            EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(platform::systemOpenedURLs().empty());
        }
    }
    // The topic is the label's selectable range.
    ASSERT_FALSE(card().contentLabel->selectableRanges().empty());
    EXPECT_EQ(card().contentLabel->selectableRanges()[0]->range().location, 0u);
    // Four characters and two "#" signs make 6; the space that separates the topic from the
    // content lies outside the range.
    EXPECT_EQ(card().contentLabel->selectableRanges()[0]->range().length, 6u);
}

TEST_F(PostListCellTest, TheReplyButtonOpensTheDetailAndTheDestinationItsMap) {
    auto post = show(postItem(600001));
    cell->tapCommentBtn();
    ASSERT_EQ(host->details.size(), 1u);
    // Compares the pointers: the detail must receive the list's own dictionary for later changes
    // to reach the list.
    EXPECT_EQ(host->details[0].first, post);
    EXPECT_TRUE(host->details[0].second) << "with the keyboard raised";

    cell->showLocation();
    ui.settle();
    auto map = std::dynamic_pointer_cast<KLCompanionMapController>(nav->topViewController());
    // The cast is null if no screen was pushed or another kind came up, so this stops the test
    // before the map is used.
    ASSERT_TRUE(map);
    EXPECT_EQ(map->title(), "想去的地方");
    ASSERT_TRUE(map->mapPoint());
    EXPECT_EQ(map->mapPoint()->title(), "北京西站");
    EXPECT_NEAR(map->mapPoint()->coordinate().latitude, 39.909574, 1e-9);
}

// The card is as wide as its row, so that its right-hand buttons take their taps: configured in
// a fresh cell (whose content view is 320 wide), then laid out in a row of the screen.
TEST_F(PostListCellTest, TheCardFollowsItsRowsWidthAndItsReplyButtonTakesATap) {
    // Filled while the cell is in no row yet, so the card first takes the fresh cell's width and
    // has to be widened later.
    show(postItem(600001));
    const CGFloat width = host->view()->bounds().size.width;
    // On a screen of 320 or less the card would fit without any resizing and the test would prove
    // nothing.
    ASSERT_GT(width, 320);
    cell->setFrame(CGRectMake(0, 100, width, cell->getHeight()));
    host->view()->addSubview(cell);
    // The card is not configured again after the row's frame changes, so its new width has to come
    // from the layout.
    host->view()->layoutIfNeeded();
    EXPECT_EQ(card().frame().size.width, width);
    // A false result means that the tap landed. It goes through the screen, unlike a direct call
    // of tapCommentBtn, so a button outside the card's bounds would fail here.
    ASSERT_FALSE(ui.tap(card().commentBtn));
    EXPECT_EQ(host->details.size(), 1u);
}

TEST_F(PostListCellTest, APhotoTapOpensTheBrowserAtItsIndex) {
    show(postItem(600001, {{"images", photos(4)}}));
    // The third of four thumbnails has tag 2, and that tag is what the browser takes as its
    // starting index.
    cell->imageViewTouchedSender(card().groupImgArr[2], cell->postListView());
    ui.settle();
    // The browser is pushed from the callback of showImage and not at once, so the virtual clock
    // is moved on before looking at the stack.
    kelotest::VirtualClockTest::advance(1);
    ui.settle();
    auto browser = std::dynamic_pointer_cast<KLPhotoPreviewController>(nav->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->currentIndex(), 2);
    EXPECT_EQ(browser->type(), 1);
}

// Follows a save from the button to its message, first without a loaded photo, then with one under
// three outcomes.
TEST_F(PostListCellTest, TheBrowsersSaveEndsInItsToast) {
    show(postItem(600001, {{"images", photos(2)}}));
    cell->imageViewTouchedSender(card().groupImgArr[0], cell->postListView());
    ui.settle();
    kelotest::VirtualClockTest::advance(1);
    ui.settle();
    auto browser = std::dynamic_pointer_cast<KLPhotoPreviewController>(nav->topViewController());
    ASSERT_TRUE(browser);
    ASSERT_TRUE(browser->actionButton());
    EXPECT_EQ(browser->actionButton()->titleForState(UIControlStateNormal), "保存");
    // The full photo has not arrived: nothing to save.
    const std::size_t before = platform::photos::savedPhotoCount();
    // Goes through the browser's own button and so covers the handler that passes the browser and
    // the index to savePhoto.
    tap("保存");
    settle();
    EXPECT_FALSE(UIView_Loading::loadingView(browser->view()));
    EXPECT_EQ(toasts().back(), "保存失败");

    // Photos in hand: saved, a scripted failure, access denied.
    auto shown = std::make_shared<std::vector<UIImageRef>>(
        std::vector<UIImageRef>{kelotest::filledImage(CGSizeMake(40, 40), UIColor::redColor())});
    // Gives the browser an image at index 0, which the direct calls of savePhoto below then find.
    browser->reloadWithPhotos(shown);
    ui.settle();
    // The last row lets the save itself succeed but denies access, so its failure can come only
    // from the permission.
    struct Case {
        const char* save;
        bool denied;
        const char* toast;
        std::size_t added;
    } cases[] = {{"ok", false, "已保存", 1}, {"fail", false, "保存失败", 0}, {"ok", true, "保存失败", 0}};
    // A running total: 1 is added by the first case and 0 by the others, so a photo stored despite
    // a failure message would be noticed.
    std::size_t expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.save) + (c.denied ? " denied" : ""));
        ASSERT_EQ(platform::runDriverCommand("photos.save", {c.save}).error, nullptr);
        platform::photos::setAccessDenied(c.denied);
        cell->savePhoto(browser, 0);
        // Checked before settle, because the completion that follows removes the box.
        EXPECT_TRUE(UIView_Loading::loadingView(browser->view())) << "the loading box while saving";
        settle();
        expected += c.added;
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(platform::photos::savedPhotoCount(), expected);
        EXPECT_FALSE(UIView_Loading::loadingView(browser->view()));
        // Access is restored within the loop, so the denial does not reach the next case or the
        // next test.
        platform::photos::setAccessDenied(false);
    }
    // Puts the scripted outcome back to success, as it is set outside the fixture.
    ASSERT_EQ(platform::runDriverCommand("photos.save", {"ok"}).error, nullptr);
}

// Counts measurements to tell a kept height from one measured again, since both give the same
// number.
TEST_F(PostListCellTest, HeightsAreMeasuredOncePerPostUntilItsDictionaryIsRewritten) {
    auto tall = std::make_shared<Json>(postItem(600001, {{"images", photos(4)}}));
    auto plain = std::make_shared<Json>(postItem(600002));
    // The counter is shared by the process and may already have been raised, so the test works
    // with differences.
    const std::size_t start = KLPostListCell::measurementCount();
    const CGFloat tallHeight = KLPostListCell::heightForPost(tall);
    const CGFloat plainHeight = KLPostListCell::heightForPost(plain);
    EXPECT_EQ(KLPostListCell::measurementCount(), start + 2);
    EXPECT_EQ(KLPostListCell::heightForPost(tall), tallHeight);
    EXPECT_EQ(KLPostListCell::heightForPost(plain), plainHeight);
    EXPECT_EQ(KLPostListCell::measurementCount(), start + 2) << "kept heights cost no measurement";
    // The kept heights are what a fresh card measures.
    cell->configCellWithPost(tall);
    // Asks the test's own cell, which measures outside the table and leaves the counter where it
    // was.
    EXPECT_EQ(cell->getHeight(), tallHeight);
    EXPECT_GT(tallHeight, plainHeight);

    // A count written back into the dictionary drops its height only.
    cell->configReplyNum(5);
    // The reply count was written into the tall post only, so these two calls cost one
    // measurement: start + 2 becomes start + 3.
    KLPostListCell::heightForPost(tall);
    KLPostListCell::heightForPost(plain);
    EXPECT_EQ(KLPostListCell::measurementCount(), start + 3);

    // Another dictionary, even with the same content, is measured for itself.
    auto copy = std::make_shared<Json>(*plain);
    EXPECT_EQ(KLPostListCell::heightForPost(copy), plainHeight);
    // Heights are looked up by identity, so the copy costs a measurement of its own although its
    // height is equal.
    EXPECT_EQ(KLPostListCell::measurementCount(), start + 4);

    // A released dictionary's height is not handed to whatever comes later.
    const Json* released = nullptr;
    {
        auto gone = std::make_shared<Json>(postItem(600003, {{"images", photos(6)}}));
        released = gone.get();
        // The table keeps only a weak reference, so the dictionary is freed at the end of this
        // block while its entry remains.
        KLPostListCell::heightForPost(gone);
    }
    auto later = std::make_shared<Json>(postItem(600004));
    const CGFloat laterHeight = KLPostListCell::heightForPost(later);
    // The allocator may or may not reuse the address. In both cases the plain height is expected;
    // the height kept for six photos would show that a stale entry was used.
    EXPECT_EQ(laterHeight, plainHeight) << (later.get() == released ? "same address" : "another address");
}

}  // namespace
