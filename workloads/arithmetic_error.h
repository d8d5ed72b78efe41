// The arithmetic unit's error handler of the checked single-precision build:
// while a watch is active, an invalid operation, a division by zero or an
// overflow of the floating-point arithmetic (SSE or x87) traps, and the
// handler sets the pending-error word that the loop looks at after every
// statement. The handler then masks the exceptions in the interrupted
// context, so the program goes on (an SSE operation completes with its
// default result; an x87 error is reported on the next x87 instruction, after
// the operation) and the next look finds the word set.
#pragma once

#include <csignal>  // struct sigaction: the handler replaced during a watch
#include <cstdint>  // std::uint16_t: the pending-error word

namespace workloads {

class ArithmeticErrorWatch {
 public:
  // Installs the handler and unmasks the three exceptions; the word is set to
  // 1 when one of them occurs.
  explicit ArithmeticErrorWatch(volatile std::uint16_t& pending_error);
  // Masks the exceptions again and puts back the previous handler.
  ~ArithmeticErrorWatch();
  ArithmeticErrorWatch(const ArithmeticErrorWatch&) = delete;
  ArithmeticErrorWatch& operator=(const ArithmeticErrorWatch&) = delete;

  // Whether traps can be raised on this processor (x86-64 Linux); elsewhere
  // the watch installs nothing and the word is never set.
  static bool supported();

 private:
  struct sigaction previous_ {};
  int previous_traps_ = 0;
  bool active_ = false;
};

}  // namespace workloads
