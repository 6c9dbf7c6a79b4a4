// The rule that ties a HID device to the chosen microphone by name.
#include "ProductMatch.h"

#include <gtest/gtest.h>

TEST(ProductMatch, Cases) {
    struct TCase {
        const char* product;
        const char* soundDevice;
        bool matches;
    };
    const TCase cases[] = {
        {"VOIP USB Phone", "Microphone (2- USB Audio Device)", true},
        {"VOIP USB Phone", "Microphone (USB Audio Device)", true},
        {"Jabra EVOLVE 30", "Jabra EVOLVE 30", true},
        {"Blackwire 3220 Series", "Microphone (Plantronics Blackwire 3220 Series)", true}, // ends compare
        {"Blackwire 3220", "Microphone (Plantronics Blackwire 3220 Series)", false},
        {"USB Phone", "USB Phone Adapter", false}, // nine characters: their ends differ
        {"AU100", "AU100 Handset", true},          // short: leading characters
        {"AU100", "AU200 Handset", false},
        {"", "Any microphone", true},   // an empty product name matches anything
        {"Jabra EVOLVE 30", "", false}, // an empty sound device matches nothing
        {"  Jabra EVOLVE 30 ", "Jabra EVOLVE 30", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(devices::ProductNameMatches(c.product, c.soundDevice), c.matches)
            << c.product << " / " << c.soundDevice;
}
