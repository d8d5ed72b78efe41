// How far down the stack of the main thread may grow: the start-up of the
// build that checks the free stack before each call takes its floor from here.
#pragma once

#include <cstddef>  // std::size_t
#include <cstdint>  // std::uintptr_t

namespace workloads {

// The lowest address a frame may start at and still leave `reserve` bytes
// for the call it makes, for a stack that grows down from `frame` (an address
// near its top) to the limit RLIMIT_STACK sets (8 MiB when unlimited).
std::uintptr_t lowest_frame_address(const void* frame, std::size_t reserve);

}  // namespace workloads
