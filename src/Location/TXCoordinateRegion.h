#pragma once

#include "Location/TXCoordinate.h"

// A map area: its centre and its size in degrees of latitude and of longitude.
struct TXCoordinateRegion
{
    TXCoordinate center;
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;
};
