/*
 * Checks that a FormatError hands back from what() the exact text it was built with, quotes
 * included.
 */
#include "engine/format_error.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

TEST(FormatError, CarriesItsMessage) {
    const FormatError error("\"width\" is required");
    EXPECT_STREQ(error.what(), "\"width\" is required");
}

} // namespace
} // namespace tesmaro
