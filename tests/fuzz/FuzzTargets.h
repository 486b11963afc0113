#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The readers of outside input, each as one fuzz target: the fuzzers (scripts/fuzz) and the
// replay test run the same code. A target returns normally for every input; it aborts only on
// a fault (a sanitizer report, or a result that breaks what the reader promises).
struct TXFuzzTarget
{
    const char *name;  // also the folder of its seeds and regression inputs
    int (*run)(const std::uint8_t *data, std::size_t size);
};

const std::vector<TXFuzzTarget> &TXFuzzTargets();

// Quiets Qt's log (readers report every bad input there) and sets up what the targets share.
void TXFuzzInitialize();

int TXFuzzSettingsPlist(const std::uint8_t *data, std::size_t size);
int TXFuzzEffectDocument(const std::uint8_t *data, std::size_t size);
int TXFuzzICCProfile(const std::uint8_t *data, std::size_t size);
int TXFuzzApplicatorRequest(const std::uint8_t *data, std::size_t size);
