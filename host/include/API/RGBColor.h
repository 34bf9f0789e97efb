// The host's colour record: three components from 0 to 1.
#pragma once

struct API_RGBColor {
    double f_red = 0;
    double f_green = 0;
    double f_blue = 0;
};
