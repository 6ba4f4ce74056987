#pragma once
// Reviews of finished rides: each side of a boarded ride rates the other once ("p2d": the
// passenger about the driver, "d2p": the reverse), the reviewed user answers once within
// three days of the review and may appeal it once; lists of received and written reviews with
// the statistics computed from them. A text holding a word of the world's forbidden list is
// refused with the words and their replacements and stores nothing. Another user's ride or
// review answers 216, a value the server cannot take 215 (tools/simserver/README.md,
// "Ratings").
//
// Control (with --control): GET /__sim/reviews?ride_id= (the ride's reviews as stored) and
// POST /__sim/review {"id", "complaint": 2|3} (the service decides an appeal).

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace httplib {
class Server;
}

namespace simserver {

class World;
struct ServerContext;
struct User;

namespace ratings {

// A review older than this can no longer be answered.
inline constexpr double kReviewAnswerWindow = 3 * 86400.0;

// The scenario's "ratings": {"forbidden_words": [{"keyword", "replace_word"}],
// "reviews": [{"ride", "direction", "score", "content", "time", "one2one", "ontime", "clean",
// "answer"}]}.
std::optional<std::string> loadScenarioParts(World& world, const nlohmann::json& scenario);

// Puts into a user's simple record the latest received review in each role
// ("as_driver_last_review", "as_passenger_last_review"; left out for a role without reviews),
// as the viewer sees them. The review figures are the record's own "stat_info"
// (World::statRecord).
void addReceivedReviews(ServerContext& ctx, const User& user, std::int64_t viewerId, nlohmann::json& record);

}  // namespace ratings

void registerRatingsRoutes(ServerContext& context);
void serveRatingsControl(ServerContext& context, httplib::Server& server, bool control);

}  // namespace simserver
