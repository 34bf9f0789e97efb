// The host's colour record: three components from 0 to 1. A plain record, so
// that it can sit in the attribute union.
#pragma once

struct API_RGBColor {
    double f_red;
    double f_green;
    double f_blue;
};
