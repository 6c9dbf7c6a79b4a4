// Web contacts from a real CardDAV server (Radicale on 127.0.0.1): the driver fetches the profile's
// address book and reports each number with its contact, a photo inside the message, and the states
// of the synchronisation; a wrong password and a missing address book end it with their states.
#include "DriverTest.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korvextest {
namespace {

// Radicale with alice's address book made on its storage before it starts.
class TRadicale {
public:
    // Starts from an empty folder so cards from an earlier run cannot show up. It then lays out
    // Radicale's storage with the collection marked as an address book. Each card is written as
    // name.vcf in binary, keeping CRLF and UTF-8 bytes as given, and alice:alicepw goes into a
    // plain htpasswd file.
    explicit TRadicale(const std::vector<std::pair<std::string, std::string>>& cards) {
        const std::string folder = ScratchFolder("radicale");
        std::filesystem::remove_all(folder);
        const std::string book = folder + "/dav/collection-root/alice/contacts/";
        std::filesystem::create_directories(book);
        std::ofstream(book + ".Radicale.props") << R"({"tag": "VADDRESSBOOK"})";
        for (const auto& [name, card] : cards)
            std::ofstream(book + name + ".vcf", std::ios::binary) << card;
        std::ofstream(folder + "/users") << "alice:alicepw\n";
        port = FreePort();
        std::ofstream(folder + "/radicale.conf")
            << "[server]\nhosts = 127.0.0.1:" << port
            << "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " << folder
            << "/users\nhtpasswd_encryption = plain\ndelay = 0\n[rights]\ntype = owner_only\n[storage]\n"
            << "filesystem_folder = " << folder << "/dav\n[logging]\nlevel = info\n";
        process = std::make_unique<TPeer>(
            folder, "radicale.log",
            std::vector<std::string>{"radicale", "--config", folder + "/radicale.conf"});
        // Waits up to 200 × 50 ms = 10 s for the port to accept; the tests assert Listening
        // afterwards.
        for (int i = 0; i < 200 && !Listening(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // True once a TCP connection to Radicale's port succeeds; the socket is closed either way.
    bool Listening() const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/alice/contacts/"; }
    std::string Log() const { return process->Log(); }

private:
    int port = 0;
    std::unique_ptr<TPeer> process;
};

// The body must end in CRLF, since END:VCARD follows directly.
std::string card(const std::string& body) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

// CAPI structs of texts, one after the other.
std::vector<std::uint8_t> Structs(std::initializer_list<std::string> texts) {
    std::vector<std::uint8_t> data;
    for (const std::string& text : texts) {
        data.push_back(static_cast<std::uint8_t>(text.size()));
        for (const char c : text)
            data.push_back(static_cast<std::uint8_t>(c));
    }
    return data;
}

struct TContactRow {
    std::string family, given, number, label;
    // Size of the photo carried in the message, 0 without one.
    std::size_t photo = 0;
    // Orders by number alone, which is enough to sort rows with distinct numbers. Equality
    // compares every field, and the stream operator lets gtest print rows.
    bool operator<(const TContactRow& o) const { return number < o.number; }
    bool operator==(const TContactRow&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const TContactRow& r) {
        return out << r.family << "/" << r.given << "/" << r.number << "/" << r.label << "/" << r.photo;
    }
};

class KorvexWebContacts : public DriverTest {
protected:
    // Asks for the address book; the states and the rows until the end marker.
    void Sync(const std::string& url, const std::string& password, std::vector<int>& states,
              std::vector<TContactRow>& rows) {
        auto p = MakeProfile("alice", "alicepw", 0);
        p.WebContactsUrl = url;
        Open(p, false);
        // Function 35 with the user name and the password to use starts the synchronisation.
        client->Korv(1, 35, Structs({"alice", password}));
        for (;;) {
            auto m = client->WaitFor(
                [](const TReceived& r) {
                    // Function 36 indications carry a state byte; function 35 indications carry a
                    // contact row or the end marker.
                    return r.subcommand == CapiSub::Ind && (r.KorvFunction() == 35 || r.KorvFunction() == 36);
                },
                std::chrono::seconds(30));
            // An ASSERT returns only from Sync, which is why callers wrap it in
            // ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(m) << "no end marker";
            TCapiMessage r = m->KorvReader();
            if (m->KorvFunction() == 36) {
                states.push_back(r.ReadByte());
                continue;
            }
            std::vector<std::string> texts;
            // Five structs: the first is not checked, then family name, given name, number and
            // label, followed by the photo size dword.
            for (int i = 0; i < 5; ++i) {
                const auto text = r.ReadStruct();
                texts.emplace_back(text.begin(), text.end());
            }
            const std::uint32_t size = r.ReadDword();
            // A row with neither family name nor number is the end marker.
            if (texts[1].empty() && texts[3].empty())
                return;
            // The photo's bytes follow in the message, so its size may not exceed what is left.
            EXPECT_LE(size, r.Remaining());
            rows.push_back({texts[1], texts[2], texts[3], texts[4], size});
        }
    }
};

} // namespace

TEST_F(KorvexWebContacts, AddressBookArrivesNumberByNumberWithItsPhoto) {
    const std::string photo =
        "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4n"
        "ICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2Q==";
    // Three cards: one with two typed numbers, one with a base64 photo, and one with a UTF-8 name
    // from several scripts and no N line.
    TRadicale server(
        {{"anna", card("UID:anna\r\nFN:Anna Meier\r\nN:Meier;Anna;;;\r\nTEL;TYPE=CELL:+49 170 1\r\n"
                       "item1.TEL;TYPE=WORK,VOICE:+49 30 2\r\n")},
         {"pat", card("UID:pat\r\nFN:Pat\r\nN:Pat;;;;\r\nTEL:+49 40 3\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                      photo + "\r\n")},
         {"juergen",
          card("UID:j\r\nFN:J\xC3\xBCrgen M\xC3\xBCller-\xC5\x81ukasiewicz \xE5\xB1\xB1\xE7\x94\xB0\r\n"
               "TEL;TYPE=HOME:+49 89 4\r\n")}});
    ASSERT_TRUE(server.Listening()) << server.Log();
    std::vector<int> states;
    std::vector<TContactRow> rows;
    ASSERT_NO_FATAL_FAILURE(Sync(server.Url(), "alicepw", states, rows));
    // Rows may arrive in any order. Sorted by number, "+49 170 1" < "+49 30 2" < "+49 40 3" < "+49
    // 89 4", because '1' < '3' < '4' < '8'.
    std::sort(rows.begin(), rows.end());
    // Types become labels: CELL gives Cell, WORK,VOICE gives Work, HOME gives Home, and no type
    // gives empty. The card without N reports its FN as the family name.
    const std::vector<TContactRow> expected = {
        {"Meier", "Anna", "+49 170 1", "Cell", 0},
        {"Meier", "Anna", "+49 30 2", "Work", 0},
        {"Pat", "", "+49 40 3", "", 91}, // the decoded photo
        {"J\xC3\xBCrgen M\xC3\xBCller-\xC5\x81ukasiewicz \xE5\xB1\xB1\xE7\x94\xB0", "", "+49 89 4", "Home",
         0},
    };
    EXPECT_EQ(rows, expected) << server.Log();
    // The synchronisation states in the order they were reported.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 4, 5, 6}));
}

TEST_F(KorvexWebContacts, WrongPasswordOrNoAddressBookEndsTheSynchronisation) {
    // No cards, but alice's empty address book still exists.
    TRadicale server({});
    ASSERT_TRUE(server.Listening()) << server.Log();
    struct Case {
        std::string url, password;
        std::vector<int> states;
    };
    // A wrong password ends after state 3; an empty URL and a port nothing listens on both end
    // after state 7.
    const Case cases[] = {
        {server.Url(), "wrong", {1, 3}},
        {"", "alicepw", {1, 7}},
        {"http://127.0.0.1:1/nobody/", "alicepw", {1, 7}},
    };
    for (const Case& c : cases) {
        // Labels any failure with its case's URL and password.
        SCOPED_TRACE(c.url + " " + c.password);
        std::vector<int> states;
        std::vector<TContactRow> rows;
        ASSERT_NO_FATAL_FAILURE(Sync(c.url, c.password, states, rows));
        EXPECT_EQ(states, c.states);
        EXPECT_TRUE(rows.empty());
        // Resets the fixture between cases so each Sync opens the driver anew; gtest still runs
        // its own TearDown after the last SetUp.
        TearDown();
        SetUp();
    }
}

} // namespace korvextest
