#pragma once
// The reply of "/User/getStartupPageUrl" as typed records (every field optional): the
// operator's startup pages and how long one shows ("show_time", milliseconds). The launch
// page reads the reply as a dictionary of the same shape.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class StartupPageEntity : public JSONModel {
public:
    std::int64_t _id = 0;        // "id"
    std::string page_url;        // the picture
    std::string link_url;        // opened on a tap
    std::int64_t width = 0;      // pixels
    std::int64_t height = 0;
    std::string start_time;
    std::string end_time;
    std::string _description;    // "description"
    std::string create_time;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}, {"description", "_description"}}; }
    KL_MODEL_DECLARE(StartupPageEntity)
};

class StartupPageListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<StartupPageEntity>> startupPages;
    double show_time = 3500;

    KL_MODEL_DECLARE(StartupPageListEntity)
};
