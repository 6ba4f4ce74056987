#pragma once
// The post list of the URL route "postlist", chosen by a text key set on it by name before its
// view loads: "cat" a topic's posts (id `cat_id`, titled `cat_name`), "city" the city feed
// ("同城"), "nearby" the nearby feed ("附近"); any other key leaves the screen empty. The list
// is a child screen filling the content view.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/screens/KLBaseController.h"

class KLPostListController;

class KLPostListChooseController : public KLBaseController {
public:
    const std::string& type() const { return type_; }
    void setType(const std::string& type) { type_ = type; }
    std::int64_t cat_id() const { return cat_id_; }
    void setCat_id(std::int64_t id) { cat_id_ = id; }
    const std::string& cat_name() const { return cat_name_; }
    void setCat_name(const std::string& name) { cat_name_ = name; }
    // The list shown, once the view loaded.
    const std::shared_ptr<KLPostListController>& list() const { return list_; }

    void viewDidLoad() override;

private:
    std::string type_;
    std::int64_t cat_id_ = 0;
    std::string cat_name_;
    std::shared_ptr<KLPostListController> list_;
};
