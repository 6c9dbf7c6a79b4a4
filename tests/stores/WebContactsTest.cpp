// The web contacts: the loose number match, names, photos and their files.
#include "WebContacts.h"
#include "StoreFolder.h"

#include <gtest/gtest.h>

using stores::TWebContacts;
using storetest::TStoreFolder;

// Four contacts fill rows 0 to 3, and each case gives the row that FindNumber must return, with -1
// for no match.
TEST(WebContacts, NumbersAreFoundExactlyByDigitsOrByTheirLastDigits) {
    TStoreFolder folder;
    TWebContacts contacts(folder.Folders);
    contacts.AddContact("Meier", "Anna", "+49 30 1234567", "work", "");
    contacts.AddContact("Sipper", "", "12345@sip.example", "", "");
    contacts.AddContact("Words", "", "bob@sip.example", "", "");
    contacts.AddContact("Short", "", "112", "", "");
    struct Case {
        const char* number;
        int row;
    };
    const Case cases[] = {
        {"+49 30 1234567", 0}, // exactly
        {"+49301234567", 0},   // by its digits
        {"0301234567", 0},     // national: the last 80 % of the 11 digits
        {"301234567@provider.example", 0},
        {"12345@elsewhere", 1}, // a SIP address by the digits before its "@"
        {"BOB@sip.example", 2}, // by the part before the "@", any case
        {"bob", 2},
        {"alice", -1}, // a contact without digits never matches by them
        {"112", 3},
        {"1234567", -1}, // too few digits for the last 80 %
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(contacts.FindNumber(c.number), c.row);
    }
    // A contact's name is shown as family name, comma, given name.
    EXPECT_EQ(contacts.LookupNumber("0301234567")->Name, "Meier, Anna");
    EXPECT_EQ(contacts.LookupNumber("112")->Name, "Short") << "no given name: the family name alone";
    EXPECT_FALSE(contacts.LookupNumber("999"));
    // Names are looked up without regard to letter case; an unknown name comes back unchanged.
    EXPECT_EQ(contacts.NumberForName("meier, anna"), "+49 30 1234567");
    EXPECT_EQ(contacts.NumberForName("Nobody"), "Nobody");
    // A drop-down line joins number, name and type with " | ".
    EXPECT_EQ(contacts.DropDownLines().front(), "+49 30 1234567 | Meier, Anna | work");
}

TEST(WebContacts, RowsAndPhotosAreKeptAndADamagedPhotoFileLosesOnlyThePhotos) {
    TStoreFolder folder;
    // The length of 44 keeps the zero byte and the text after it, and the line break inside the
    // photo tests that the photo file stores raw bytes.
    const std::string jpeg("\xFF\xD8\xFF\xE0 a photo\n with a line break\0 and a zero", 44);
    {
        TWebContacts contacts(folder.Folders);
        contacts.Clear();                        // a synchronisation starts
        contacts.AddContact("", "", "", "", ""); // the end marker adds nothing
        contacts.AddContact("Meier", "Anna", "100", "", jpeg);
        contacts.AddContact("Meier", "Anna", "200", "mobile", "");
        // Non-ASCII names and a second photo must survive a save and a reload.
        contacts.AddContact("Weiß", "Jürgen", "300", "", "png bytes");
        ASSERT_TRUE(contacts.Save());
    }
    TWebContacts read(folder.Folders);
    ASSERT_EQ(read.Items().ItemCount(), 3);
    // Only two of the three rows have photos; a row's Picture is an index into Photos(), and -1
    // means none.
    ASSERT_EQ(read.Photos().size(), 2u);
    EXPECT_EQ(read.Photos()[size_t(read.LookupNumber("100")->Picture)], jpeg);
    EXPECT_EQ(read.LookupNumber("200")->Picture, -1);
    EXPECT_EQ(read.LookupNumber("300")->Name, "Weiß, Jürgen");

    // The photo file now announces 999 bytes, but only five follow.
    TStoreFolder::Write(folder.Folders.Data + "gcontacts.res", "CWPHOTOS1\n999\nshort");
    TWebContacts damaged(folder.Folders);
    // The rows come from a separate file and load in full, while all photos are dropped.
    EXPECT_EQ(damaged.Items().ItemCount(), 3);
    EXPECT_TRUE(damaged.Photos().empty());
    EXPECT_EQ(damaged.LookupNumber("100")->Picture, -1) << "a row never points past the photos";
    EXPECT_TRUE(damaged.Save());
    EXPECT_EQ(TStoreFolder::Read(folder.Folders.Data + "gcontacts.res"), "CWPHOTOS1\n999\nshort")
        << "nothing synchronised: the files stay as they are";

    // Clear empties the rows, as it does when a synchronisation starts.
    damaged.Clear();
    EXPECT_EQ(damaged.Items().ItemCount(), 0);
}
