#pragma once
#include <cstdint>
#include <string>

// One value of a kind that takes parameters (an effect kind, a shot
// formation, a movement type): its label in the editor, its bounds and its
// default. An empty label marks a value the kind does not use.
struct ParamDescriptor {
  std::string label;
  int16_t minimum = 0;
  int16_t maximum = 0;
  int16_t defaultValue = 0;
};
