#pragma once
// A departure of a driver's trip in the older trip model.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class JoinUserListEntity;

class SetoutEntity : public JSONModel {
public:
    std::string setoutId;  // "id"
    std::string startDay;
    std::string startTime;
    std::string startDate;
    std::string seatNum;  // seats offered
    std::string cost;
    std::vector<std::shared_ptr<JoinUserListEntity>> joinList;  // the passengers who joined
    std::string remark;
    std::string groupId;
    std::string tripId;
    std::string status;
    std::string closereason;
    std::string modifydate;

    static JSONKeyMapper keyMapper() {
        return {{"id", "setoutId"},       {"joinlist", "joinList"}, {"startdate", "startDate"},
                {"startday", "startDay"}, {"starttime", "startTime"}, {"tripid", "tripId"},
                {"groupid", "groupId"},   {"seatnum", "seatNum"}};
    }
    KL_MODEL_DECLARE(SetoutEntity)
};
