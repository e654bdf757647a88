#include "fade.h"

#include <gtest/gtest.h>

#include "notice_window.h"

namespace install_notice {
namespace {

// The fade of the 500 ms notice: 25 steps of 20 ms, each a 25th more opaque.
TEST(FadeAtTest, StepsEvenlyToOpaque) {
  ASSERT_EQ(500, kNotice.fade_milliseconds);
  struct Case {
    int64_t elapsed_ms;
    FadeStep expected;
  };
  constexpr Case kCases[] = {
      {0, {.done = false, .step = 0, .opacity = 0, .next_in_ms = 20}},
      {19, {.done = false, .step = 0, .opacity = 0, .next_in_ms = 1}},
      {20, {.done = false, .step = 1, .opacity = 171798691, .next_in_ms = 20}},  // 0xFFFFFFFF / 25
      {250, {.done = false, .step = 12, .opacity = 2061584301, .next_in_ms = 10}},
      {499, {.done = false, .step = 24, .opacity = 4123168603, .next_in_ms = 1}},
      {500, {.done = true, .step = 25, .opacity = 0xFFFFFFFF, .next_in_ms = -1}},
      {60000, {.done = true, .step = 25, .opacity = 0xFFFFFFFF, .next_in_ms = -1}},
  };
  for (const Case& c : kCases) {
    const FadeStep got = FadeAt(c.elapsed_ms);
    EXPECT_EQ(c.expected, got) << c.elapsed_ms << " ms: step " << got.step << ", opacity "
                               << got.opacity << ", next in " << got.next_in_ms;
  }
}

// Waiting as long as a step says always lands on the next one, and the
// window never grows more transparent on the way.
TEST(FadeAtTest, EachWaitReachesTheNextStep) {
  for (int64_t ms = 0; ms < FadeMilliseconds(); ++ms) {
    const FadeStep now = FadeAt(ms);
    const FadeStep next = FadeAt(ms + now.next_in_ms);
    ASSERT_FALSE(now.done) << ms;
    EXPECT_EQ(now.step + 1, next.step) << ms;
    EXPECT_GT(next.opacity, now.opacity) << ms;
  }
}

}  // namespace
}  // namespace install_notice
