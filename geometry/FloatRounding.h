// Rounding of a double to single precision that the optimiser keeps.
//
// g++ 12 at -O2 can drop a double -> float -> double round trip when it
// vectorises neighbouring conversions (two-lane groups), leaving the value
// unrounded. Passing the float through a volatile keeps the rounding.
#ifndef VELMORA_GEOMETRY_FLOATROUNDING_H
#define VELMORA_GEOMETRY_FLOATROUNDING_H

inline float roundToFloat(double value) {
  volatile float rounded = static_cast<float>(value);
  return rounded;
}

#endif
