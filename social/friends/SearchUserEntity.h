#pragma once
// Users in the shape of a user search, with their car: SearchUserEntity is one user found
// (every field optional), DriverListEntity a list of them, whose "list" is required.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class SearchUserEntity : public JSONModel {
public:
    std::string cid;
    std::string username;
    std::int32_t gender = 0;
    std::string avatar;
    std::string cartypename;
    std::string carplate;

    KL_MODEL_DECLARE(SearchUserEntity)
};

class DriverListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<SearchUserEntity>> list;

    static bool propertyIsOptional(std::string_view property) { return property != "list"; }
    KL_MODEL_DECLARE(DriverListEntity)
};
