// Where incoming calls go while forwarding is active: unconditional before busy, busy only with a call
// going on, one entry per procedure and served number, deactivation by served number or for all.
#include "ForwardingTable.h"

#include <gtest/gtest.h>

namespace {

using korvex::TForwardingTable;

TEST(ForwardingTable, TargetFollowsTheActiveEntries) {
    TForwardingTable table;
    EXPECT_EQ(table.TargetFor(true), "");
    table.Activate({TForwardingTable::Busy, 0, "100", "200"});
    table.Activate({TForwardingTable::NoReply, 0, "100", "250"});
    EXPECT_EQ(table.TargetFor(false), "") << "only busy and no-reply entries: an idle line rings";
    EXPECT_EQ(table.TargetFor(true), "200");

    table.Activate({TForwardingTable::Unconditional, 0, "100", "300"});
    table.Activate({TForwardingTable::Unconditional, 0, "100", "301"});
    EXPECT_EQ(table.Entries().size(), 3u) << "the same procedure and number is replaced";
    EXPECT_EQ(table.TargetFor(true), "301") << "unconditional wins";

    table.Deactivate(TForwardingTable::Unconditional, "999");
    EXPECT_EQ(table.TargetFor(false), "301") << "another served number is left alone";
    table.Deactivate(TForwardingTable::Unconditional, "");
    EXPECT_EQ(table.TargetFor(false), "");
    EXPECT_EQ(table.TargetFor(true), "200");
}

} // namespace
