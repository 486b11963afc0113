#pragma once

struct TXCoordinate
{
    double latitude = 0.0;   // degrees north
    double longitude = 0.0;  // degrees east
    bool operator==(const TXCoordinate &) const = default;
};
