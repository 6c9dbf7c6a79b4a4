// TKorvexDriver: the web contacts' synchronisation (KORV 35): the address book fetched from the
// profile's CardDAV collection on a thread of its own, reported as KORV 36 states and one KORV 35
// indication per number, then the end marker (a contact with everything empty).
#include "KorvexDriver.h"

#include "CapiTypes.h"
#include "CardDav.h"
#include "Folders.h"
#include "ProfileFile.h"

namespace korvex {
namespace {
enum TSyncStatus : std::uint8_t {
    Authenticating = 1,
    Authenticated = 2,
    AuthenticationFailed = 3,
    Loading = 4,
    Converting = 5,
    Loaded = 6,
    Failed = 7,
};
} // namespace

void TKorvexDriver::startWebSync(const std::string& user, const std::string& password) {
    if (released)
        return; // a request the engine still ran while stopping
    stopWebSync();
    syncStopping = false;
    webSync = std::thread([this, user, password] { runWebSync(user, password); });
}

void TKorvexDriver::stopWebSync() {
    syncStopping = true; // the transfer notices within a second
    if (webSync.joinable())
        webSync.join();
}

void TKorvexDriver::webSyncStatus(std::uint8_t status) {
    TCapiMessage m;
    startKorv(m, CapiSub::Ind, Controller, 36);
    m.AppendByte(status);
    push(m);
}

void TKorvexDriver::webContact(const std::string& uid, const std::string& family, const std::string& given,
                               const std::string& number, const std::string& label,
                               const std::string& photo) {
    TCapiMessage m;
    startKorv(m, CapiSub::Ind, Controller, 35);
    for (const std::string* text : {&uid, &family, &given, &number, &label})
        m.AppendText(*text);
    // The picture goes inside the message when it fits there; a larger one is left out.
    const bool fits = photo.size() > 1 &&
                      m.Length() + 4 + photo.size() <= TCapiMessage::HeaderSize + TCapiMessage::MaxParameters;
    m.AppendDword(fits ? static_cast<std::uint32_t>(photo.size()) : 0);
    if (fits)
        m.AppendBytes(photo.data(), photo.size());
    push(m);
}

void TKorvexDriver::runWebSync(const std::string& user, const std::string& password) {
    webSyncStatus(Authenticating);
    const std::optional<profiles::TProfile> profile =
        profiles::ReadSelectedProfile(platform::ProfileFilePath());
    const std::string url = profile ? profile->WebContactsUrl : std::string();
    TFetchResult result;
    if (!url.empty())
        result = FetchAddressBook(url, user, password, syncStopping);
    if (syncStopping)
        return;
    if (result.status == 401 || result.status == 403) {
        webSyncStatus(AuthenticationFailed);
    } else if (result.status != 207 && result.status != 200) {
        webSyncStatus(Failed);
    } else {
        webSyncStatus(Authenticated);
        webSyncStatus(Loading);
        webSyncStatus(Converting);
        for (const std::string& text : AddressDataOf(result.body))
            for (const TCard& card : ParseVCards(text))
                for (const auto& [number, label] : card.numbers)
                    webContact(card.uid, card.family, card.given, number, label, card.photo);
        webSyncStatus(Loaded);
    }
    webContact({}, {}, {}, {}, {}, {});
}

} // namespace korvex
