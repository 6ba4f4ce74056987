#pragma once
// Fixture of the object database's tests: a fresh sandbox and the virtual clock, databases in
// the sandbox, the test classes, and the problems the layer logs collected instead of printed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/objectdb/RLMTestModels.h"
#include "tests/support/VirtualClockTest.h"

namespace kelotest {

class ObjectDbTest : public VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        previous_ = platform::setProblemHandler([this](std::string_view text) { problems.emplace_back(text); });
    }
    void TearDown() override {
        platform::setProblemHandler(previous_);
        VirtualClockTest::TearDown();
    }

    RLMRealmConfiguration configuration(const std::string& file = "test.realm", std::uint64_t version = 0) const {
        RLMRealmConfiguration c;
        c.path = dataRoot() + "/" + file;
        c.schemaVersion = version;
        c.objectClasses = {"TestRecord", "TestPerson", "TestChat", "TestImage", "TestPost"};
        return c;
    }
    RLMRealmPtr open(const std::string& file = "test.realm", std::uint64_t version = 0) {
        NSErrorPtr error;
        auto realm = RLMRealm::realmWithConfiguration(configuration(file, version), &error);
        EXPECT_TRUE(realm) << (error ? error->localizedDescription() : "");
        return realm;
    }

    static std::shared_ptr<TestPerson> person(std::int64_t id, const std::string& cid, const std::string& phone = "",
                                              int isMyFriend = 0, bool isExistPhone = false,
                                              const std::string& firstLetter = "#") {
        auto p = std::make_shared<TestPerson>();
        p->setValue("ID", id);
        p->setValue("cid", cid);
        p->setValue("phone", phone);
        p->setValue("isMyFriend", isMyFriend);
        p->setValue("isExistPhone", isExistPhone);
        p->setValue("firstLetter", firstLetter);
        return p;
    }
    // The IDs of the results' objects, in order.
    static std::vector<std::int64_t> ids(const RLMResultsPtr& results) {
        std::vector<std::int64_t> out;
        for (const auto& object : *results) out.push_back(object->get<std::int64_t>("ID"));
        return out;
    }
    // Whether a logged problem contains the text; forgets the problems seen so far.
    bool logged(const std::string& text) {
        bool found = false;
        for (const auto& p : problems) found = found || p.find(text) != std::string::npos;
        problems.clear();
        return found;
    }

    std::vector<std::string> problems;

private:
    platform::ProblemHandler previous_;
};

}  // namespace kelotest
