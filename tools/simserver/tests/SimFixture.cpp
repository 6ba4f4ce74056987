/*
 * Gives each test a running server on its own data folder and hands out clients that hold a
 * session token. SetUp makes the folder once, while startServer replaces whatever server is
 * running, so a test can restart on the same data. Signing up sends a check code and reads it back
 * from the control interface's outbox before logging in with it.
 */
#include "tools/simserver/tests/SimFixture.h"

#include <random>

namespace simtest {

std::string defaultScenarioPath() { return std::string(KELO_SIMSERVER_SOURCE_DIR) + "/scenarios/default.json"; }

std::string makeTempFolder(const std::string& prefix) {
    // Two random numbers make a clash between test runs unlikely; create_directories would accept
    // an existing folder silently.
    std::random_device random;
    const auto folder = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

void SimFixture::SetUp() {
    folder_ = makeTempFolder("simserver-test-");
    startServer();
}

void SimFixture::TearDown() {
    stopServer();
    // With an error_code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void SimFixture::startServer(bool fresh, bool control, bool scenario) {
    // The old server must let go of the data folder before a new one opens it.
    stopServer();
    simserver::ServerOptions options;
    // Port 0 lets the system pick a free port, so the real one is known only after start.
    options.apiPort = 0;
    options.webPort = 0;
    options.dataFolder = folder_;
    options.fresh = fresh;
    options.control = control;
    options.passwordRounds = kTestPasswordRounds;
    if (scenario) options.scenarios.push_back(defaultScenarioPath());
    options.log = [](const std::string&) {};
    adjustOptions(options);
    server_ = std::make_unique<simserver::SimServer>(options);
    auto error = server_->start();
    ASSERT_FALSE(error) << *error;
}

void SimFixture::stopServer() {
    if (server_) server_->stop();
    server_.reset();
}

std::string SimFixture::latestCode(const std::string& phone) {
    auto reply = getJson(apiPort(), "/__sim/outbox?phone=" + phone);
    if (!reply.is_object() || reply["messages"].empty()) return {};
    return reply["messages"][0].value("code", "");
}

OperatorClient SimFixture::signUp(const std::string& phone) {
    OperatorClient c = client();
    auto sent = c.post("/User/sendCode", {{"mpno", c.encrypt(phone)}, {"type", "4"}});
    EXPECT_EQ(sent["code"], 0) << sent.dump();
    auto login = c.post("/User/userLoginWithCode", {{"mpno", c.encrypt(phone)}, {"code", latestCode(phone)}});
    EXPECT_EQ(login["code"], 0) << login.dump();
    c.token = login["userinfo"].value("token", "");
    return c;
}

OperatorClient SimFixture::logIn(const std::string& phone, const std::string& password) {
    OperatorClient c = client();
    auto login = c.post("/User/userLogin", {{"mpno", c.encrypt(phone)}, {"password", c.encrypt(password)}});
    EXPECT_EQ(login["code"], 0) << login.dump();
    c.token = login["userinfo"].value("token", "");
    return c;
}

}  // namespace simtest
