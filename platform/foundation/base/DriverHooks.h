#pragma once
// What the platform's services add to the driver, so that tests and scripted runs reach their
// stand-ins by name without the host knowing them:
//
// - Commands: a name and text arguments ("push.receive" with a payload, "payment.answer"
//   "success"), run by UIDriver::command() and by the script line `hook NAME ARG...`. A
//   command answers with an error or with text to show (a script prints it).
// - Busy checks: a service that is still at work on its own (a page loading, a map moving)
//   says so, and UIDriver::settle() keeps the clock going until none is. Work that waits on
//   real I/O (a page coming over the network) does not move with the virtual clock: the
//   service says so too, and settle() waits for it in real time before time moves on.
// - Work under way: what the app started and a script may wait for before it reads the screen
//   (requests and loads in flight, replies on their way into a store). Each kind registers a
//   probe that says how much of it is under way now; the command "api.idle" answers "not yet"
//   while any probe reports some. A probe is asked on the main thread and may read counts
//   other threads change. Work that waits for news (a long poll) is not work under way: it
//   would never let a script go on.
//
// A service registers its hooks once when it starts (a boot hook) and they stay for the run;
// registering a name again replaces its hook. Main thread only.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSError;

namespace platform {

struct DriverCommandResult {
    std::shared_ptr<NSError> error;  // nullptr when the command did its work
    std::string output;              // what it has to show, if anything
    // The awaited state is not there yet (a request still on its way): a script asks again
    // while the run loop turns, and fails with the error only when its wait runs out.
    bool pending = false;

    static DriverCommandResult done(std::string output = {}) { return {nullptr, std::move(output), false}; }
    static DriverCommandResult failed(const std::string& message);
    static DriverCommandResult notYet(const std::string& message);
};

using DriverCommand = std::function<DriverCommandResult(const std::vector<std::string>& arguments)>;

struct DriverCommandInfo {
    std::string name;
    // How it is called, for messages: "push.receive PAYLOAD".
    std::string usage;
};

void registerDriverCommand(const std::string& name, const std::string& usage, DriverCommand command);
void removeDriverCommand(const std::string& name);
bool hasDriverCommand(const std::string& name);
// Every registered command, by name.
std::vector<DriverCommandInfo> driverCommands();
// Runs a command; an unknown name is an error that lists the known ones. A command that
// answers with neither (an empty function) fails rather than passing silently.
DriverCommandResult runDriverCommand(const std::string& name, const std::vector<std::string>& arguments);

// True while the service works on its own.
using BusyCheck = std::function<bool()>;

// `onRealIO`, when given, tells whether the work the service is busy with now waits on real
// I/O.
void registerBusyCheck(const std::string& name, BusyCheck check, BusyCheck onRealIO = nullptr);
void removeBusyCheck(const std::string& name);
// The names of the checks that report busy now, by name.
std::vector<std::string> busyServices();
// Those of them busy waiting on real I/O.
std::vector<std::string> busyOnRealIO();

// How much of one kind of work is under way now.
using WorkProbe = std::function<std::size_t()>;

// `what` names the unit for messages: "request(s) in flight".
void registerWorkProbe(const std::string& name, const std::string& what, WorkProbe probe);
void removeWorkProbe(const std::string& name);

struct WorkUnderWay {
    std::string name;
    std::string what;
    std::size_t count = 0;
};
// The probes that report work now, by name.
std::vector<WorkUnderWay> workUnderWay();
// "3 request(s) in flight; 1 reply(ies) on their way into the chat store", or empty.
std::string describeWorkUnderWay(const std::vector<WorkUnderWay>& work);

// A count of work under way that any thread changes: each piece holds a token from begin(),
// counted until it is closed or dropped, whichever comes first.
class WorkCounter {
public:
    class Token {
    public:
        explicit Token(std::atomic<std::size_t>& count) : count_(count) { ++count_; }
        ~Token() { close(); }
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        void close() {
            if (open_.exchange(false)) --count_;
        }

    private:
        std::atomic<std::size_t>& count_;
        std::atomic<bool> open_{true};
    };

    std::shared_ptr<Token> begin() { return std::make_shared<Token>(count_); }
    std::size_t count() const { return count_.load(); }

private:
    std::atomic<std::size_t> count_{0};
};

}  // namespace platform
