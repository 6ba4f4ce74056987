// The friend store on the main thread, in a store of the benchmark's own.
//
// ContactsSync: an address book of 1,000 people read into a store that already holds their
// 1,000 records (marks cleared, each entry matched by phone and written); the upload is skipped
// as the list is unchanged. Goal: at most 250 ms.
// FriendListSync: a new friend list of 300 partner records applied (every mark cleared, each
// entry matched and written as a friend, the change posted). Goal: at most 100 ms.
// ContactsRead: an address book of 100,000 people read as the app reads it (the list of values
// the sync walks), the peak resident memory over the process's before the read; Value_bytes is
// what every value of every reply, store and default costs. Goal: peak at most 256 MiB over.
// ContactSearchKeystroke: one keystroke of the contacts search, the filter run on its queue
// over 2,000 address-book names (Chinese, Latin and numbers) for a two-letter key. Goal: at
// most 20 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "core/util/ApplicationUtils.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/contacts/ABAddressBook.h"
#include "shell/session/KLFriendManger.h"
#include "social/friends/KLContactListController.h"
#include "ResidentMemory.h"

namespace {

constexpr int kBookPeople = 1000;
constexpr int kListFriends = 300;

std::string benchPhone(int i) { return std::to_string(13900000000LL + i); }

struct FriendBenchEnvironment {
    std::string root;
    FriendBenchEnvironment() {
        char pattern[] = "/tmp/kelo-friends-bench-XXXXXX";
        root = ::mkdtemp(pattern) ? pattern : "/tmp";
        platform::loadSettings({"--data-dir", root});
        kelo::bench::useAppResources();
        KLAuth::saveSession("me", "token-me");
    }
    ~FriendBenchEnvironment() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    static FriendBenchEnvironment& shared() {
        static FriendBenchEnvironment environment;
        return environment;
    }
};

void runLoopUntil(const std::function<bool()>& done) {
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate until = NSDate::dateWithTimeIntervalSinceNow(30);
    while (!done() && NSDate::date().timeIntervalSinceDate(until) < 0)
        loop->runMode(loop->currentMode(), NSDate::dateWithTimeIntervalSinceNow(0.001));
}

void ContactsSync(benchmark::State& state) {
    FriendBenchEnvironment::shared();
    static const std::string surnames[] = {"张", "李", "王", "Tom ", "赵", "陈", "#"};
    std::vector<platform::addressbook::Contact> people;
    std::string phones;
    for (int i = 0; i < kBookPeople; ++i) {
        people.push_back({std::to_string(i), surnames[i % 7], {{kABPersonPhoneMobileLabel, benchPhone(i)}}, std::nullopt});
        phones += (i ? "," : "") + benchPhone(i);
    }
    platform::addressbook::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
    platform::addressbook::setContacts(people);
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(NSString_Encoding::md5String(phones)), "contactsTagStr");
    const std::string syncKey = "synchroContactInfoTime_me";
    auto once = [&] {
        defaults->removeObjectForKey(syncKey);
        KLFriendManger::synchroLocalAddServerContactInfo();
        runLoopUntil([&] { return defaults->stringForKey(syncKey).has_value(); });
    };
    once();  // the records exist from here on
    for (auto _ : state) once();
    state.counters["People"] = kBookPeople;
}
BENCHMARK(ContactsSync)->Unit(benchmark::kMillisecond)->Iterations(5);

void ContactsRead(benchmark::State& state) {
    FriendBenchEnvironment::shared();
    const int count = static_cast<int>(state.range(0));
    static const std::string surnames[] = {"张", "李", "王", "Tom ", "赵", "陈", "#"};
    {
        std::vector<platform::addressbook::Contact> people;
        people.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            people.push_back({std::to_string(i), surnames[i % 7] + std::to_string(i),
                              {{kABPersonPhoneMobileLabel, benchPhone(i)}}, std::nullopt});
        platform::addressbook::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
        platform::addressbook::setContacts(people);
    }
    double overMiB = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        const double before = kelo::bench::statusKilobytes("VmRSS");
        kelo::bench::resetPeakResidentSet();
        bool read = false;
        ApplicationUtils::getContactsList([&](const ValueDictionary& contacts) {
            const ValueArray* list = contacts["list"].array();
            listed = list ? list->size() : 0;
            read = true;
        });
        runLoopUntil([&] { return read; });
        overMiB = std::max(overMiB, (kelo::bench::statusKilobytes("VmHWM") - before) / 1024);
    }
    state.counters["People"] = count;
    state.counters["Listed"] = static_cast<double>(listed);
    state.counters["peak_over_MiB"] = overMiB;
    state.counters["Value_bytes"] = sizeof(Value);
    state.counters["NSData_bytes"] = sizeof(NSData);
}
BENCHMARK(ContactsRead)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void FriendListSync(benchmark::State& state) {
    FriendBenchEnvironment::shared();
    nlohmann::json friends = nlohmann::json::array();
    for (int i = 0; i < kListFriends; ++i) {
        friends.push_back({{"user_info",
                            {{"cid", "F" + std::to_string(i)},
                             {"name", "好友" + std::to_string(i)},
                             {"gender", 1 + i % 2},
                             {"logourl", ""},
                             {"driver_state", i % 4 == 0 ? 3 : 0},
                             {"stats", {{"booking_pay_num", i % 9}, {"booking_serve_num", i % 5}}}}},
                           {"phone", NSString_Encoding::DESEncryptWithKey(benchPhone(i), KLBundleSettings::phoneCipherKey()).value_or("")},
                           {"last_ride_time", "20260105083000"}});
    }
    KLFriendManger::saveLocalMyFriendsList(friends);  // the records exist from here on
    for (auto _ : state) {
        KLFriendManger::removeLocalAllMyFriends();
        KLFriendManger::updateLocalMyFriends(friends);
    }
    state.counters["Friends"] = kListFriends;
}
BENCHMARK(FriendListSync)->Unit(benchmark::kMillisecond)->Iterations(5);

void ContactSearchKeystroke(benchmark::State& state) {
    static const std::string surnames[] = {"张", "李", "王", "赵", "陈", "刘", "杨", "黄"};
    static const std::string given[] = {"三", "四", "伟", "芳", "娜", "敏", "静", "磊", "强", "洋"};
    KLContactListController::Entries entries;
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        if (i % 10 == 8) name = "Tom Lee " + std::to_string(i);
        else if (i % 10 == 9) name = benchPhone(i);
        else name = surnames[i % 8] + given[(i / 8) % 10] + given[(i / 80) % 10];
        entries.push_back({{"contactName", name}, {"phone", benchPhone(i)}});
    }
    std::size_t found = 0;
    for (auto _ : state) {
        auto results = KLContactListController::filterWithSearchContent("zs", entries);
        found = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["Contacts"] = 2000;
    state.counters["Found"] = static_cast<double>(found);
}
BENCHMARK(ContactSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
