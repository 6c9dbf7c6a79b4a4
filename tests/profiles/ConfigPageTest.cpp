// Enable rules, configuration rights and help context of the configuration pages.
#include "ConfigPage.h"

#include <gtest/gtest.h>

using namespace profiles;

// Register enables the first two dependent controls and SRTP the third. With neither set, all
// three are off.
TEST(ConfigPage, DependentControlsFollowTheirCheckBoxes) {
    TProfile page;
    EXPECT_EQ(DependentControls(page), (TDependentControls{false, false, false}));
    page.Register = true;
    EXPECT_EQ(DependentControls(page), (TDependentControls{true, true, false}));
    page = {};
    page.SRTP = true;
    EXPECT_EQ(DependentControls(page), (TDependentControls{false, false, true}));
}

TEST(ConfigPage, Rights) {
    // From the cases: the first argument sets the first two rights, the second sets the third, and
    // a true third argument clears the fourth.
    EXPECT_EQ(ConfigRights(true, true, false), (TConfigRights{true, true, true, true}));
    EXPECT_EQ(ConfigRights(false, true, false), (TConfigRights{false, false, true, true}));
    EXPECT_EQ(ConfigRights(true, false, false), (TConfigRights{true, true, false, true}));
    EXPECT_EQ(ConfigRights(true, true, true), (TConfigRights{true, true, true, false}));
}

TEST(ConfigPage, HelpContext) {
    // The page (0, 1, 3) sets the hundreds: 21xx, 22xx, 24xx. An index of 1 gives 01, while 2, 5
    // and 8 all give 02.
    EXPECT_EQ(ConfigHelpContext(0, 1), 2101);
    EXPECT_EQ(ConfigHelpContext(0, 2), 2102);
    EXPECT_EQ(ConfigHelpContext(3, 8), 2402);
    EXPECT_EQ(ConfigHelpContext(1, 5), 2202);
}
