#pragma once

#include <cstddef>
#include <cstdint>

// The property-checking bodies shared by the libFuzzer executables and the
// replay test. Each returns 0 and aborts when a property does not hold.
int FuzzPaths(const uint8_t* data, size_t size);
int FuzzScramble(const uint8_t* data, size_t size);
int FuzzBatchLines(const uint8_t* data, size_t size);
int FuzzFileDialog(const uint8_t* data, size_t size);
int FuzzBoolean(const uint8_t* data, size_t size);
int FuzzResultCheck(const uint8_t* data, size_t size);
