#pragma once
// What the my-orders lists show when their first page fails while they hold no rows: besides
// the failure's toast, a mark over the table (KLWaterMarkView) with the blank-list picture, the
// failure's message and an orange "重新加载" that asks for the first page again. Without it
// the list would stay a blank page until a pull. The next request of the list hides the mark;
// a failure while rows are shown leaves them and shows no mark.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class KLWaterMarkView;

class TripListFailureMark {
public:
    static constexpr const char* kRetryTitle = "重新加载";

    // Shows the mark over the table, as large as its bounds; `retry` runs on the link.
    void show(const UIViewRef& table, const std::string& message, std::function<void()> retry);
    void hide();
    // The mark, while it shows (nullptr otherwise).
    std::shared_ptr<KLWaterMarkView> shown() const;

private:
    std::shared_ptr<KLWaterMarkView> mark_;
    // Held here, reached weakly by the link: the mark's button never calls into a list that left.
    std::shared_ptr<std::function<void()>> retry_ = std::make_shared<std::function<void()>>();
};
