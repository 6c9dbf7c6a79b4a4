// TPhone: the call log and the phone book: naming calls from the contacts, logging every ended call,
// dialling by name, the sorted lists and presence subscriptions. Main thread.
#include "Phone.h"

#include "CallLog.h"
#include "PhoneBook.h"
#include "ProfileFile.h"
#include "TFCapi20.h"
#include "TextUtil.h"
#include "ThreadRole.h"
#include "WebContacts.h"

namespace phone {

// Builds the three stores from the data and resources folders, sorts each by the saved settings,
// then hooks up the CAPI callbacks. The Sort* methods dereference their store without a check, so
// they must run only after the stores exist.
void TPhone::CreateStores() {
    CW_ASSERT_THREAD(platform::MainThread);
    const stores::TStoreFolders folders{setup.DataFolder, setup.ResourcesFolder};
    callLog = std::make_unique<stores::TCallLog>(folders);
    phoneBook = std::make_unique<stores::TPhoneBook>(folders);
    webContacts = std::make_unique<stores::TWebContacts>(folders);
    SortCallLog();
    SortPhoneBook();
    SortWebContacts();
    // The first string argument is ignored. Each call hands one contact to webContactArrived,
    // where an empty family name together with an empty number marks the end of the
    // synchronisation.
    capi->OnGContact = [this](const std::string&, const std::string& family, const std::string& given,
                              const std::string& number, const std::string& numberText,
                              const std::vector<uint8_t>& picture) {
        webContactArrived(family, given, number, numberText, picture);
    };
    // The status byte is passed unchanged to every front end through notify.
    capi->OnGContactStatus = [this](uint8_t status) {
        notify([&](TPhoneEvents& front) { front.WebContactsStatus(status); });
    };
}

// Each store is checked for null, so this may run before CreateStores or after a partial setup. A
// failure is only logged and does not stop the other saves. The call log is written only when it
// holds unwritten entries.
void TPhone::SaveStores() {
    if (phoneBook && !phoneBook->SaveIfChanged())
        log("Cannot write the phone book");
    if (callLog && callLog->HasUnwritten() && !callLog->Save())
        log("Cannot write the call log");
    if (webContacts && !webContacts->Save())
        log("Cannot write the web contacts");
}

void TPhone::SortCallLog() {
    // A saved column outside 0..ColumnCount-1 falls back to the start time column, so a stored -1
    // sorts by StartTime. The sort key gets DateTime as the default passed to SortKeyFromInt.
    const int column = settings.LogSortCol >= 0 && settings.LogSortCol < stores::TCallLog::ColumnCount
                           ? settings.LogSortCol
                           : stores::TCallLog::StartTime;
    callLog->Items().SortItems(
        column, stores::SortKeyFromInt(settings.LogSortKey, stores::TSortKey::DateTime), settings.LogSortUp);
}

void TPhone::SortPhoneBook() {
    // A column outside the valid range falls back to Name, with Text as the default key.
    const int column = settings.BookSortCol >= 0 && settings.BookSortCol < stores::TPhoneBook::ColumnCount
                           ? settings.BookSortCol
                           : stores::TPhoneBook::Name;
    phoneBook->Items().SortItems(column, stores::SortKeyFromInt(settings.BookSortKey, stores::TSortKey::Text),
                                 settings.BookSortUp);
}

void TPhone::SortWebContacts() {
    // As for the phone book, the column falls back to Name and the key to Text.
    const int column =
        settings.GContactsSortCol >= 0 && settings.GContactsSortCol < stores::TWebContacts::ColumnCount
            ? settings.GContactsSortCol
            : stores::TWebContacts::Name;
    webContacts->Items().SortItems(column,
                                   stores::SortKeyFromInt(settings.GContactsSortKey, stores::TSortKey::Text),
                                   settings.GContactsSortUp);
}

bool TPhone::WebContactsOn() const {
    return webContacts && settings.GoogleContacts;
}

std::string TPhone::WebContactsUrl() const {
    // Reads the profile file on every call. The result is empty when no profile is selected.
    const auto profile = profiles::ReadSelectedProfile(setup.ProfileFilePath);
    return profile ? profile->WebContactsUrl : std::string();
}

void TPhone::SyncWebContacts(const std::string& url, const std::string& user, const std::string& password) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (!webContacts)
        return;
    // The profile is rewritten only when the address differs from the one already stored.
    if (url != WebContactsUrl())
        updateSelectedProfile([&](profiles::TProfile& profile) { profile.WebContactsUrl = url; },
                              "address book");
    // The list is emptied first, so the contacts that arrive through OnGContact rebuild it from
    // nothing.
    webContacts->Clear();
    capi->SyncWebContacts(user, password);
}

void TPhone::webContactArrived(const std::string& familyName, const std::string& givenName,
                               const std::string& number, const std::string& numberText,
                               const std::vector<uint8_t>& picture) {
    if (!webContacts)
        return;
    // A record counts as a contact when either the family name or the number is present. The
    // picture bytes are copied into a string.
    if (!familyName.empty() || !number.empty()) {
        webContacts->AddContact(familyName, givenName, number, numberText,
                                std::string(picture.begin(), picture.end()));
        return;
    }
    // Both empty: the end of the synchronisation.
    SortWebContacts();
    notify([](TPhoneEvents& front) { front.WebContactsSynced(); });
}

std::string TPhone::NameFor(const std::string& number) const {
    // Web contacts are asked first, and only a non-empty name from them wins. The phone book is
    // asked next. The result is empty when neither store knows the number.
    if (WebContactsOn())
        if (const auto contact = webContacts->LookupNumber(number); contact && !contact->Name.empty())
            return contact->Name;
    if (!phoneBook)
        return {};
    const auto contact = phoneBook->LookupNumber(number);
    return contact ? contact->Name : std::string();
}

std::string TPhone::NumberForName(const std::string& text) const {
    // A web result equal to the input text means no match, so the phone book is tried next. With
    // neither store, the text is returned as it is.
    if (WebContactsOn())
        if (std::string number = webContacts->NumberForName(text); number != text)
            return number;
    return phoneBook ? phoneBook->NumberForName(text) : text;
}

std::string TPhone::CallCaption(const calls::TCall& call) const {
    // The order of precedence is a contact's name, then the call's own name, then the number.
    if (std::string name = NameFor(call.Number()); !name.empty())
        return name;
    return call.Name().empty() ? call.Number() : call.Name();
}

std::string TPhone::CallerText(const calls::TCall& call) const {
    const std::string caption = CallCaption(call);
    // For example, number "123" with caption "Ann" gives "123\n\rAnn". When the caption is only
    // the number, the result is just "123".
    return caption != call.Number() ? call.Number() + "\n\r" + caption : call.Number();
}

void TPhone::logEndedCall(calls::TCall& call) {
    if (!callLog)
        return;
    const std::string number = platform::Trim(call.Number()), name = platform::Trim(call.Name());
    // After trimming, a blank name or a name equal to the number is replaced from the contacts.
    // For example, name " 555 " with number "555" is replaced, possibly by an empty name. The log
    // entry then takes the call's updated name.
    if (name.empty() || name == number)
        call.SetName(NameFor(call.Number()));
    callLog->AddCall({call.LastState(), call.Number(), call.Name(), call.StartTimeText(), call.DurationText(),
                      call.Reason(), call.RecordFile()});
}

void TPhone::ToggleSubscription(int row) {
    CW_ASSERT_THREAD(platform::MainThread);
    // A row with no item is ignored.
    if (!phoneBook || !phoneBook->Items().Item(row))
        return;
    const std::string number = phoneBook->Items().GetCaption(row);
    // A non-empty presence column means the number is subscribed, so this call toggles the
    // subscription off. A Subscribe that does not return 0 leaves the row unchanged.
    if (!phoneBook->Items().GetColumn(row, stores::TPhoneBook::Presence).empty()) {
        capi->Unsubscribe(number);
        phoneBook->SetPresence(row, {});
    } else if (capi->Subscribe(number) == 0) {
        phoneBook->SetPresence(row, stores::TPhoneBook::PresenceAccepted);
    }
}

void TPhone::resubscribePresence() {
    if (!phoneBook)
        return;
    auto& items = phoneBook->Items();
    // Only rows that already show a presence are subscribed again. A failure marks the row Unknown
    // rather than clearing it, so the row is retried on the next resubscription.
    for (int row = 0; row < items.ItemCount(); ++row)
        if (!items.GetColumn(row, stores::TPhoneBook::Presence).empty())
            phoneBook->SetPresence(row, capi->Subscribe(items.GetCaption(row)) == 0
                                            ? stores::TPhoneBook::PresenceAccepted
                                            : stores::TPhoneBook::PresenceUnknown);
}

} // namespace phone
