// The colour properties of a scan's vertices: each channel is read from
// "red", "green", "blue" or from "diffuse_red", "diffuse_green",
// "diffuse_blue".
#ifndef VELMORA_IO_SCANCOLORPROPERTIES_H
#define VELMORA_IO_SCANCOLORPROPERTIES_H

#include <cstddef>
#include <cstdio>

// True when every channel has a property under one of its two names
// (`has(name)` tells whether the file's vertices have a property of that
// name). Otherwise prints "Failed to find the vertex colour \"%s\" (or
// \"%s\") in: %s\n" for the first channel missing, with the file name, on
// standard error and returns false: a scan read without colours would
// darken the result without a word.
template <class Has>
bool scanHasColorProperties(Has has, const char* fileName) {
  static const char* const names[3][2] = {
      {"red", "diffuse_red"}, {"green", "diffuse_green"}, {"blue", "diffuse_blue"}};
  for (const auto& channel : names) {
    if (has(channel[0]) || has(channel[1])) continue;
    std::fprintf(stderr, "Failed to find the vertex colour \"%s\" (or \"%s\") in: %s\n", channel[0],
                 channel[1], fileName);
    return false;
  }
  return true;
}

// Colours are read on the 0 to 255 scale. When a scan stores them as float
// or double (`storedAsFloat`) and every channel of every one of its
// `count` colours (`color(i)` gives the three channels of colour i) lies
// within 0..1, the scan was most likely written on the 0 to 1 scale and
// would colour the mesh nearly black: prints "Warning: every colour of %s
// lies within 0..1, but colours are read on the 0 to 255 scale\n" with the
// file name on standard error. The scan is used as it is.
template <class Color>
void warnOfUnitScaleColors(bool storedAsFloat, std::size_t count, Color color, const char* fileName) {
  if (!storedAsFloat || count == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = color(i);
    for (int k = 0; k < 3; ++k)
      if (!(c[k] >= 0 && c[k] <= 1)) return;
  }
  std::fprintf(stderr, "Warning: every colour of %s lies within 0..1, but colours are read on the 0 to 255 scale\n",
               fileName);
}

#endif
