// WAV files: 16-bit PCM in a RIFF WAVE container.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes interleaved 16-bit samples (count of them in all channels) as a WAV
// file. Returns false when the file cannot be written completely.
bool write_wav_file(const char* path, const int16_t* samples, size_t count, int rate, int channels);
