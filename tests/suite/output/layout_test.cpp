// The shared text layout: lines broken to a width, a figure never parted
// from its unit.
#include <gtest/gtest.h>

#include <string>  // texts
#include <vector>  // texts and their words

#include "suite/output/layout.h"

namespace {

TEST(Layout, WrappedKeepsEachFigureWithItsUnit) {
  struct Case {
    const char* text;
    std::size_t width;
    std::size_t indent;
    const char* lines;
  };
  const Case cases[] = {
      {"clock 1/512 s here", 12, 0, "clock\n1/512 s here\n"},
      {"took 41.02 ms then", 10, 0, "took\n41.02 ms\nthen\n"},
      {"run 2 s", 5, 0, "run\n2 s\n"},
      {"run 2 took", 5, 0, "run 2\ntook\n"},
      {"(1/100 s, single 1/256 s)", 12, 2, "(1/100 s,\n  single\n  1/256 s)\n"},
      {"the s is a word", 6, 0, "the s\nis a\nword\n"},
      {"fits as it is", 0, 0, "fits as it is"},
  };
  for (const Case& c : cases) {
    const std::string out =
        c.width == 0 ? suite::wrapped_lines(c.text, 0) : suite::wrapped(c.text, c.width, 0, c.indent);
    EXPECT_EQ(out, c.lines) << c.text;
  }
}

TEST(Layout, UnbreakableBlanksHoldAPhraseTogether) {
  const std::string phrase = suite::unbreakable("clock step 1 ms");
  EXPECT_EQ(phrase.find(' '), std::string::npos);
  EXPECT_EQ(suite::breakable(suite::wrapped("x " + phrase + " y", 16, 0, 0)), "x\nclock step 1 ms\ny\n");
  EXPECT_EQ(suite::wrapped("x clock step 1 ms y", 16, 0, 0), "x clock step\n1 ms y\n");
  EXPECT_EQ(suite::breakable(phrase), "clock step 1 ms");
}

TEST(Layout, SharedWordsAreSaidOnceAndEachTextKeepsWhatDiffers) {
  struct Case {
    std::vector<std::string> texts;
    std::string shared;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"GNU 12 Release -O2 -march=native", "GNU 12 Release -O2"},
       "GNU 12 Release -O2",
       {"-march=native", ""}},
      {{"GNU 12 -O2", "Clang 16 -O3"}, "", {"GNU 12 -O2", "Clang 16 -O3"}},
      {{"GNU 12 -O2"}, "", {"GNU 12 -O2"}},  // one text shares with nobody
      {{"a b a", "b a"}, "a b", {"", ""}},
      {{}, "", {}},
  };
  for (const Case& c : cases) {
    const suite::SharedWords words = suite::shared_words(c.texts);
    EXPECT_EQ(words.shared, c.shared);
    EXPECT_EQ(words.rest, c.rest);
  }
}

}  // namespace
