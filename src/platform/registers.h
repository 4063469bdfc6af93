#pragma once

#include <cstdint>

// The registers an interrupt call passes and returns.
struct RegisterSet {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};
