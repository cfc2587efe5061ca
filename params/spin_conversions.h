#pragma once
// Conversions between the overload level bytes and the spin edits' values.
// Servos already in the field were configured with these exact roundings, so
// they are reproduced bit for bit on every platform and compiler: the
// 64-bit-mantissa intermediate products are emulated in integer arithmetic
// (see extended_product.h), never taken from `long double`.
//
// Consequences: every PWM byte survives a decode and an encode; 22 of the
// 256 time bytes come back one lower (83, 87, 91, 95, 99 inside the edit's
// range); 60.0 % encodes as 153, 29.0 % as 73; 0.2 / 1.0 / 1.5 / 5.0 / 10.0 /
// 10.5 s encode as 1 / 9 / 14 / 49 / 98 / 102.

#include <cstdint>

namespace ps::params {

// PWM level byte (counts of 100/255 %) to percent: byte x 100 x (nearest
// 64-bit-mantissa value of 1/255), rounded to single precision.
float olPwmToEdit(std::uint8_t byte);

// Time byte (counts of 0.102 s) to seconds: byte x 0.102 in double precision.
double olTimeToEdit(std::uint8_t byte);

// Percent to PWM level byte: n = value x 255 (double) rounded to the nearest
// integer, ties to even; byte = n / 100 truncated toward zero, low 8 bits.
// A value whose product is not finite or beyond the 64-bit range gives 0.
std::uint8_t olPwmToByte(double editValue);

// Seconds to time byte: v = value rounded to single precision; t = v x
// (nearest 64-bit-mantissa value of 1/0.102), rounded to 64 bits and then to
// single precision; byte = t truncated toward zero, low 8 bits. A value that
// is not finite or beyond the 64-bit range gives 0.
std::uint8_t olTimeToByte(double editValue);

}  // namespace ps::params
