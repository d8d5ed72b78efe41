// The benchmark window of each windowed build: its caption, its client
// rectangle on the screen and its Start button's rectangle, in twips.
#pragma once

#include "window/form_layout.h"  // FormLayout

namespace windowed {

// clang-format off
//                                            caption     client: left  top  width height  button: left  top width height
inline constexpr window::FormLayout tarvik_1_form{"Tarvik_1", {  60, 345, 2250, 4950}, {120, 4560, 2055, 375}};
inline constexpr window::FormLayout tarvik_2_form{"Tarvik_2", {2460, 345, 2250, 4905}, {120, 4440, 2055, 375}};
inline constexpr window::FormLayout tarvik_3_form{"Tarvik_3", {5055, 345, 2250, 4920}, {120, 4440, 2055, 375}};
// clang-format on

}  // namespace windowed
