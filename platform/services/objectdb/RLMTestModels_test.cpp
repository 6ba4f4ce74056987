/*
 * Gives the test classes their stored columns, keys and defaults. TestPerson and TestPost name
 * TestRecord as their base and take the integer key ID from it instead of listing it again.
 */
#include "platform/services/objectdb/RLMTestModels.h"

namespace kelotest {

RLM_OBJECT_DEFINE(TestRecord, RLMObject) {
    schema.integer("ID").primaryKey("ID");
}

RLM_OBJECT_DEFINE(TestPerson, TestRecord) {
    schema.text("cid", "")
        .text("phone", "")
        .text("name")
        .integer("isMyFriend")
        .boolean("isExistPhone")
        .doubleNumber("score")
        .text("firstLetter", "#")
        .indexed("cid");
}

RLM_OBJECT_DEFINE(TestChat, RLMObject) {
    // The date default is a function, so the time is taken when it is called and not when the
    // schema is built.
    schema.text("friendCid", "")
        .integer("friendGender", 1)
        .date("lastChattingDate")
        .integer("visible", 1)
        .text("lastUnreadMsg", "")
        .text("lastReadMsg", "")
        .integer("unreadMsgsCount")
        .text("keyPath", "")
        .primaryKey("keyPath")
        .defaultValue("lastChattingDate", [] { return Value(NSDate::date()); });
}

RLM_OBJECT_DEFINE(TestImage, RLMObject) {
    schema.text("pid", "").data("image");
}

RLM_OBJECT_DEFINE(TestPost, TestRecord) {
    schema.data("paramsData").list("images", "TestImage");
}

}  // namespace kelotest
