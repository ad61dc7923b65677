// What a host with a picture (the desktop window, the web page) reports
// for the hot keys whose work is its own or that change a setting worth
// naming: the screenshot, the picture view, the sound mode and the tape warp.
#pragma once
#include <string>

#include "input/hot_keys.h"

struct Machine;

// Does the host's part of `action` that all such hosts share (the screenshot
// saved into the screenshot directory, the picture view flipped in
// full_view) and returns the message to show; "" for the other actions.
std::string hot_key_report(Machine& m, HotAction action, bool& full_view);
