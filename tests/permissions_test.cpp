// The mapping from a permission mode to the attribute argument and the two
// access entries.
#include <gtest/gtest.h>

#include <vector>

#include "pathutils/internal/permissions.h"

namespace {

using namespace KoPathUtils;

// Each class bit adds its own high bit to the base 0x001F0000: 1 adds 0x20000000, 2 adds
// 0x40000000 and 4 adds 0x80000000. Bits 4 and 2 together also add 0x10000000, so 6 gives
// 0xD01F0000.
TEST(Permissions, EachClassCombinationGivesItsMask) {
    const uint32_t expected[8] = {0x001F0000, 0x201F0000, 0x401F0000, 0x601F0000,
                                  0x801F0000, 0xA01F0000, 0xD01F0000, 0xF01F0000};
    for (uint32_t bits = 0; bits < 8; ++bits) {
        EXPECT_EQ(ClassAccessMask(bits), expected[bits]) << "class bits " << bits;
    }
}

// The attribute is 384 when any write bit (0222) is set, else 256. The user mask comes from the
// owner bits. When granting, the everyone mask is the others' mask alone; otherwise it is the OR
// of the group's and others' masks, so 0042 gives 0x801F0000 | 0x401F0000 = 0xC01F0000.
TEST(Permissions, ModeAndGrantGiveAttributeEntriesAndAccessMode) {
    struct Case {
        int32_t mode;
        bool grant;
        int32_t attribute;
        uint32_t everyone;
        uint32_t user;
    };
    const std::vector<Case> cases = {
        {0777, false, 384, 0xF01F0000, 0xF01F0000},
        {0, false, 256, 0x001F0000, 0x001F0000},
        {0644, false, 384, 0x801F0000, 0xD01F0000},
        {0070, false, 384, 0xF01F0000, 0x001F0000},
        {0070, true, 384, 0x001F0000, 0x001F0000},
        {0042, false, 384, 0xC01F0000, 0x001F0000},  // no GENERIC_ALL from two classes
        {0042, true, 384, 0x401F0000, 0x001F0000},
        {0004, true, 256, 0x801F0000, 0x001F0000},  // the others' read bit alone
        {0200, false, 384, 0x001F0000, 0x401F0000},
        {0020, true, 384, 0x001F0000, 0x001F0000},  // the group's write bit still clears read-only
        {0555, false, 256, 0xA01F0000, 0xA01F0000},
        {01000, false, 256, 0x001F0000, 0x001F0000},  // bits above 0777 are ignored
        {07777 & ~0222, false, 256, 0xA01F0000, 0xA01F0000},
        {-1, false, 384, 0xF01F0000, 0xF01F0000},
    };
    for (const auto& c : cases) {
        // Only the mode's low nine bits count, so -1 acts as 0777.
        const AccessPlan plan = PlanAccess(c.mode, c.grant);
        SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << c.mode << " grant " << c.grant);
        EXPECT_EQ(plan.attribute, c.attribute);
        EXPECT_EQ(plan.everyone_mask, c.everyone);
        EXPECT_EQ(plan.user_mask, c.user);
        EXPECT_EQ(plan.access_mode, c.grant ? kGrantAccess : kSetAccess);
    }
}

}  // namespace
