#pragma once
// The fixture of the post detail's tests: the feed fixture, a navigation stack holding the
// detail for a post id, and reply records and pages as the server sends them.

#include <functional>
#include <memory>
#include <string>

#include "social/detail/KLPostDetailController.h"
#include "social/feed/SocialFeedTest_test.h"

namespace socialtest {

// A reply as "/Post/getPostRepliesList" and "/Post/replyPost" deliver it.
inline Json replyItem(long long id, const std::string& userCid, const std::string& name, Json extra = Json::object()) {
    Json reply = {{"reply_id", std::to_string(id)},
                  {"post_cid", "600001"},
                  {"user_cid", userCid},
                  {"re_user_name", ""},
                  {"reply_user_info", {{"name", name}, {"gender", "1"}, {"logourl", ""}}},
                  {"content", "留言" + std::to_string(id)},
                  {"create_time", "20160727160000"}};
    for (const auto& [key, value] : extra.items()) reply[key] = value;
    return reply;
}

inline Json replyPage(int count, long long first = 9101, const std::string& userCid = "u-5") {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(replyItem(first + i, userCid, "回复者" + std::to_string(i)));
    return Json{{"code", 0}, {"message", ""}, {"list", list}};
}

class PostDetailTest : public SocialFeedTest {
protected:
    void TearDown() override {
        close();
        SocialFeedTest::TearDown();
    }
    // Between the cases of a table: no rule or request of the last case left.
    static void freshNet() {
        net().reset();
        net().install();
        net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
    }
    // A toast takes the touches while it shows.
    void letToastsGo() {
        advance(5);
        ui.settle();
    }
    static void answerPost(const Json& post) { answer("/Post/getPost", Json{{"code", 0}, {"data", post}}); }
    // The first page as given, every later page empty.
    static void answerReplies(const Json& page) {
        answer("/Post/getPostRepliesList", Json{{"code", 0}, {"list", Json::array()}});
        net().on("POST", "*/Post/getPostRepliesList").whenBodyContains("page=1&").replyJson(200, page).header("Content-Type", "text/html");
    }

    std::shared_ptr<KLPostDetailController> open(const std::string& postId, bool popKeyboard = false,
                                                 const std::function<void(KLPostDetailController&)>& prepare = nullptr) {
        if (!nav) nav = showNavigation();
        auto detail = alloc<KLPostDetailController>();
        detail->init();
        detail->setPost_id(postId);
        detail->setIsPopKeyboard(popKeyboard);
        if (prepare) prepare(*detail);
        nav->pushViewController(detail, false);
        ui.settle();
        settle();
        ui.settle();
        return detail;
    }
    void close() {
        if (!nav) return;
        if (auto field = nav->topViewController()) field->view()->endEditing(true);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        settle();
        nav.reset();
        window->setRootViewController(nullptr);
        ui.settle();
    }

    std::shared_ptr<UINavigationController> nav;
};

}  // namespace socialtest
