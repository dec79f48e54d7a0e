// SPDX-License-Identifier: MIT
#pragma once

#include "LocationCountry.h"

// Where one server stands in the catalogue: its city, country and record.
struct LocationPath {
    LocationCity city;
    LocationCountry country;
    LocationServer server;
};
