// Broken internal invariants of the generator stop the program with a short
// French message and the source location.
#pragma once

#include <cstdio>
#include <cstdlib>

#define LINDOVEAU_ENSURE(condition, message)                                              \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s (%s:%d)\n", (message), __FILE__, __LINE__);                \
      std::abort();                                                                       \
    }                                                                                     \
  } while (false)
