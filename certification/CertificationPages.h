#pragma once
// The operator's pages the certification screens open (paths under the web host's "static",
// opened through KLBookingWebPages).

inline constexpr const char* kCertificationQuestionsPage = "/h5/zhuanche/tazuli/html/rzqa.html";
inline constexpr const char* kInviteRulesPage = "/h5/zhuanche/invitcode.html";
inline constexpr const char* kDriverIntroductionPage = "/h5/zhuanche/driver_intro.html";
