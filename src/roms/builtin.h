// The built-in firmware images, assembled from firmware/ at build time.
#pragma once
#include <cstdint>

extern const uint8_t kBuiltinBasic[16384];
extern const uint8_t kBuiltinKernal[16384];
extern const uint8_t kBuiltinFunctionLow[16384];
extern const uint8_t kBuiltinFunctionHigh[16384];
