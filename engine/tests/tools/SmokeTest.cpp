/*
 * Confirms that accented text survives narrow followed by widen unchanged.
 */
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>

TEST(Smoke, NarrowWidenRoundTrip)
{
    EXPECT_EQ(qx::tools::widen(qx::tools::narrow(L"\u00e9t\u00e9")), L"\u00e9t\u00e9");
}
