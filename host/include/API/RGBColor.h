// The host's colour record: three components from 0 to 1. A plain record, so that the
// attribute records that hold one can share a union.
#pragma once

struct API_RGBColor {
    double f_red;
    double f_green;
    double f_blue;
};
