#pragma once

#include <cstdint>
#include <vector>

// A memfd that holds the ramps, read from its start, sealed so that the compositor that maps it
// can be sure that it cannot shrink or change under it. -1, with one line logged that names the
// step and the error, when that fails; the caller closes the descriptor.
int TXGammaMemfdWithRamps(const std::vector<std::uint16_t> &ramps);
