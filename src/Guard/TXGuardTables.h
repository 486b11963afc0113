#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file in which a program of ours keeps each display's own table while a table of ours may
// be on it (written by Platform/TXOriginalTablesFile): read here without Qt.
struct TXGuardTable
{
    std::string connector;
    std::vector<std::uint16_t> ramps;  // red, then green, then blue
};

struct TXGuardTablesFile
{
    std::optional<long long> ownerPid;
    std::vector<TXGuardTable> tables;
};

// What the file holds; none, with *error, when it is missing, not a plain file of this user's,
// too large or damaged. Tables that are damaged are left out and named in *error.
std::optional<TXGuardTablesFile> TXGuardReadTablesFile(const std::string &path, std::string *error);

// Ramps kept at one length, at `size` entries per channel: the curve through them, sampled again.
std::vector<std::uint16_t> TXGuardFitRamps(const std::vector<std::uint16_t> &ramps, std::uint32_t size);
