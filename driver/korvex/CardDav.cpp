// CardDAV: the REPORT over libcurl, and reading the multistatus answer and its vCards.
#include "CardDav.h"

#include "LateLibrary.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace korvex {
namespace {

// Cap on the answer body: collect refuses the chunk that would pass it, and libcurl then fails the
// transfer with a write error.
constexpr size_t maxAnswerBytes = 16 * 1024 * 1024;
// Given to CURLOPT_TIMEOUT, so it bounds the whole transfer, not only idle time.
constexpr long timeoutSeconds = 60;

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

// The five XML entities and numeric character references.
std::string xmlText(std::string_view text) {
    // A reference is decoded only when its ';' lies at most 10 characters after the '&' and it
    // names one of the five or starts with '#'; otherwise the '&' stays as text. Numbers become
    // UTF-8: "&#233;" is below 0x800, giving 0xC0|3 and 0x80|41, the bytes C3 A9. A number of
    // 0x110000 or more writes nothing but still consumes the reference.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const size_t end = text.find(';', i);
        if (end == std::string_view::npos || end - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string_view entity = text.substr(i + 1, end - i - 1);
        static const std::pair<std::string_view, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [name, c] : named)
            if (entity == name) {
                out.push_back(c);
                done = true;
            }
        if (!done && entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const unsigned long code =
                std::strtoul(std::string(entity.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
            if (code < 0x80) {
                out.push_back(char(code));
            } else if (code < 0x800) {
                out.push_back(char(0xC0 | code >> 6));
                out.push_back(char(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                out.push_back(char(0xE0 | code >> 12));
                out.push_back(char(0x80 | (code >> 6 & 0x3F)));
                out.push_back(char(0x80 | (code & 0x3F)));
            } else if (code < 0x110000) {
                out.push_back(char(0xF0 | code >> 18));
                out.push_back(char(0x80 | (code >> 12 & 0x3F)));
                out.push_back(char(0x80 | (code >> 6 & 0x3F)));
                out.push_back(char(0x80 | (code & 0x3F)));
            }
            done = true;
        }
        if (!done) {
            out.push_back('&');
            continue;
        }
        // Jump to the ';' so the loop's increment resumes just after the reference.
        i = end;
    }
    return out;
}

// Each alphabet character adds six bits, and whenever eight are pending they leave as a byte;
// other characters are skipped, so length and padding are never checked. "TWE=": T (19) and W (22)
// give 1238, and 1238>>4 is 77 ('M'); E (4) makes 79236, and 79236>>2 & 0xFF is 97 ('a'), so the
// result is "Ma".
std::string base64Decoded(std::string_view text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const size_t index = alphabet.find(c);
        if (index == std::string_view::npos)
            continue; // padding, blanks and line breaks
        value = value << 6 | unsigned(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char(value >> bits & 0xFF));
        }
    }
    return out;
}

// A property value's escapes: "\n", "\,", "\;" and "\\".
std::string unescaped(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out.push_back(next == 'n' || next == 'N' ? '\n' : next);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// The components of a structured value (N): cut at unescaped ";".
std::vector<std::string> components(std::string_view value) {
    // Starts with one empty part, so parts[0] always exists. Escape pairs are copied whole so "\;"
    // does not cut, and parts are unescaped only afterwards: "Doe;John\;Jr;;" gives "Doe",
    // "John;Jr", "" and "".
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            parts.back() += value.substr(i, 2);
            ++i;
        } else if (value[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back().push_back(value[i]);
        }
    }
    for (std::string& part : parts)
        part = unescaped(part);
    return parts;
}

struct TProperty {
    std::string name;   // upper case, without a group ("item1.")
    std::string params; // upper case, ";"-separated, as written
    std::string value;
};

// Example: "item1.TEL;TYPE=\"cell\":+49 1" gives name "TEL", params "TYPE=\"CELL\"" and value "+49
// 1", the value keeping its case. A line without an unquoted ':' is all head, with an empty value.
TProperty propertyOf(std::string_view line) {
    // The value starts at the first ":" outside a quoted parameter value.
    size_t colon = 0;
    for (bool quoted = false; colon < line.size(); ++colon) {
        if (line[colon] == '"')
            quoted = !quoted;
        else if (line[colon] == ':' && !quoted)
            break;
    }
    const std::string_view head = line.substr(0, colon);
    const size_t semicolon = head.find(';');
    std::string name = upper(head.substr(0, semicolon));
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(0, dot + 1);
    return {name, semicolon == std::string_view::npos ? std::string() : upper(head.substr(semicolon + 1)),
            colon < line.size() ? std::string(line.substr(colon + 1)) : std::string()};
}

// The label of a TEL from its TYPE parameters: the first that is not a generic one.
std::string labelOf(const std::string& params) {
    // Each "TYPE=" list runs to the next ';' (or the end), loses its quotes and is split at
    // commas; the first entry other than VOICE, PREF and INTERNET is returned with its later
    // letters lowered, so "TYPE=VOICE,CELL" gives "Cell". Otherwise the label is empty.
    std::string label;
    size_t at = 0;
    while ((at = params.find("TYPE=", at)) != std::string::npos) {
        at += 5;
        std::string types = params.substr(at, params.find(';', at) - at);
        types.erase(std::remove(types.begin(), types.end(), '"'), types.end());
        size_t start = 0;
        for (;;) {
            const size_t comma = types.find(',', start);
            std::string type = types.substr(start, comma - start);
            if (type != "VOICE" && type != "PREF" && type != "INTERNET" && !type.empty()) {
                std::transform(type.begin() + 1, type.end(), type.begin() + 1,
                               [](unsigned char c) { return char(std::tolower(c)); });
                return type;
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return label;
}

// A data: URI is decoded only when ";base64" comes before its first comma. The ENCODING=B search
// also matches ENCODING=BASE64 in the upper-cased params. A link or any other form gives no photo.
std::string photoOf(const TProperty& p) {
    // vCard 4.0: data:image/jpeg;base64,...; vCard 3.0: ENCODING=b (or BASE64) and the bytes.
    if (p.value.starts_with("data:")) {
        const size_t comma = p.value.find(',');
        return comma != std::string::npos && p.value.substr(0, comma).find(";base64") != std::string::npos
                   ? base64Decoded(std::string_view(p.value).substr(comma + 1))
                   : std::string();
    }
    if (p.params.find("ENCODING=B") != std::string::npos)
        return base64Decoded(p.value);
    return {};
}

// libcurl's write callback; returning fewer bytes than given makes libcurl fail the transfer.
size_t collect(char* data, size_t size, size_t count, void* arg) {
    auto* body = static_cast<std::string*>(arg);
    const size_t bytes = size * count;
    if (body->size() + bytes > maxAnswerBytes)
        return 0; // aborts the transfer
    body->append(data, bytes);
    return bytes;
}

// libcurl's transfer-info callback; a non-zero return aborts the transfer, so setting stop ends a
// fetch at libcurl's next call, even mid-download.
int progress(void* arg, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(arg)->load() ? 1 : 0;
}

// libcurl and the libraries it brings (TLS, Kerberos, LDAP, SSH, ...) make up about 4 MB of the
// program's resident memory once loaded, and most users never fetch an address book: it is loaded at
// the first fetch and stays.
struct TCurl {
    // Typed from curl's own declarations, so calls are checked at compile time though the symbols
    // are found only at run time.
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_slist_append) append = nullptr;
    decltype(&curl_slist_free_all) freeAll = nullptr;

    bool Load(const platform::TLateLibrary& library) {
        return library.Find("curl_easy_init", init) && library.Find("curl_easy_cleanup", cleanup) &&
               library.Find("curl_easy_setopt", setopt) && library.Find("curl_easy_perform", perform) &&
               library.Find("curl_easy_getinfo", getinfo) && library.Find("curl_easy_strerror", strerror) &&
               library.Find("curl_slist_append", append) && library.Find("curl_slist_free_all", freeAll);
    }
};

} // namespace

// Two passes: the text is first cut into unfolded lines, each trailing CR removed and a line
// starting with a space or tab appended to the previous one without that character; then the lines
// are read as properties, card by card.
std::vector<TCard> ParseVCards(std::string_view text) {
    // Unfold: a line break followed by a blank continues the line.
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if ((line.starts_with(' ') || line.starts_with('\t')) && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    std::vector<TCard> cards;
    // FN is held apart because it serves only as the family name at END, when N gave neither
    // family nor given name, in whichever order the two came.
    TCard card;
    bool inside = false;
    std::string formatted;
    for (const std::string& line : lines) {
        const TProperty p = propertyOf(line);
        if (p.name == "BEGIN" && upper(p.value) == "VCARD") {
            card = {};
            formatted.clear();
            inside = true;
        } else if (!inside) {
            continue;
        } else if (p.name == "END" && upper(p.value) == "VCARD") {
            if (card.family.empty() && card.given.empty())
                card.family = formatted;
            cards.push_back(std::move(card));
            inside = false;
        } else if (p.name == "UID") {
            card.uid = unescaped(p.value);
        } else if (p.name == "FN") {
            formatted = unescaped(p.value);
        } else if (p.name == "N") {
            const std::vector<std::string> parts = components(p.value);
            card.family = parts[0];
            card.given = parts.size() > 1 ? parts[1] : std::string();
        } else if (p.name == "TEL") {
            std::string number = unescaped(p.value);
            if (number.starts_with("tel:"))
                number.erase(0, 4);
            if (!number.empty())
                card.numbers.emplace_back(number, labelOf(p.params));
        } else if (p.name == "PHOTO") {
            // With several PHOTO lines the last one decides, even when it decodes to nothing.
            card.photo = photoOf(p);
        }
    }
    return cards;
}

// A text search, not an XML parser: each "address-data" is taken as a tag name, bounded by the '<'
// before and the '>' after, with content up to the next "</", whatever the namespace prefix. CDATA
// content is kept as it stands; other content has its references undone.
std::vector<std::string> AddressDataOf(std::string_view multistatus) {
    std::vector<std::string> cards;
    for (size_t at = 0; (at = multistatus.find("address-data", at)) != std::string_view::npos;) {
        // An opening tag (not the closing one, not an empty element) is followed by the card's text.
        const size_t open = multistatus.rfind('<', at);
        const size_t close = multistatus.find('>', at);
        if (open == std::string_view::npos || close == std::string_view::npos)
            break;
        at = close + 1;
        // Skips the closing tag and an empty element, neither of which holds a card.
        if (multistatus[open + 1] == '/' || multistatus[close - 1] == '/')
            continue;
        const size_t end = multistatus.find("</", at);
        if (end == std::string_view::npos)
            break;
        std::string_view content = multistatus.substr(at, end - at);
        // 9 is the length of "<![CDATA[" and 12 adds the 3 of "]]>".
        if (content.starts_with("<![CDATA[") && content.ends_with("]]>"))
            cards.emplace_back(content.substr(9, content.size() - 12));
        else
            cards.push_back(xmlText(content));
        // Resumes at the closing tag, whose "address-data" is found next and skipped.
        at = end;
    }
    return cards;
}

// error is set and status left 0 when curl cannot be loaded, no handle is made or the transfer
// fails; otherwise status and body are filled whatever the HTTP status.
TFetchResult FetchAddressBook(const std::string& url, const std::string& user, const std::string& password,
                              const std::atomic<bool>& stop) {
    TFetchResult result;
    const TCurl* http = platform::LateFunctions<TCurl>("libcurl.so.4");
    if (!http) {
        result.error = "no HTTP client (libcurl.so.4)";
        return result;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(http->init(), http->cleanup);
    if (!curl) {
        result.error = "no HTTP client";
        return result;
    }
    static const char query[] =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<C:addressbook-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
        "<D:prop><D:getetag/><C:address-data/></D:prop></C:addressbook-query>";
    // curl_slist_append returns the new head, so the list is released to it and the result taken
    // back, keeping the list owned throughout and freed on return.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, http->freeAll);
    for (const char* header : {"Depth: 1", "Content-Type: application/xml; charset=utf-8"})
        headers.reset(http->append(headers.release(), header));
    CURL* c = curl.get();
    http->setopt(c, CURLOPT_URL, url.c_str());
    http->setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    http->setopt(c, CURLOPT_CUSTOMREQUEST, "REPORT");
    http->setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy POSTFIELDS data; the static query outlives perform.
    http->setopt(c, CURLOPT_POSTFIELDS, query);
    http->setopt(c, CURLOPT_USERNAME, user.c_str());
    http->setopt(c, CURLOPT_PASSWORD, password.c_str());
    http->setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    http->setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    http->setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    http->setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    // Keeps libcurl's timeouts from using signals, as libcurl needs in a multi-threaded program.
    http->setopt(c, CURLOPT_NOSIGNAL, 1L);
    http->setopt(c, CURLOPT_WRITEFUNCTION, collect);
    http->setopt(c, CURLOPT_WRITEDATA, &result.body);
    // Without this, progress is never called and stop has no effect.
    http->setopt(c, CURLOPT_NOPROGRESS, 0L);
    http->setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    http->setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
    // A transfer ended by the size cap, by stop or by the timeout lands here with libcurl's
    // message and a partial body.
    if (const CURLcode code = http->perform(c); code != CURLE_OK) {
        result.error = http->strerror(code);
        return result;
    }
    http->getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

} // namespace korvex
