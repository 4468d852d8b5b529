// The bounded reader of the filter frame.
#include <gtest/gtest.h>

#include "filters/frame/input.h"
#include "platform/kernel/file.h"
#include "tests/support/bytes.h"

namespace vistrel::test {
namespace {

// Steps back over the last byte read, and after the end of the file over nothing, so that a filter can put
// back whatever it read without asking first.
TEST(FrameInput, UngetStepsBackOverTheLastByteAndNotOverTheEnd) {
    const TempFile file("ab");
    const HFILE handle = _lopen(file.path(), OF_READ);
    ASSERT_NE(handle, HFILE_ERROR);
    frame::Input in;
    in.bind(handle);
    EXPECT_EQ(in.get(), 'a');
    in.unget();
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    EXPECT_EQ(in.get(), -1);
    in.unget();
    EXPECT_EQ(in.get(), -1);  // the end again, not the last byte
    in.unget();
    in.unget();
    EXPECT_EQ(in.get(), 'b');  // a second step back goes over the last byte
    EXPECT_EQ(in.peek(), -1);
    in.seek(1);
    EXPECT_EQ(in.get(), 'b');
    _lclose(handle);
}

}  // namespace
}  // namespace vistrel::test
