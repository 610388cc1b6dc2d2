#pragma once
// Sanitizer builds run several times slower; a test whose meaning rests on
// a time limit stretches the limit and its bound by this factor.
#include <chrono>

namespace vendaro::test {

#ifdef VENDARO_SLOW_BUILD
inline constexpr int SLOW_BUILD_FACTOR = 4;
#else
inline constexpr int SLOW_BUILD_FACTOR = 1;
#endif

template <class Rep, class Period>
constexpr auto stretched(std::chrono::duration<Rep, Period> limit) {
  return limit * SLOW_BUILD_FACTOR;
}

}  // namespace vendaro::test
