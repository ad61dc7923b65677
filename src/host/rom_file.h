// Reading a whole file of an exact size by its 8.3 name, as ROM loading does.
#pragma once
#include <cstdint>

// name: an 8.3 name whose base may be padded with blanks ("BASIC .ROM").
// Opens the file in the current directory (case-insensitively), and reads it
// only when it is exactly `size` bytes long. Returns whether buf was filled.
bool read_exact_file(const char* name, uint8_t* buf, uint32_t size);
