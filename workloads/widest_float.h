// The widest floating-point format that the processor computes in hardware.
//
// The arithmetic of the single-precision builds and of A is asked for with a
// 64-bit significand. On x86-64 that is long double (the x87 format). Where
// long double is not that format (aarch64: quad precision done in software,
// a library call for every operation) the widest hardware format is double.
// Every such expression in this project is exact at 53 bits, or has been
// checked over all its inputs to round to the same single (the tests compare
// both formats), so the printed values are the same on every processor.
#pragma once

#include <cfloat>       // LDBL_MANT_DIG
#include <type_traits>  // std::conditional_t

namespace workloads {

using Widest = std::conditional_t<LDBL_MANT_DIG == 64, long double, double>;

}  // namespace workloads
