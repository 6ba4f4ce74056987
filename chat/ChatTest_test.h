#pragma once
// The fixture of the chat's tests: the UI driver's fixture (virtual clock, key window, toasts
// visible), the wall clock on Wednesday 2016-07-27 10:36:00 in Shanghai, the API answered by
// the scripted transport, a logged-in user "me" with a record, and readers of the chat store.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "core/api/KLHttpClient.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"
#include "platform/services/managedstore/NSSortDescriptor.h"
#include "tests/support/Dates.h"
#include "tests/support/ScriptedForms.h"
#include "tests/support/UIDriverTest.h"

namespace chattest {

using FormFields = kelotest::FormFields;

class ChatTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        net().reset();
        net().install();
        platform::VirtualClock::setWallTime(kelotest::wallClock(2016, 7, 27, 10, 36));
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    }
    void TearDown() override {
        net().reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }

    static platform::ScriptedTransport& net() { return *platform::ScriptedTransport::shared(); }

    // Logs "me" in with a record: name, gender, role and avatar.
    static void logIn(const std::string& cid = "me") {
        KLAuth::saveSession(cid, "token-" + cid);
        GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(nlohmann::json{
            {"cid", cid}, {"name", "乘客小王"}, {"gender", "1"}, {"currentrole", 1}, {"logoUrl", "http://img.test/me.png"}}));
    }
    // The process ends: nothing it held in memory is left, and the next run logs in (its chat
    // store not opened yet: the next use of the store is the new run's).
    static void endRun() {
        platform::resetAllSingletons();
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        logIn();
    }
    // The path answers with the reply (code 0 unless it says otherwise).
    static platform::ScriptedRule& answer(const std::string& path, nlohmann::json reply) {
        return kelotest::answerJson(path, std::move(reply));
    }
    // The form fields of every request to the path, in the order they were sent.
    static std::vector<FormFields> sent(const std::string& path) { return kelotest::sentForms(path); }

    // The stored rows of a conversation, lowest id first.
    static std::vector<MessageInfoRef> storedRows(const std::string& key) {
        auto request = CoreDataManager_Chat::fetchRequestBySessionKeyEntityName(key, kMessageInfoEntityName);
        request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", true)});
        std::vector<MessageInfoRef> out;
        auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request);
        EXPECT_TRUE(rows);
        for (const auto& row : rows.value_or(std::vector<std::shared_ptr<NSManagedObject>>{}))
            out.push_back(std::dynamic_pointer_cast<MessageInfo>(row));
        return out;
    }
    // Messages of "me" a previous run of the app left in the store file (texts with their send
    // states, ids from 1), written on a connection of their own before this run opens the store.
    static void leftByLastRun(const std::string& key, const std::vector<std::pair<std::string, std::int64_t>>& messages) {
        MessageInfo::registerChatModel();
        auto coordinator = alloc<NSPersistentStoreCoordinator>(NSManagedObjectModel::modelNamed(kChatModelName));
        const ValueDictionary lightweight{{NSMigratePersistentStoresAutomaticallyOption, true},
                                          {NSInferMappingModelAutomaticallyOption, true}};
        ASSERT_TRUE(coordinator->addPersistentStoreWithType(
            NSSQLiteStoreType, "", NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName),
            lightweight));
        auto context = alloc<NSManagedObjectContext>(NSMainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
        std::int64_t id = 0;
        for (const auto& [text, status] : messages) {
            auto row = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName, context);
            ASSERT_TRUE(row);
            ++id;
            row->setValue("msgKey", key);
            row->setValue("messageId", id);
            row->setValue("createTime", std::to_string(1469586900000 + id * 1000));
            row->setValue("content", text);
            row->setValue("messageStyle", std::int64_t{1});
            row->setValue("messageShowType", std::int64_t{1});
            row->setValue("messageType", std::int64_t{1});
            row->setValue("senderId", std::string("me"));
            row->setValue("receiverId", key.substr(key.find('_') + 1));
            row->setValue("sendStatus", status);
        }
        ASSERT_TRUE(context->save());
    }
    // The ids a request returns, in its order.
    static std::vector<std::int64_t> idsOf(const NSFetchRequest& request) {
        std::vector<std::int64_t> out;
        auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(request);
        EXPECT_TRUE(rows);
        for (const auto& row : rows.value_or(std::vector<std::shared_ptr<NSManagedObject>>{}))
            out.push_back(row->get<std::int64_t>("messageId"));
        return out;
    }
};

}  // namespace chattest
