#pragma once
// The companion feed's reading paths: the feeds ("/Post/searchPosts" by city, nearby, topic and
// near a post's destination; "/Post/getUserPosts"), one post ("/Post/getPost"), likes
// ("/Post/touchPosts") and the topics ("/Post/getPostCategories"). The feeds and the topics need
// no session; with one, "liked" is the viewer's. The viewer stands where the client information
// says, else at the user's last known position. Another user's "user_cid" answers 216, a value
// the server cannot take 215 (tools/simserver/README.md, "Companion posts").
//
// The scenario's pictures are served under /social/photos/NAME.jpg. Control (with --control):
// GET /__sim/posts?phone=P (the user's posts, newest first, each with its replies).

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

// Posts around a place: "nearby" takes own positions within this of the viewer, "nearDest"
// destinations within this of the centre.
inline constexpr double kNearbyPostsKm = 10.0;
inline constexpr double kNearDestinationKm = 5.0;

void registerSocialRoutes(ServerContext& context);
void serveSocialFiles(ServerContext& context, httplib::Server& server, bool control);

}  // namespace simserver
