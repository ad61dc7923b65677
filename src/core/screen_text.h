// The machine's 40 x 25 text screen as plain text, for scripts and tests.
#pragma once
#include <string>

struct Machine;

// The screen RAM the TED shows (video matrix base from $FF14, characters at
// base + $400), 25 lines of 40 characters, each line ending in '\n'.
// Screen codes become ASCII where one fits: letters in the character set in
// use (upper case, or lower and upper case when $FF13 selects the second
// set), digits and punctuation; reversed characters (codes 128-255) read as
// their plain form; graphics characters read as '.'.
std::string screen_text(const Machine& m);

// One screen code as ASCII, as above.
char screen_code_to_ascii(unsigned char code, bool lower_case_set);
