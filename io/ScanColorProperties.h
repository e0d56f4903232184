// The colour properties of a scan's vertices: each channel is read from
// "red", "green", "blue" or from "diffuse_red", "diffuse_green",
// "diffuse_blue".
#ifndef VELMORA_IO_SCANCOLORPROPERTIES_H
#define VELMORA_IO_SCANCOLORPROPERTIES_H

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

#endif
