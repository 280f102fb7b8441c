// SPDX-License-Identifier: GPL-3.0-or-later
#include "addressrange.h"

#include <gtest/gtest.h>

#include "dccexfamily.h"
#include "throttleslot.h"
#include "velmorafamily.h"

namespace {

// Each family's rule at its edges: what the roster holds, what a new loco may take, which form
// goes on the line.
TEST(AddressRange, EachFamilyTakesItsOwnAddresses) {
    const AddressRange first = VelmoraFamily().Addresses();
    const AddressRange dccEx = DccExFamily().Addresses();
    struct Case {
        int address;
        bool firstHolds, firstNew, dccExHolds, dccExLong;
    };
    const Case cases[] = {
        {0, false, false, false, false},     {1, true, true, true, false},
        {98, true, true, true, false},       {99, true, false, true, false},
        {100, false, false, true, false},    {127, false, false, true, false},
        {128, false, false, true, true},     {255, false, false, true, true},
        {1234, false, false, true, true},    {10239, false, false, true, true},
        {10240, false, false, false, true},  {-1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(first.Holds(c.address), c.firstHolds);
        EXPECT_EQ(first.TakesNew(c.address), c.firstNew);
        EXPECT_FALSE(first.IsLong(c.address) && first.Holds(c.address));
        EXPECT_EQ(dccEx.Holds(c.address), c.dccExHolds);
        EXPECT_EQ(dccEx.TakesNew(c.address), c.dccExHolds);
        EXPECT_EQ(dccEx.IsLong(c.address), c.dccExLong);
    }
    EXPECT_FALSE(first.HasLongAddresses());
    EXPECT_TRUE(dccEx.HasLongAddresses());
    // The empty panel's profile value is no address the family drives.
    EXPECT_EQ(first.EmptyPanel, 255);
    EXPECT_FALSE(first.Holds(first.EmptyPanel));
    EXPECT_EQ(dccEx.EmptyPanel, 0);
    EXPECT_FALSE(dccEx.Holds(dccEx.EmptyPanel));
    EXPECT_FALSE(dccEx.Holds(ThrottleSlot::EmptyAddress));
}

}  // namespace
