#pragma once

#include "Foundation/QVDate.h"

// One position report of the location source.
struct TXLocationFix
{
    double latitude = 0.0;            // degrees north
    double longitude = 0.0;           // degrees east
    double horizontalAccuracy = 0.0;  // metres
    QVDate timestamp = 0.0;           // when the source obtained it
};

// Why the location source cannot give a position.
enum class TXLocationError {
    ServicesDisabled,  // GeoClue is not on the system bus, or has no way to find a position
    Denied,            // GeoClue or its agent refused our client
    Failed,            // anything else
};
