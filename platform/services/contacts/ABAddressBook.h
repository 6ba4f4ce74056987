#pragma once
// The phone's address book: its people, each with names, a photo and labelled phone numbers,
// behind the user's permission.
//
// There is no phone book here, so the people come from a fixture (platform::addressbook) and so
// does the user's answer when the app asks for access. Asking is answered asynchronously on the
// main queue, never inside the call: an app that waits for the answer by blocking the main
// thread waits for ever, as it would on a phone whose answer arrives on another thread. A book
// lists its people only while access is granted; without it the book is empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

enum ABAuthorizationStatus : long {
    kABAuthorizationStatusNotDetermined = 0,
    kABAuthorizationStatusRestricted = 1,
    kABAuthorizationStatusDenied = 2,
    kABAuthorizationStatusAuthorized = 3,
};

inline constexpr const char* ABAddressBookErrorDomain = "ABAddressBookErrorDomain";
enum : long { kABOperationNotPermittedByStoreError = 0, kABOperationNotPermittedByUserError = 1 };

using ABPropertyID = std::int32_t;
inline constexpr ABPropertyID kABPersonFirstNameProperty = 0;
inline constexpr ABPropertyID kABPersonLastNameProperty = 1;
inline constexpr ABPropertyID kABPersonPhoneProperty = 13;

inline constexpr const char* kABPersonPhoneMobileLabel = "_$!<Mobile>!$_";
inline constexpr const char* kABPersonPhoneMainLabel = "_$!<Main>!$_";
inline constexpr const char* kABHomeLabel = "_$!<Home>!$_";
inline constexpr const char* kABWorkLabel = "_$!<Work>!$_";

// Labelled values of one property, in the order the person holds them.
class ABMultiValue : public NSObject {
public:
    explicit ABMultiValue(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {}
    std::size_t count() const { return entries_.size(); }
    // nullopt past the end.
    std::optional<std::string> valueAtIndex(std::size_t index) const;
    std::optional<std::string> labelAtIndex(std::size_t index) const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};
using ABMultiValueRef = std::shared_ptr<ABMultiValue>;

class ABPerson : public NSObject {
public:
    ABPerson(std::string firstName, std::string lastName, std::vector<std::pair<std::string, std::string>> phones,
             std::optional<NSData> imageData);

    const std::string& firstName() const { return firstName_; }
    const std::string& lastName() const { return lastName_; }
    // Chinese names family name first and without a space ("张" "三" -> "张三"), others given
    // name first ("Tom Lee"); a missing part is left out.
    std::string compositeName() const;
    const std::optional<NSData>& imageData() const { return imageData_; }
    ABMultiValueRef phoneNumbers() const { return phones_; }

private:
    std::string firstName_;
    std::string lastName_;
    ABMultiValueRef phones_;
    std::optional<NSData> imageData_;
};
using ABRecordRef = std::shared_ptr<ABPerson>;

class ABAddressBook : public NSObject {
public:
    // The people in the book's order; empty while access is not granted.
    std::vector<ABRecordRef> allPeople() const;
};
using ABAddressBookRef = std::shared_ptr<ABAddressBook>;

using ABAddressBookRequestAccessCompletionHandler = std::function<void(bool granted, const NSErrorPtr& error)>;

// nullptr and an error when the book cannot be opened (platform::addressbook::setAvailable).
// The options are accepted as given.
ABAddressBookRef ABAddressBookCreateWithOptions(const ValueDictionary& options, NSErrorPtr* error);
// The older form, without asking anyone.
ABAddressBookRef ABAddressBookCreate();
ABAuthorizationStatus ABAddressBookGetAuthorizationStatus();
// The handler gets the answer on the main queue once the current work is done: granted when
// access was already given, refused when it was denied or restricted, and the user's answer
// (which then stays) when nobody had asked before. A refusal carries an error.
void ABAddressBookRequestAccessWithCompletion(const ABAddressBookRef& book,
                                              ABAddressBookRequestAccessCompletionHandler completion);
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeople(const ABAddressBookRef& book);
long ABAddressBookGetPersonCount(const ABAddressBookRef& book);

// nullopt for nil or a person without any name.
std::optional<std::string> ABRecordCopyCompositeName(const ABRecordRef& person);
// The first and last names as texts (nil when empty), the phones as an ABMultiValue object;
// nil for any other property.
Value ABRecordCopyValue(const ABRecordRef& person, ABPropertyID property);
bool ABPersonHasImageData(const ABRecordRef& person);
std::optional<NSData> ABPersonCopyImageData(const ABRecordRef& person);
long ABMultiValueGetCount(const ABMultiValueRef& multiValue);
std::optional<std::string> ABMultiValueCopyValueAtIndex(const ABMultiValueRef& multiValue, long index);
std::optional<std::string> ABMultiValueCopyLabelAtIndex(const ABMultiValueRef& multiValue, long index);

namespace platform::addressbook {

struct Contact {
    std::string firstName;
    std::string lastName;
    // (label, number) in order; kABPersonPhoneMobileLabel and the like.
    std::vector<std::pair<std::string, std::string>> phones;
    std::optional<NSData> photo;  // PNG or JPEG bytes
};

// The people of the book, in order (empty by default).
void setContacts(std::vector<Contact> contacts);
void setAuthorizationStatus(ABAuthorizationStatus status);
// What the user answers when the app asks for the first time (default: grant).
void setUserAnswer(bool grants);
// Whether a book can be opened at all (default yes).
void setAvailable(bool available);
// How many times the app asked for access.
int accessRequestCount();
// Back to the defaults (resetAllSingletons does the same).
void reset();

}  // namespace platform::addressbook
