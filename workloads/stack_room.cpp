/*
 * Estimates how low the stack may grow: the frame's address less the soft stack limit, plus the
 * reserve.
 */
#include "workloads/stack_room.h"

#include <sys/resource.h>  // getrlimit(RLIMIT_STACK)

namespace workloads {

std::uintptr_t lowest_frame_address(const void* frame, std::size_t reserve) {
  constexpr std::uintptr_t default_limit = std::uintptr_t{8} << 20;
  rlimit limit{};
  // Kept when getrlimit fails or reports no limit: 8 MiB.
  std::uintptr_t size = default_limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    size = static_cast<std::uintptr_t>(limit.rlim_cur);
  }
  const auto top = reinterpret_cast<std::uintptr_t>(frame);
  // Clamped to 0, as the unsigned difference would otherwise wrap to a huge address.
  const std::uintptr_t bottom = top > size ? top - size : 0;
  return bottom + reserve;
}

}  // namespace workloads
