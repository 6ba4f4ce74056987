#pragma once
// The places and cities a user chose in the pickers, newest first, at most 20 per list, kept
// per user in the user's file cache:
// - sharedData ("_histroy_record_keys"): the location picker's places (the same place when the
//   addresses are equal);
// - interCitySharedData ("_histroy_intercity_key"): the address search's places (likewise);
// - interCitySearchSharedData ("_history_intercity_search_key"): the cities of the city
//   pickers (the same city when the city names are equal; a city without a name is not kept).
// A list belongs to the user it was read for: when the session changes ("AUTH_STATE_CHANGED")
// it reads that user's again, and it writes and clears only its user's cache.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/KLLocation.h"

inline constexpr const char* kLocationHistoryKey = "_histroy_record_keys";
inline constexpr const char* kInterCityHistoryKey = "_histroy_intercity_key";
inline constexpr const char* kInterCitySearchHistoryKey = "_history_intercity_search_key";

class LocateSearchHistory : public NSObject {
public:
    static constexpr std::size_t kMaxEntries = 20;

    static std::shared_ptr<LocateSearchHistory> sharedData();
    static std::shared_ptr<LocateSearchHistory> interCitySharedData();
    static std::shared_ptr<LocateSearchHistory> interCitySearchSharedData();

    // Keeps the key and reads the list of the user logged in now.
    void initWithKey(const std::string& key);
    const std::string& histortKey() const { return key_; }
    // The user the list was read for (nullopt: nobody logged in).
    const std::optional<std::string>& owner() const { return owner_; }

    const std::vector<KLLocationRef>& histories() const { return list_; }
    std::vector<KLLocationRef> recentRecordsWithMaxCount(long count) const;
    void addHistory(const KLLocationRef& location);
    void clearHistory();

    ~LocateSearchHistory() override;

private:
    void readForCurrentUser();
    void write() const;
    bool isCityList() const { return key_ == kInterCitySearchHistoryKey; }

    std::string key_;
    std::optional<std::string> owner_;
    std::vector<KLLocationRef> list_;
    std::shared_ptr<NSObject> sessionObserver_;
};
