// The Excel worksheet filter on fixtures built from readable recipes.
#include <gtest/gtest.h>

namespace vistrel::test {
namespace {}  // namespace
}  // namespace vistrel::test
