// A double in the scan geometry's real type.
#ifndef VELMORA_IO_REALCONVERSION_H
#define VELMORA_IO_REALCONVERSION_H

#include <type_traits>

#include "geometry/FloatRounding.h"

// The value itself for double, rounded to nearest for float.
template <class Real>
Real toReal(double value) {
  if constexpr (std::is_same<Real, float>::value)
    return roundToFloat(value);
  else
    return value;
}

#endif
