#pragma once
// A server of its own for each test: fresh world in a temporary folder, free ports, the
// control interface on, the default scenario loaded unless a test asks otherwise.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"
#include "tools/simserver/tests/OperatorClient.h"

namespace simtest {

std::string defaultScenarioPath();
// A new empty folder under the system's temporary folder, removed by the fixture.
std::string makeTempFolder(const std::string& prefix);

class SimFixture : public ::testing::Test {
protected:
    // PBKDF2 rounds of the test servers' password hashes: a login checks one, and the tests log
    // in hundreds of times.
    static constexpr int kTestPasswordRounds = 100;

    void SetUp() override;
    // A test's own settings of the server, before it starts.
    virtual void adjustOptions(simserver::ServerOptions&) {}
    void TearDown() override;

    // Starts (or restarts, keeping the world) the server.
    void startServer(bool fresh = true, bool control = true, bool scenario = true);
    void stopServer();

    OperatorClient client() { return OperatorClient(server_->apiPort(), ClientKeys::fromResources()); }
    int apiPort() const { return server_->apiPort(); }
    int webPort() const { return server_->webPort(); }
    simserver::SimServer& server() { return *server_; }

    // The newest check code the outbox holds for the phone (empty when none).
    std::string latestCode(const std::string& phone);
    // Signs up (check-code login) and returns the client holding the session.
    OperatorClient signUp(const std::string& phone);
    // A client logged in with the password.
    OperatorClient logIn(const std::string& phone, const std::string& password);

    std::string folder_;
    std::unique_ptr<simserver::SimServer> server_;
};

}  // namespace simtest
