// The number package.
#include <gtest/gtest.h>

#include "engines/grid/values/number.h"

namespace vistrel::grid {
namespace {

TEST(NumberPackage, Links) {
    EXPECT_EQ(numFromDouble(0.0).kind, NumClass::Zero);
}

}  // namespace
}  // namespace vistrel::grid
