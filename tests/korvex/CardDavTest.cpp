// Reading an address book: the cards of a WebDAV multistatus answer and the vCards themselves.
#include "CardDav.h"

#include <gtest/gtest.h>

using korvex::TCard;

// Covers entity decoding (named, decimal and hexadecimal), CDATA taken verbatim, an address-data
// element under a prefix other than the declared one, and an empty self-closing element.
TEST(CardDav, AddressDataIsTakenFromEveryResponse) {
    const std::string answer =
        "<?xml version='1.0'?><multistatus xmlns=\"DAV:\" xmlns:CR=\"urn:ietf:params:xml:ns:carddav\">"
        "<response><href>/a.vcf</href><propstat><prop><getetag>\"1\"</getetag>"
        "<CR:address-data>BEGIN:VCARD\r\nFN:Tom &amp; Jerry &lt;3 "
        "&#252;&#x4E2D;\r\nEND:VCARD\r\n</CR:address-data>"
        "</prop></propstat></response>"
        "<response><href>/b.vcf</href><propstat><prop><C:address-data><![CDATA[BEGIN:VCARD\r\nEND:VCARD]]>"
        "</C:address-data></prop></propstat></response>"
        "<response><href>/c.vcf</href><propstat><prop><CR:address-data/></prop></propstat></response>"
        "</multistatus>";
    const std::vector<std::string> cards = korvex::AddressDataOf(answer);
    // Three responses, but the empty self-closing address-data yields no card, so two remain.
    ASSERT_EQ(cards.size(), 2u);
    // The decimal and hexadecimal character references come out as their UTF-8 bytes.
    EXPECT_EQ(cards[0], "BEGIN:VCARD\r\nFN:Tom & Jerry <3 \xC3\xBC\xE4\xB8\xAD\r\nEND:VCARD\r\n");
    EXPECT_EQ(cards[1], "BEGIN:VCARD\r\nEND:VCARD");
    // An unterminated element and empty input both give no cards.
    EXPECT_TRUE(korvex::AddressDataOf("<a><address-data>cut off").empty());
    EXPECT_TRUE(korvex::AddressDataOf("").empty());
}

TEST(CardDav, VCardsGiveNamesNumbersLabelsAndPhotos) {
    // The text mixes CRLF and LF line ends, folded lines (a continuation line starting with a
    // space), an escaped comma, a stray END:VCARD and a card that never ends.
    const std::string text = "BEGIN:VCARD\r\n"
                             "VERSION:3.0\r\n"
                             "UID:anna-1\r\n"
                             "FN:Anna Meier\r\n"
                             "N:Meier;Anna;;;\r\n"
                             "TEL;TYPE=CELL:+49 170 1234567\r\n"
                             "item1.TEL;TYPE=WORK,VOICE:+49 30 1234\r\n"
                             " 567\r\n"
                             "PHOTO;ENCODING=b;TYPE=JPEG:/9j/\r\n"
                             " 4A==\r\n"
                             "END:VCARD\r\n"
                             "BEGIN:VCARD\nVERSION:4.0\nFN:J\xC3\xBCrgen\\, der Zweite\n"
                             "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+49-40-7654321\n"
                             "PHOTO:data:image/png;base64,iVBORw==\nEND:VCARD\n"
                             "BEGIN:VCARD\r\nN:Leer;\r\nEND:VCARD\r\n"
                             "END:VCARD\r\nTEL:outside a card\r\n"
                             "BEGIN:VCARD\r\nFN:never ended\r\n";
    const std::vector<TCard> cards = korvex::ParseVCards(text);
    // A stray END:VCARD and a card without END are dropped, leaving three cards out of the four
    // BEGINs.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].uid, "anna-1");
    EXPECT_EQ(cards[0].family, "Meier");
    EXPECT_EQ(cards[0].given, "Anna");
    // The folded "1234" + " 567" joins to "1234567". The item1. group prefix is ignored, and the
    // first TYPE word, capitalised, becomes the label (WORK,VOICE gives "Work").
    EXPECT_EQ(cards[0].numbers, (std::vector<std::pair<std::string, std::string>>{
                                    {"+49 170 1234567", "Cell"}, {"+49 30 1234567", "Work"}}));
    // The folded base64 photo "/9j/" + "4A==" decodes to these four bytes.
    EXPECT_EQ(cards[0].photo, std::string("\xFF\xD8\xFF\xE0", 4));
    EXPECT_EQ(cards[1].family, "J\xC3\xBCrgen, der Zweite") << "without N the formatted name";
    EXPECT_EQ(cards[1].numbers,
              (std::vector<std::pair<std::string, std::string>>{{"+49-40-7654321", "Home"}}));
    EXPECT_EQ(cards[1].photo, "\x89PNG");
    // A card with only N gets its family name from N's first component and has no numbers.
    EXPECT_TRUE(cards[2].numbers.empty());
    EXPECT_EQ(cards[2].family, "Leer");
}
