// Numbered screenshots: the picture shown, as TEDBOX01.PNG, TEDBOX02.PNG, ...
// in a directory. The number is the lowest free one (at least two digits;
// names are compared without regard to case, as the file panel shows them),
// and the file appears complete or not at all: it is written under a
// temporary name and then given its own, which never replaces a file.
#pragma once
#include <string>

struct Machine;

// The name for number n: "TEDBOX01.PNG", ..., "TEDBOX99.PNG", "TEDBOX100.PNG".
std::string screenshot_name(unsigned n);

// Writes the machine's frame (or, with full_picture, the full picture with
// its borders) into dir; the chosen name (without directory) in `name`.
// False when nothing could be written (nothing is left behind).
bool save_numbered_screenshot(const std::string& dir, const Machine& m, std::string& name,
                              bool full_picture = false);

// The host path of the host file services' current directory, where the
// screenshots go (the directory the file panel shows).
std::string screenshot_directory();
