// The job line of a user on a label, with the industry list from a peer through the older
// client.

#include "core/api/ApiTestFixture_test.h"

#include <filesystem>

#include "core/api/HttpManager.h"
#include "core/model/UserInfoEntity.h"
#include "platform/foundation/runloop/Dispatch.h"

namespace {

class FakeLabel : public NSObject {
public:
    void setText(const std::string& text) { texts.push_back(text); }
    std::vector<std::string> texts;
};

class UserJobLine : public kelotest::ApiTest {
protected:
    void answerIndustries() {
        peer.answer("/V3/User/getIndustries", 200,
                    R"({"code": 0, "message": "ok", "industries": [{"id": 1, "name": "IT"}, {"id": 4, "name": "金融"}]})");
    }
    // Lets every block already on the main queue run.
    bool drainMainQueue() {
        bool marked = false;
        dispatch_async(dispatch_get_main_queue(), [&marked] { marked = true; });
        return waitFor([&] { return marked; });
    }
};

TEST_F(UserJobLine, WithoutAnIndustryAtOnce) {
    for (const char* json : {R"({})", R"({"user_profile_info": {"industry_id": 0}, "personality": {"profession": "设计"}})"}) {
        SCOPED_TRACE(json);
        auto label = std::make_shared<FakeLabel>();
        UserInfoEntity::fromJSONString(json)->setJobDescriptionOfLabel(label);
        ASSERT_EQ(label->texts.size(), 1u);
        EXPECT_EQ(label->texts[0], std::string(json).size() > 2 ? "  设计" : "  保持神秘中");
    }
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(UserJobLine, IndustryNamedByTheListCachedForADay) {
    answerIndustries();
    auto label = std::make_shared<FakeLabel>();
    auto user = UserInfoEntity::fromJSONString(
        R"({"personality": {"profession": "设计"}, "user_profile_info": {"industry_id": 4}})");
    user->setJobDescriptionOfLabel(label);
    EXPECT_TRUE(label->texts.empty());
    ASSERT_TRUE(waitFor([&] { return !label->texts.empty(); }));
    EXPECT_EQ(label->texts, std::vector<std::string>{"金融  设计"});
    ASSERT_EQ(peer.requestsTo("/V3/User/getIndustries").size(), 1u);

    // The next line comes from the stored list, still on the main queue.
    auto other = std::make_shared<FakeLabel>();
    UserInfoEntity::fromJSONString(R"({"user_profile_info": {"industry_id": 1}})")->setJobDescriptionOfLabel(other);
    EXPECT_TRUE(other->texts.empty());
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(other->texts, std::vector<std::string>{"IT  保持神秘中"});
    EXPECT_EQ(peer.requestsTo("/V3/User/getIndustries").size(), 1u);
}

TEST_F(UserJobLine, UnknownIndustryLeavesTheLabel) {
    answerIndustries();
    auto label = std::make_shared<FakeLabel>();
    UserInfoEntity::fromJSONString(R"({"user_profile_info": {"industry_id": 9}})")->setJobDescriptionOfLabel(label);
    // The list is stored in the same pass that reads it.
    const std::string stored = HttpManager::replyCachePath("V3/User/getIndustries", {});
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(stored); }));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_TRUE(label->texts.empty());
}

}  // namespace
