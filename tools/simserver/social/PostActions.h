#pragma once
// What users do to companion posts: publish ("/Post/addPost"), read and write replies
// ("/Post/getPostRepliesList", "/Post/replyPost"), delete posts and replies and report a post.
// Each needs a session, and a "user_cid" sent must be the caller's own (216).
//
// addPost checks first for a repeat of the caller's post of the last hour (same content and
// photo ids) and answers that post's id, so a retry after a lost reply makes no second post;
// then the text (not blank, at most 500 characters), the topic, the places (all three of a
// place or none, coordinates in range, addresses at most 100 characters), the photos (at most
// 6 by "^", each issued to the caller (another's: 216) and on no other post) and the daily
// limit (1752). A reply is not blank and at most 500 GB18030 bytes, and answers the author or
// one of the post's repliers. A post is deleted by its author only (216 "无权删除他人的动态"), a
// reply by its author or the post's. A report names a configured reason and not the caller's
// own post; a repeat answers 0.

namespace simserver {

struct ServerContext;

void registerPostActionRoutes(ServerContext& context);

}  // namespace simserver
