// The user's address book from a CardDAV server: one REPORT (addressbook-query) for every card of the
// collection, the cards read from the answer, and their numbers. Qt-free; the fetch blocks, so it
// runs on a thread of its own.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex {

struct TCard {
    std::string uid;
    std::string family, given; // from N, else the formatted name (FN) as the family name
    std::vector<std::pair<std::string, std::string>> numbers; // each TEL: number and its label
    std::string photo; // the decoded image (JPEG or PNG), empty without one
};

// Every vCard (3.0 or 4.0) in a text: folded lines joined, escapes undone, TEL values of the "tel:"
// form without their scheme, inline photos decoded (base64, or a data: URI).
std::vector<TCard> ParseVCards(std::string_view text);

// The cards inside a WebDAV multistatus answer (the text of each address-data element).
std::vector<std::string> AddressDataOf(std::string_view multistatus);

struct TFetchResult {
    long status = 0;   // the HTTP status; 0 when no answer came
    std::string body;  // the answer, at most a few MB
    std::string error; // why no answer came
};

// REPORT on the address book collection at url with basic or digest authentication; over HTTPS the
// server certificate is verified. Gives up after 60 s, or as soon as `stop` is set.
TFetchResult FetchAddressBook(const std::string& url, const std::string& user, const std::string& password,
                              const std::atomic<bool>& stop);

} // namespace korvex
