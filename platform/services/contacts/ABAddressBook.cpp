/*
 * Serves an address book from a process-wide fixture that holds the people, the permission, the
 * user's prepared answer and whether a book can be opened. Tests fill it through
 * platform::addressbook, scripts through three driver commands that end in the same setters. Book
 * objects carry no state: every listing reads the fixture under its mutex and checks the
 * permission at that moment. An access request settles the permission at once but delivers the
 * answer later on the main queue.
 */
#include "platform/services/contacts/ABAddressBook.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/text/UTF16.h"

namespace {

// The mutex guards all the other fields; hold it for each read or write.
struct Fixture : NSObject {
    std::mutex mutex;
    std::vector<ABRecordRef> people;
    ABAuthorizationStatus status = kABAuthorizationStatusNotDetermined;
    bool userGrants = true;
    bool available = true;
    int requests = 0;
};

// Callers keep the returned pointer in a local declared before their lock guard, so the mutex is
// unlocked before the fixture can be released, even if reset() runs meanwhile.
std::shared_ptr<Fixture> fixture() {
    return platform::Singleton<Fixture>::shared();
}

// Walks code points rather than UTF-16 units, because characters from U+20000 up take two units.
// "张" (U+5F20) falls in the first range; kana such as U+3042 and Hangul such as U+AC00 lie outside
// both, so names written only in those do not count.
bool hasHanCharacter(const std::string& text) {
    const std::u16string units = platform::utf16(text);
    for (std::size_t i = 0; i < units.size();) {
        std::size_t next = i + 1;
        const char32_t c = platform::codePointAt(units, i, &next);
        if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0x20000 && c <= 0x2FA1F)) return true;
        i = next;
    }
    return false;
}

// Turns the short names of a people file into the system's label constants; any other text passes
// through as a custom label.
std::string phoneLabelNamed(const std::string& name) {
    if (name == "mobile") return kABPersonPhoneMobileLabel;
    if (name == "main") return kABPersonPhoneMainLabel;
    if (name == "home") return kABHomeLabel;
    if (name == "work") return kABWorkLabel;
    return name;
}

std::optional<ABAuthorizationStatus> authorizationStatusNamed(const std::string& name) {
    if (name == "notDetermined") return kABAuthorizationStatusNotDetermined;
    if (name == "restricted") return kABAuthorizationStatusRestricted;
    if (name == "denied") return kABAuthorizationStatusDenied;
    if (name == "authorized") return kABAuthorizationStatusAuthorized;
    return std::nullopt;
}

// Reads the whole file before touching the fixture: a failure at any person returns early and
// leaves the earlier people in place.
platform::DriverCommandResult contactsHookPeople(const std::vector<std::string>& args) {
    using platform::DriverCommandResult;
    if (args.size() != 1) return DriverCommandResult::failed("contacts.people expects FILE or empty");
    if (args[0] == "empty") {
        platform::addressbook::setContacts({});
        return DriverCommandResult::done("0 people");
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) return DriverCommandResult::failed("contacts.people: cannot read " + args[0]);
    // With exceptions switched off, malformed text gives a discarded value, which is not an array,
    // so it gets the same message as valid JSON of another shape.
    const nlohmann::json people = nlohmann::json::parse(in, nullptr, false);
    if (!people.is_array()) return DriverCommandResult::failed("contacts.people: " + args[0] + " is not a JSON list of people");
    // Photo names are taken relative to the people file, so the two can be moved together; an
    // absolute photo path replaces the folder.
    const std::filesystem::path folder = std::filesystem::path(args[0]).parent_path();
    std::vector<platform::addressbook::Contact> contacts;
    for (std::size_t i = 0; i < people.size(); ++i) {
        const nlohmann::json& p = people[i];
        const std::string where = "contacts.people: person " + std::to_string(i);
        if (!p.is_object()) return DriverCommandResult::failed(where + " is not an object");
        platform::addressbook::Contact contact;
        // A missing name stays empty, which is allowed; a name that is present but not a string is
        // refused.
        for (auto [key, target] : {std::pair{"firstName", &contact.firstName}, std::pair{"lastName", &contact.lastName}}) {
            if (!p.contains(key)) continue;
            if (!p[key].is_string()) return DriverCommandResult::failed(where + ": \"" + key + "\" is not a text");
            *target = p[key].get<std::string>();
        }
        // The fallback applies only when the key is missing; "phones": null is present and is
        // refused as not a list.
        const nlohmann::json phones = p.value("phones", nlohmann::json::array());
        if (!phones.is_array()) return DriverCommandResult::failed(where + ": \"phones\" is not a list");
        for (const nlohmann::json& phone : phones) {
            if (!phone.is_object() || !phone.contains("number") || !phone["number"].is_string())
                return DriverCommandResult::failed(where + ": a phone needs a \"number\" text");
            // A phone without a label becomes a mobile one.
            contact.phones.emplace_back(phoneLabelNamed(phone.value("label", "mobile")), phone["number"].get<std::string>());
        }
        if (p.contains("photo")) {
            if (!p["photo"].is_string()) return DriverCommandResult::failed(where + ": \"photo\" is not a file name");
            const std::filesystem::path photo = folder / p["photo"].get<std::string>();
            auto data = NSData::dataWithContentsOfFile(photo.string());
            if (!data) return DriverCommandResult::failed(where + ": cannot read " + photo.string());
            // The bytes are copied into the contact now, so the photo file is not needed
            // afterwards.
            contact.photo = std::move(*data);
        }
        contacts.push_back(std::move(contact));
    }
    // Counted before the move below, which gives the list away.
    const std::size_t count = contacts.size();
    platform::addressbook::setContacts(std::move(contacts));
    return DriverCommandResult::done(std::to_string(count) + " people");
}

// The value is never read; the constant exists so that its initialiser registers the hook.
[[maybe_unused]] const bool kAddressBookDriverHooks = platform::registerBootHook("ABAddressBook.driverHooks", 0, [] {
    platform::registerDriverCommand("contacts.people", "contacts.people FILE|empty", contactsHookPeople);
    platform::registerDriverCommand("contacts.auth", "contacts.auth notDetermined|restricted|denied|authorized",
                                    [](const std::vector<std::string>& args) {
                                        // A wrong number of arguments and an unknown name both end
                                        // as nullopt and share one message.
                                        auto status = args.size() == 1 ? authorizationStatusNamed(args[0]) : std::nullopt;
                                        if (!status)
                                            return platform::DriverCommandResult::failed(
                                                "contacts.auth expects notDetermined, restricted, denied or authorized");
                                        platform::addressbook::setAuthorizationStatus(*status);
                                        return platform::DriverCommandResult::done(args[0]);
                                    });
    platform::registerDriverCommand("contacts.answer", "contacts.answer grant|deny", [](const std::vector<std::string>& args) {
        if (args.size() != 1 || (args[0] != "grant" && args[0] != "deny"))
            return platform::DriverCommandResult::failed("contacts.answer expects grant or deny");
        // Only prepares the answer: it matters for a request made while the status is not
        // determined and does not alter a status already settled.
        platform::addressbook::setUserAnswer(args[0] == "grant");
        return platform::DriverCommandResult::done(args[0]);
    });
});

}  // namespace

std::optional<std::string> ABMultiValue::valueAtIndex(std::size_t index) const {
    if (index >= entries_.size()) return std::nullopt;
    return entries_[index].second;
}

std::optional<std::string> ABMultiValue::labelAtIndex(std::size_t index) const {
    if (index >= entries_.size()) return std::nullopt;
    return entries_[index].first;
}

// The phone list is created even when it has no entries, so phoneNumbers() is not null and a
// person without phones has a count of 0.
ABPerson::ABPerson(std::string firstName, std::string lastName,
                   std::vector<std::pair<std::string, std::string>> phones, std::optional<NSData> imageData)
    : firstName_(std::move(firstName)),
      lastName_(std::move(lastName)),
      phones_(alloc<ABMultiValue>(std::move(phones))),
      imageData_(std::move(imageData)) {}

// One Han part is enough to choose the family-first form: "Tom" with family name "李" gives "李Tom".
// With both parts empty the result is empty, which ABRecordCopyCompositeName turns into nullopt.
std::string ABPerson::compositeName() const {
    if (firstName_.empty()) return lastName_;
    if (lastName_.empty()) return firstName_;
    if (hasHanCharacter(firstName_) || hasHanCharacter(lastName_)) return lastName_ + firstName_;
    return firstName_ + " " + lastName_;
}

// Permission is checked at each call, not when the book was opened, so a book made before the
// grant lists people after it. The result is a copy of the list that shares the person objects.
std::vector<ABRecordRef> ABAddressBook::allPeople() const {
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    if (f->status != kABAuthorizationStatusAuthorized) return {};
    return f->people;
}

// Permission plays no part here: a book opens even when access is denied and is then empty. The
// error is written only on failure, so a caller should test the returned pointer.
ABAddressBookRef ABAddressBookCreateWithOptions(const ValueDictionary&, NSErrorPtr* error) {
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    if (!f->available) {
        if (error) *error = NSError::errorWithDomain(ABAddressBookErrorDomain, kABOperationNotPermittedByStoreError);
        return nullptr;
    }
    return alloc<ABAddressBook>();
}

ABAddressBookRef ABAddressBookCreate() {
    return ABAddressBookCreateWithOptions({}, nullptr);
}

ABAuthorizationStatus ABAddressBookGetAuthorizationStatus() {
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    return f->status;
}

// A null book ends the call before anything happens: no request is counted and the handler is not
// called.
void ABAddressBookRequestAccessWithCompletion(const ABAddressBookRef& book,
                                              ABAddressBookRequestAccessCompletionHandler completion) {
    if (!book) return;
    bool granted = false;
    {
        auto f = fixture();
        std::lock_guard lock(f->mutex);
        // Counts every request with a book, also when the status was settled earlier or no handler
        // was given.
        ++f->requests;
        // The prepared answer is used only while nobody has decided. With the defaults the first
        // request turns not determined into authorized; a later one with userGrants false still
        // finds it authorized.
        if (f->status == kABAuthorizationStatusNotDetermined) {
            f->status = f->userGrants ? kABAuthorizationStatusAuthorized : kABAuthorizationStatusDenied;
        }
        granted = f->status == kABAuthorizationStatusAuthorized;
    }
    if (!completion) return;
    // The answer is captured by value, so a status change before the block runs does not alter
    // what the handler hears. It runs without the fixture's mutex held and may list people itself.
    dispatch_async(dispatch_get_main_queue(), [completion = std::move(completion), granted] {
        NSErrorPtr error;
        if (!granted) error = NSError::errorWithDomain(ABAddressBookErrorDomain, kABOperationNotPermittedByUserError);
        completion(granted, error);
    });
}

std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeople(const ABAddressBookRef& book) {
    return book ? book->allPeople() : std::vector<ABRecordRef>{};
}

// Gives 0 for a null book and for a missing permission as well as for an empty book.
long ABAddressBookGetPersonCount(const ABAddressBookRef& book) {
    return static_cast<long>(ABAddressBookCopyArrayOfAllPeople(book).size());
}

std::optional<std::string> ABRecordCopyCompositeName(const ABRecordRef& person) {
    if (!person) return std::nullopt;
    std::string name = person->compositeName();
    if (name.empty()) return std::nullopt;
    return name;
}

Value ABRecordCopyValue(const ABRecordRef& person, ABPropertyID property) {
    if (!person) return {};
    switch (property) {
        case kABPersonFirstNameProperty:
            return person->firstName().empty() ? Value() : Value(person->firstName());
        case kABPersonLastNameProperty:
            return person->lastName().empty() ? Value() : Value(person->lastName());
        case kABPersonPhoneProperty:
            // Unlike an empty name, an empty phone list is returned as an object with no entries,
            // not as nil.
            return Value(person->phoneNumbers());
        default:
            return {};
    }
}

bool ABPersonHasImageData(const ABRecordRef& person) {
    return person && person->imageData().has_value();
}

std::optional<NSData> ABPersonCopyImageData(const ABRecordRef& person) {
    if (!person) return std::nullopt;
    return person->imageData();
}

long ABMultiValueGetCount(const ABMultiValueRef& multiValue) {
    return multiValue ? static_cast<long>(multiValue->count()) : 0;
}

// A negative index is refused before the cast to an unsigned type, and valueAtIndex refuses one
// past the end. With two entries, 0 and 1 answer while -1 and 2 give nullopt.
std::optional<std::string> ABMultiValueCopyValueAtIndex(const ABMultiValueRef& multiValue, long index) {
    if (!multiValue || index < 0) return std::nullopt;
    return multiValue->valueAtIndex(static_cast<std::size_t>(index));
}

std::optional<std::string> ABMultiValueCopyLabelAtIndex(const ABMultiValueRef& multiValue, long index) {
    if (!multiValue || index < 0) return std::nullopt;
    return multiValue->labelAtIndex(static_cast<std::size_t>(index));
}

namespace platform::addressbook {

// Builds new person objects before taking the lock, so it is held only for the replacement.
// Records handed out earlier keep their old contents.
void setContacts(std::vector<Contact> contacts) {
    std::vector<ABRecordRef> people;
    people.reserve(contacts.size());
    for (auto& contact : contacts) {
        people.push_back(alloc<ABPerson>(std::move(contact.firstName), std::move(contact.lastName),
                                         std::move(contact.phones), std::move(contact.photo)));
    }
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    f->people = std::move(people);
}

// Sets the status directly, without counting a request. Going back to not determined makes the
// next request use the prepared answer again.
void setAuthorizationStatus(ABAuthorizationStatus status) {
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    f->status = status;
}

void setUserAnswer(bool grants) {
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    f->userGrants = grants;
}

// Checked only when a book is created; books already open go on listing people.
void setAvailable(bool available) {
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    f->available = available;
}

int accessRequestCount() {
    auto f = fixture();
    std::lock_guard lock(f->mutex);
    return f->requests;
}

// Clears the request count and the prepared answer along with the people and status. Books opened
// before hold nothing of their own, so they read the fresh fixture from then on.
void reset() {
    platform::Singleton<Fixture>::reset();
}

}  // namespace platform::addressbook
