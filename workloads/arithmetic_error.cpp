#include "workloads/arithmetic_error.h"

#include <cfenv>  // feenableexcept, fedisableexcept, FE_* (glibc)

#if defined(__x86_64__) && defined(__linux__)
#include <ucontext.h>  // the interrupted context's floating-point registers
#endif

namespace workloads {

namespace {

constexpr int watched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
volatile std::uint16_t* watched_word = nullptr;

#if defined(__x86_64__) && defined(__linux__)
constexpr bool traps_supported = true;

void on_arithmetic_error(int, siginfo_t*, void* context) {
  if (watched_word != nullptr) *watched_word = 1;
  auto* interrupted = static_cast<ucontext_t*>(context);
  if (interrupted->uc_mcontext.fpregs != nullptr) {
    auto& fp = *interrupted->uc_mcontext.fpregs;
    // Mask invalid (bit 7), division by zero (bit 9) and overflow (bit 10) in
    // MXCSR, and the same three in the x87 control word (bits 0, 2, 3); clear
    // the x87 error summary, so the faulting operation runs again masked.
    fp.mxcsr |= 0x0680U;
    fp.cwd |= 0x000DU;
    fp.swd &= static_cast<decltype(fp.swd)>(~0x8080U);
  }
}
#else
constexpr bool traps_supported = false;
#endif

}  // namespace

bool ArithmeticErrorWatch::supported() { return traps_supported; }

ArithmeticErrorWatch::ArithmeticErrorWatch(volatile std::uint16_t& pending_error) {
  watched_word = &pending_error;
#if defined(__x86_64__) && defined(__linux__)
  struct sigaction action {};
  action.sa_sigaction = on_arithmetic_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGFPE, &action, &previous_) != 0) return;
  // No exception may be pending when the traps are unmasked: clear the flags.
  std::feclearexcept(FE_ALL_EXCEPT);
  previous_traps_ = feenableexcept(watched);
  active_ = previous_traps_ != -1;
#endif
}

ArithmeticErrorWatch::~ArithmeticErrorWatch() {
#if defined(__x86_64__) && defined(__linux__)
  if (active_) {
    fedisableexcept(watched & ~previous_traps_);
    std::feclearexcept(watched);
  }
  sigaction(SIGFPE, &previous_, nullptr);
#endif
  watched_word = nullptr;
}

}  // namespace workloads
