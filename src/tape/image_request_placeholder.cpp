// The datasette's request for a tape image, until the file manager provides
// its modal file panel: there is no panel to show, so no image is chosen and
// the deck runs the motor without a cassette.
#include "tape/tape.h"

bool file_panel_request_tape_image(Machine&) { return false; }
