#pragma once
// Where a request to the API comes from: the user's own (a tap, an opening, a pull), or the app
// on its own, of one kind (RepeatedRequests.h shares the connections by it). The code that sends
// on its own says so with a Background marker, set by the timer tick, the showing or the report
// that sends:
//
//     RepeatedRequests::Background tick(RepeatedRequests::Kind::Poll);
//     delegate->pollingMessage();
//
// Every request made on this thread while the marker lives is of its kind; without one, a
// request is the user's own. Markers nest, the innermost decides; one made with no kind marks
// what it covers as the user's own again. The roads to the API read the marker as the request is
// made; one that makes it later (the data-control layer, after its cache) keeps the origin it
// was handed.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace RepeatedRequests {

enum class Kind : std::uint8_t {
    Poll,     // the open chat's fetches on its timer or on a push for it
    Refresh,  // what a showing refreshes: a list's partner lookups, home's banners, the messages
              // on coming to the foreground or on a push that asks for them
    Report,   // what the app reports: the launch's version check and device, position, activity
};
inline constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::Report) + 1;

class Background {
public:
    explicit Background(std::optional<Kind> kind);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

private:
    std::optional<Kind> outer_;
};

// The innermost live marker's kind on this thread; none: the user's own.
std::optional<Kind> background();

}  // namespace RepeatedRequests
