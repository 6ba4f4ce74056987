#pragma once
// A group around a driver's trip in the older trip model, with its members and via points.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class ThroughPointEntity;

// One member of a group.
class GroupMemberEntity : public JSONModel {
public:
    std::string avatar;
    std::string cid;
    std::string gender;
    std::string name;

    KL_MODEL_DECLARE(GroupMemberEntity)
};

class GroupEntity : public JSONModel {
public:
    std::string carcolor;
    std::string carplate;
    std::string carlogo;
    std::int32_t cartype = 0;
    std::string cartypename;
    std::string cid;  // the driver
    std::string fromaddress;
    std::string frombusinessarea;
    std::string fromlat;
    std::string fromlon;
    std::string logo;
    std::string name;
    std::string toaddress;
    std::string tobusinessarea;
    std::string tolat;
    std::string tolon;
    std::string tripid;
    std::weak_ptr<NSObject> delegate;  // an observer; not part of the record
    std::vector<std::shared_ptr<GroupMemberEntity>> userList;         // "ulist"
    std::vector<std::shared_ptr<ThroughPointEntity>> throughPointList;  // "list"

    static JSONKeyMapper keyMapper() { return {{"ulist", "userList"}, {"list", "throughPointList"}}; }
    KL_MODEL_DECLARE(GroupEntity)
};
