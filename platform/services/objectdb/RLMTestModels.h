#pragma once
// Stored classes for the object database's tests, shaped like the app's: an integer-keyed
// record base with subclasses, a text-keyed row with defaults, and a list of keyless
// objects. Defined in RLMTestModels_test.cpp, so only the test program has them.

#include <string>

#include "platform/services/objectdb/RLMRealm.h"

namespace kelotest {

// A record with an integer primary key "ID".
class TestRecord : public RLMObject {
    RLM_OBJECT(TestRecord)
    std::int64_t ID() const { return get<std::int64_t>("ID"); }
    void setID(std::int64_t id) { setValue("ID", id); }
};

// A person: texts, integer and boolean flags, a double, an optional text.
class TestPerson : public TestRecord {
    RLM_OBJECT(TestPerson)
    std::string cid() const { return get<std::string>("cid"); }
    void setCid(const std::string& cid) { setValue("cid", cid); }
    std::string phone() const { return get<std::string>("phone"); }
    int isMyFriend() const { return get<int>("isMyFriend"); }
    std::string firstLetter() const { return get<std::string>("firstLetter"); }
};

// A text-keyed row whose new objects take defaults, one computed ("now").
class TestChat : public RLMObject {
    RLM_OBJECT(TestChat)
    std::string keyPath() const { return get<std::string>("keyPath"); }
    std::string friendCid() const { return get<std::string>("friendCid"); }
    int unreadMsgsCount() const { return get<int>("unreadMsgsCount"); }
    NSDate lastChattingDate() const { return get<NSDate>("lastChattingDate"); }
};

// A keyless object reached through a list.
class TestImage : public RLMObject {
    RLM_OBJECT(TestImage)
    std::string pid() const { return get<std::string>("pid"); }
};

// A record with data and an ordered list of images.
class TestPost : public TestRecord {
    RLM_OBJECT(TestPost)
    std::shared_ptr<RLMArray> images() const { return list("images"); }
};

}  // namespace kelotest
