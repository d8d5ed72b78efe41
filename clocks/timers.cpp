#include "clocks/timers.h"

#include <algorithm>  // std::max
#include <cmath>      // std::frexp, std::ldexp: exact scaling by powers of two

#include "workloads/widest_float.h"  // Widest: the 64-bit significand, or double where there is none

namespace clocks {

namespace {

// A non-negative value times 2^57, as an integer. Every value met here fits:
// a reading is below 2^21 * 2^-4 seconds, and every single of a reading is 0
// or a multiple of 2^-57.
__extension__ typedef unsigned __int128 Scaled;
constexpr int scale_bits = 57;

// seconds_per_tick times 2^57: an integer of 53 bits, as the double lies
// between 2^-5 and 2^-4.
constexpr std::uint64_t tick_scaled = static_cast<std::uint64_t>(seconds_per_tick * 0x1p57);
static_assert(static_cast<double>(tick_scaled) == seconds_per_tick * 0x1p57);
static_assert(tick_scaled >= (std::uint64_t{1} << 52) && tick_scaled < (std::uint64_t{1} << 53));

int bit_length(Scaled v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  const auto low = static_cast<std::uint64_t>(v);
  if (high != 0) return 128 - __builtin_clzll(high);
  return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// v rounded to 64 significant bits, to nearest with ties to even, as the
// 64-bit-significand arithmetic rounds.
TickSeconds rounded_to_64_bits(Scaled v) {
  const int drop = std::max(0, bit_length(v) - 64);
  if (drop == 0) return {static_cast<std::uint64_t>(v), -scale_bits};
  const Scaled unit = Scaled{1} << drop;
  const Scaled rest = v & (unit - 1);
  Scaled kept = v >> drop;
  if (rest > unit / 2 || (rest == unit / 2 && (kept & 1) != 0)) ++kept;
  if (bit_length(kept) > 64) return {std::uint64_t{1} << 63, drop + 1 - scale_bits};  // carried to 2^64
  return {static_cast<std::uint64_t>(kept), drop - scale_bits};
}

// A single of a reading (see timers.h), times 2^57.
Scaled scaled_of(float x) {
  int exponent = 0;
  const float fraction = std::frexp(x, &exponent);  // x = fraction * 2^exponent
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  const int shift = exponent - 24 + scale_bits;
  return shift >= 0 ? Scaled{significand} << shift : Scaled{significand} >> -shift;
}

Scaled scaled_of(TickSeconds reading) {
  return Scaled{reading.significand} << (reading.exponent + scale_bits);
}

}  // namespace

float timer_hundredths_of(const TimeOfDay& r) {
  const std::int32_t hundredths = ((r.hours * 60 + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
  // In double the quotient rounds to the same single for every reading of a
  // day (the tests go through all 8,640,000).
  using workloads::Widest;
  return static_cast<float>(static_cast<Widest>(hundredths) / 100);
}

TickSeconds timer_ticks_of(std::uint32_t ticks) { return rounded_to_64_bits(Scaled{ticks} * tick_scaled); }

TickSeconds timer_ticks() { return timer_ticks_of(tick_count()); }

float to_single(TickSeconds reading) {
  // One rounding: the significand goes to single, the power of two is exact.
  return std::ldexp(static_cast<float>(reading.significand), reading.exponent);
}

float elapsed_seconds(float end, float start) {
  // Two singles below 2^17 that are multiples of 2^-30 differ by a value of
  // at most 47 bits: exact in double, so only the store into single rounds.
  using workloads::Widest;
  return static_cast<float>(static_cast<Widest>(end) - static_cast<Widest>(start));
}

float elapsed_seconds(TickSeconds end, float start) {
  const Scaled end_scaled = scaled_of(end);
  const Scaled start_scaled = scaled_of(start);
  if (end_scaled >= start_scaled) return to_single(rounded_to_64_bits(end_scaled - start_scaled));
  return -to_single(rounded_to_64_bits(start_scaled - end_scaled));
}

}  // namespace clocks
