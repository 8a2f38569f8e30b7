// Late modules are found beside the program's library and loaded once; a module that cannot be
// loaded gives nothing, every time, rather than failing the caller.
#include "core/late_module.h"
#include "shared/pdf/qr_encoder.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

TEST(LateModule, AModuleIsLoadedOnceAndServes) {
    const auto *first = LateModule::get<QrEncoder>("qr");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LateModule::get<QrEncoder>("qr"), first);
    // "HELLO" fits version 1: 21 modules a side, with its three finder squares dark at the corners.
    const std::optional<QrModules> code = first->encode(QByteArrayLiteral("HELLO"));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->side, 21);
    ASSERT_EQ(code->dark.size(), 21U * 21U);
    EXPECT_TRUE(code->dark[0]);
    EXPECT_TRUE(code->dark[20]);
    EXPECT_TRUE(code->dark[20 * 21]);
}

TEST(LateModule, AMissingModuleGivesNothingEachTime) {
    EXPECT_EQ(LateModule::get<QrEncoder>("no_such_part"), nullptr);
    EXPECT_EQ(LateModule::get<QrEncoder>("no_such_part"), nullptr);
}

} // namespace
} // namespace tesmaro::test
