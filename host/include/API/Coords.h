// The host's plan and 3D coordinates, model units.
#pragma once

struct API_Coord {
    double x;
    double y;
};

struct API_Coord3D {
    double x;
    double y;
    double z;
};
