// Reference kernels: each benchmark's prescribed work written out by hand, in
// the plainest form that does exactly that work (the same widths, the same
// real calls, five ordered stores, the same checks, the division by 2, the
// 64-bit significand through the x87 loading K and storing A directly), for
// comparing each program's time with. `reference_kernels NAME` runs one
// kernel once, checks its results and exits 0, or 1 when a result is wrong.
//
// Built a second time with REFERENCE_MULTIPLY, the kernels multiply by 0.5
// where the work divides by 2 (the same values): the difference between the
// two builds is what the division adds to a pass.
#include <xmmintrin.h>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

#if defined(__clang__)
#define REAL_CALL [[gnu::noinline]]
#else
#define REAL_CALL [[gnu::noinline, gnu::noipa]]
#endif
#define ALWAYS_INLINE [[gnu::always_inline]] inline

inline void clobber() { asm volatile("" : : : "memory"); }

template <class T>
ALWAYS_INLINE T hide(T v) {
  if constexpr (sizeof(T) == 4 && static_cast<T>(0.5) != 0) {
    asm("" : "+x"(v));
  } else if constexpr (sizeof(T) == 8 && static_cast<T>(0.5) != 0) {
    asm("" : "+x"(v));
  } else {
    asm("" : "+r"(v));
  }
  return v;
}

constexpr std::int32_t limit = 90'000'000;
constexpr float three_f = 3.0F, four_f = 4.0F, five_f = 5.0F, minus_one_f = -1.0F;
#if defined(REFERENCE_MULTIPLY)
#define HALVE_M32 "fmuls %2\n\t"  // by 0.5
#define HALVE_I16 "fmuls %2\n\t"
constexpr float divisor_f = 0.5F;
#define DIVISOR_H divisor_f
#else
#define HALVE_M32 "fdivs %2\n\t"   // by 2
#define HALVE_I16 "fidivs %2\n\t"  // by the 16-bit 2
constexpr float divisor_f = 2.0F;
constexpr std::int16_t two_h = 2;
#define DIVISOR_H two_h
#endif

// The x87 forms of A: load K from its place, compute with a 64-bit
// significand, store the rounded A into its place.
ALWAYS_INLINE void a_from_int32(const std::int32_t& k, std::int32_t& a) {
  asm("fildl %1\n\t" HALVE_M32 "fmuls %3\n\tfadds %4\n\tfsubs %5\n\tfistpl %0"
      : "=m"(a)
      : "m"(k), "m"(divisor_f), "m"(three_f), "m"(four_f), "m"(five_f));
}
ALWAYS_INLINE void a_from_int32(const std::int32_t& k, float& a) {
  asm("fildl %1\n\t" HALVE_M32 "fmuls %3\n\tfadds %4\n\tfsubs %5\n\tfstps %0"
      : "=m"(a)
      : "m"(k), "m"(divisor_f), "m"(three_f), "m"(four_f), "m"(five_f));
}
// MOLDRAK: (K * 3) / 2 + (-1).
ALWAYS_INLINE void a_first_single(const float& k, float& a) {
  asm("flds %1\n\tfmuls %3\n\t" HALVE_M32 "fadds %4\n\tfstps %0"
      : "=m"(a)
      : "m"(k), "m"(divisor_f), "m"(three_f), "m"(minus_one_f));
}
// loop_dos_single: K / 2 * 3 + 4 - 5 with 16-bit integer constants.
constexpr std::int16_t three_h = 3, four_h = 4, five_h = 5;
ALWAYS_INLINE void a_second_single(const float& k, float& a) {
  asm volatile("flds %1\n\t" HALVE_I16 "fimuls %3\n\tfiadds %4\n\tfisubs %5\n\tfstps %0"
               : "=m"(a)
               : "m"(k), "m"(DIVISOR_H), "m"(three_h), "m"(four_h), "m"(five_h));
}

// --- the 32-bit console rows -------------------------------------------------

struct IntState {
  std::int32_t K, J, A, C;
  volatile std::int32_t cells[6];
};
IntState plain{}, counted{}, whole{};

REAL_CALL void plain_pass() { clobber(); }
REAL_CALL void counted_pass() {
  counted.C = counted.C + 1;
  clobber();
}
REAL_CALL void whole_count() {
  whole.C = whole.C + 1;
  clobber();
}

ALWAYS_INLINE void int_cells(IntState& s) {
  const std::int32_t a = s.A;
  std::int32_t j = 1;
  while (j <= 5) {
    s.cells[j] = a;
    ++j;
  }
  s.J = j;
}

REAL_CALL void whole_pass() {
  whole.K = whole.K + whole.J;
  a_from_int32(whole.K, whole.A);
  whole_count();
  int_cells(whole);
  clobber();
}

bool check_int(const IntState& s, bool counter) {
  bool ok = s.K == limit && s.A == 134'999'999 && s.J == 6 && s.cells[0] == 0;
  for (int i = 1; i <= 5; ++i) ok = ok && s.cells[i] == 134'999'999;
  return ok && (!counter || s.C == 15'000'001);
}

bool run_plain() {
  plain.K = 0;
  do {
    plain.K = plain.K + plain.J;
    a_from_int32(plain.K, plain.A);
    plain_pass();
    int_cells(plain);
  } while (plain.K < limit);
  return check_int(plain, false);
}

bool run_counted() {
  counted.K = 0;
  while (counted.K < limit) {
    counted.K = counted.K + counted.J;
    a_from_int32(counted.K, counted.A);
    counted_pass();
    int_cells(counted);
  }
  return check_int(counted, true);
}

bool run_whole() {
  whole.K = 0;
  while (whole.K < limit) whole_pass();
  return check_int(whole, true);
}

// --- the single-precision rows ------------------------------------------------

struct SingleState {
  float K, J, A;
  volatile float cells[6];
};
SingleState first{}, second{};

REAL_CALL void first_pass() { clobber(); }
REAL_CALL void second_pass() { clobber(); }

bool check_single(const SingleState& s) {
  bool ok = s.K == 90'000'000.0F && s.A == 135'000'000.0F && s.J == 6.0F && s.cells[0] == 0;
  for (int i = 1; i <= 5; ++i) ok = ok && s.cells[i] == 135'000'000.0F;
  return ok;
}

bool run_first() {
  first.K = 0;
  do {
    first.K = first.K + first.J;  // one rounding to single, as in 64 bits
    a_first_single(first.K, first.A);
    first_pass();
    const float a = first.A;
    float j = hide(1.0F);
    while (j <= 5.0F) {
      first.cells[static_cast<std::int16_t>(_mm_cvtss_si32(_mm_set_ss(j)))] = a;
      j = j + 1.0F;
    }
    first.J = j;
  } while (static_cast<double>(first.K) < 90'000'000.0);
  return check_single(first);
}

volatile std::uint16_t pending_error = 0;
volatile std::uintptr_t stack_floor = 0;

[[gnu::cold, gnu::noinline]] void fail() {
  std::fputs("reference_kernels: a check fired\n", stderr);
  std::_Exit(1);
}

// A look at the error word after a statement whose result is `after`: the
// word's address passes through an asm that takes the result.
template <class T>
ALWAYS_INLINE void look(const T& after) {
  const volatile std::uint16_t* p = &pending_error;
  if constexpr (sizeof(T) == 4) {
    asm("" : "+r"(p) : "x"(after));
  } else {
    asm("" : "+r"(p) : "r"(after));
  }
  if (*p != 0) fail();
}
ALWAYS_INLINE void look() {
  if (pending_error != 0) fail();
}
ALWAYS_INLINE void store(float& field, float v) { *static_cast<volatile float*>(&field) = v; }

bool run_second() {
  second.K = 0;
  bool reached = false;
  do {
    const float k = second.J + second.K;
    store(second.K, k);
    look(k);
    a_second_single(second.K, second.A);
    look();
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stack_floor) fail();
    second_pass();
    volatile float last = 5.0F;
    volatile float step = 1.0F;
    const float a = second.A;
    float j = hide(1.0F);
    store(second.J, j);
    look(j);
    for (;;) {
      const bool more = j <= last;
      look(more);
      if (!more) break;
      const std::int16_t index = static_cast<std::int16_t>(_mm_cvtss_si32(_mm_set_ss(j)));
      if (index < 0 || index > 5) fail();
      second.cells[index] = a;
      look();
      j = step + j;
      store(second.J, j);
    }
    reached = static_cast<double>(second.K) >= limit;
    look(reached);
  } while (!reached);
  return check_single(second);
}

// --- loop_dos_clock -----------------------------------------------------------

struct ClockState {
  std::int32_t K, J;
  float A;
  volatile std::int32_t cells[5];
};
ClockState clock_state{};

REAL_CALL std::int32_t clock_pass(std::int32_t j) {
  asm volatile("" : : "r"(j) : "memory");
  return 0;
}

bool run_clock() {
  ClockState& s = clock_state;
  s.K = 0;
  do {
    s.K = s.K + s.J;
    a_from_int32(s.K, s.A);
    clock_pass(s.J);
    for (std::int32_t j = 1;; ++j) {
      s.J = j;
      s.cells[j - 1] = j;
      if (j == 5) break;
    }
  } while (s.K < limit);
  bool ok = s.K == limit && s.A == 135'000'000.0F && s.J == 5;
  for (int i = 0; i < 5; ++i) ok = ok && s.cells[i] == i + 1;
  return ok;
}

// --- the windowed rows ----------------------------------------------------------
// The state is a set of fields of an object, read and written in memory on
// every statement; the pass and counting subroutines are virtual; every
// addition is overflow-tested, every store bounds-tested, A is computed in
// double precision and its status read after it, and its conversion is
// range-tested.

ALWAYS_INLINE std::int32_t checked_add(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) fail();
  return sum;
}

template <int high>
struct Window {
  volatile std::int32_t K = 0, J = 0, A = 0, C = 0;
  volatile std::int32_t cells[high + 1] = {};
  virtual ~Window() = default;
  virtual void pass() {}
  virtual void count() { C = checked_add(C, 1); }

  ALWAYS_INLINE void scaled() {
#if defined(REFERENCE_MULTIPLY)
    const double a = static_cast<double>(K) * hide(0.5) * 3.0 + 4.0 - 5.0;
#else
    const double a = static_cast<double>(K) / hide(2.0) * 3.0 + 4.0 - 5.0;
#endif
    unsigned status;
    asm volatile("stmxcsr %0" : "=m"(status) : "x"(a));
    if ((status & (_MM_EXCEPT_INVALID | _MM_EXCEPT_DIV_ZERO | _MM_EXCEPT_OVERFLOW)) != 0) fail();
    const long long r = std::llrint(a);
    if (r < INT32_MIN || r > INT32_MAX) fail();
    A = static_cast<std::int32_t>(r);
  }
  ALWAYS_INLINE void store_cell() {
    const std::int32_t j = J;
    if (j < 0 || j > high) fail();
    cells[j] = A;
  }
  bool check(bool counter) const {
    bool ok = K == limit && A == 134'999'999 && J == 6 && cells[0] == 0;
    for (int i = 1; i <= 5; ++i) ok = ok && cells[i] == 134'999'999;
    return ok && (!counter || C == 15'000'001);
  }
};

struct Window1 : Window<6> {
  void pass() override {}
};
struct Window3 : Window<5> {
  void pass() override { C = checked_add(C, 1); }
};
struct Window2 : Window<5> {
  void pass() override {
    K = checked_add(K, J);
    scaled();
    count();
    J = 1;
    do {
      store_cell();
      J = checked_add(J, 1);
    } while (J <= 5);
  }
};

template <class W>
[[gnu::noinline]] bool run_window(W& w, bool top, bool whole_pass, bool counter) {
  Window<sizeof(w.cells) / sizeof(w.cells[0]) - 1>& base = w;
  base.K = 0;
  auto one_pass = [&] {
    if (whole_pass) {
      base.pass();
      return;
    }
    base.K = checked_add(base.K, base.J);
    base.scaled();
    base.pass();
    base.J = 1;
    while (base.J <= 5) {
      base.store_cell();
      base.J = checked_add(base.J, 1);
    }
  };
  if (top) {
    while (base.K < limit) one_pass();
  } else {
    do one_pass();
    while (base.K < limit);
  }
  return base.check(counter);
}

// The windows are created through a pointer the compiler cannot follow, so
// the virtual calls stay calls through the method table.
template <class W>
W* made() {
  W* w = new W;
  asm volatile("" : "+r"(w));
  return w;
}

// --- the Fibonacci functions ------------------------------------------------------

template <class T>
ALWAYS_INLINE T opaque(T v) {
  asm volatile("" : "+r"(v));
  return v;
}

REAL_CALL std::int32_t fib_value(std::int32_t n) {
  if (n == 1) return 1;
  if (opaque(n) == 2) return 1;
  const std::int32_t a = fib_value(n - 1);
  const std::int32_t b = fib_value(n - 2);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

REAL_CALL std::int32_t fib_reference(const std::int32_t& n) {
  volatile std::int32_t result = 0;
  const bool is_one = opaque(n == 1);
  const bool is_two = opaque(n == 2);
  if (opaque(static_cast<bool>(is_one | is_two))) {
    result = 1;
  } else {
    const std::int32_t first_argument = n - 1;
    const std::int32_t a = fib_reference(first_argument);
    const std::int32_t second_argument = n - 2;
    const std::int32_t b = fib_reference(second_argument);
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  }
  return result;
}

bool run_fib_value() { return fib_value(opaque(40)) == 102'334'155; }
bool run_fib_reference() {
  const std::int32_t n = opaque(40);
  return fib_reference(n) == 102'334'155;
}

struct Kernel {
  const char* name;
  bool (*run)();
};

const Kernel kernels[] = {
    {"loop_console_plain", run_plain},
    {"loop_console_counted", run_counted},
    {"loop_console_whole_pass", run_whole},
    {"fib_console_stream", run_fib_value},
    {"fib_console_print", run_fib_reference},
    {"MOLDRAK", run_first},
    {"loop_dos_single", run_second},
    {"loop_dos_clock", run_clock},
    {"Tarvik_1", [] { return run_window(*made<Window1>(), false, false, false); }},
    {"Tarvik_2", [] { return run_window(*made<Window2>(), true, true, true); }},
    {"Tarvik_3", [] { return run_window(*made<Window3>(), true, false, true); }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: reference_kernels NAME\n", stderr);
    return 2;
  }
  stack_floor = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - 64 * 1024;
  for (const Kernel& k : kernels) {
    if (std::strcmp(k.name, argv[1]) == 0) {
      if (k.run()) return 0;
      std::fprintf(stderr, "reference_kernels: %s left wrong results\n", k.name);
      return 1;
    }
  }
  std::fprintf(stderr, "reference_kernels: no kernel %s\n", argv[1]);
  return 2;
}
