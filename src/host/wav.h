// WAV files: 16-bit PCM in a RIFF WAVE container.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Writes interleaved 16-bit samples (count of them in all channels) as a WAV
// file, complete or not at all. Returns false, with the reason in `why`, when
// it cannot be written completely; nothing is then left under `path` but the
// file that was there before.
bool write_wav_file(const char* path, const int16_t* samples, size_t count, int rate, int channels,
                    std::string* why = nullptr);
