// The presence state a PIDF document gives, as the driver reports it to the program.
#include "Presence.h"

#include <gtest/gtest.h>

using korvex::TPresence;

// PresenceOfPidf reads the basic element whatever its prefix, ignoring case and blanks. closed
// gives Offline whatever activities follow. open gives Online unless on-the-phone or busy make it
// Busy, or away makes it Away. A missing, unterminated or unknown basic gives Unknown, as does an
// element whose name merely starts with basic.
TEST(PresenceOfPidf, BasicStatusRefinedByActivities) {
    struct Case {
        const char* name;
        const char* document;
        TPresence state;
    };
    const Case cases[] = {
        {"open",
         "<presence xmlns='urn:ietf:params:xml:ns:pidf'><tuple id='t'><status><basic>open</basic>"
         "</status></tuple></presence>",
         TPresence::Online},
        {"closed, any case and blanks", "<p:presence><p:tuple><p:status><p:basic> CLOSED </p:basic>",
         TPresence::Offline},
        {"on the phone", "<basic>open</basic><rpid:activities><rpid:on-the-phone/></rpid:activities>",
         TPresence::Busy},
        {"busy", "<basic>open</basic><rpid:activities><rpid:busy /></rpid:activities>", TPresence::Busy},
        {"away", "<basic>open</basic><activities><away/></activities>", TPresence::Away},
        {"closed wins over an activity", "<basic>closed</basic><rpid:busy/>", TPresence::Offline},
        {"unknown basic", "<basic>unknown</basic>", TPresence::Unknown},
        {"no basic", "<presence/>", TPresence::Unknown},
        {"cut off", "<basic>open", TPresence::Unknown},
        {"empty", "", TPresence::Unknown},
        {"a basic-like name is not basic", "<basicx>open</basicx>", TPresence::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(korvex::PresenceOfPidf(c.document), c.state);
    }
}
