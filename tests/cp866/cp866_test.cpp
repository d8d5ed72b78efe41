// Code page 866 bytes shown as UTF-8.
#include <gtest/gtest.h>

#include "cp866/cp866.h"

namespace {

TEST(Cp866, ShowsTheRussianWordsAndEveryByteRoundTrips) {
  EXPECT_EQ(cp866::cp866_to_utf8("\x8D\x80\x97\x80\x8B\x8E"), "НАЧАЛО");
  EXPECT_EQ(cp866::cp866_to_utf8("\x8A\x8E\x8D\x85\x96 - "), "КОНЕЦ - ");
  // The one definition of the words that the programs, the suite and the
  // other tests use: the bytes above, letter for letter.
  EXPECT_EQ(cp866::start_word, "\x8D\x80\x97\x80\x8B\x8E");
  EXPECT_EQ(cp866::end_word, "\x8A\x8E\x8D\x85\x96");
  EXPECT_EQ(cp866::cp866_to_utf8(cp866::start_word), "НАЧАЛО");
  EXPECT_EQ(cp866::cp866_to_utf8(cp866::end_word), "КОНЕЦ");
  for (int b = 0; b < 256; ++b) {
    const auto back = cp866::unicode_to_cp866(cp866::cp866_to_unicode(static_cast<unsigned char>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
}

}  // namespace
