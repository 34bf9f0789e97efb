// The build's table of library-part names.
#include "LibParts.h"

namespace {

struct PartNames {
    char const* mac;
    char const* win;
};

// In the order of LibParts.
constexpr PartNames kNames[kLibPartsCount] = {
    {"KV3_PREFS", "KV_PREFS"},
    {"KV3_ROAD", "KV_ROAD"},
    {"KV3_SIDEWALK", "KV_SIDEWALK"},
    {"KV3_PLATEAU", "KV_PLATEAU"},
    {"KV3_SLOPED_PLATEAU", "KV_SLOPED_PLATEAU"},
    {"KV3_WALL", "KV_WALL"},
    {"KV3_BRIDGE", "KV_BRIDGE"},
    {"KV3_BUILDING", "KV_BUILDING"},
    {"KV3_RETAINING_WALL", "KV_RETAINING_WALL"},
    {"KV3_BASIN", "KV_BASIN"},
    {"KV3_PAINTER", "KV_PAINTER"},
    {"KV3_CONTOURLINES", "KV_CONTOURLINES"},
    {"KV3_LEVEL_MARKER", "KV_LEVEL_MARKER"},
    {"KV3_POINT_MARKER", "KV_POINT_MARKER"},
    {"KV4_SLOPE_RANGE", "KV_SLOPE_RANGE"},
    {"", kv::kHasRailway ? "KV_RAILWAY" : ""},  // the macOS plug-in holds no railway name
    {"KV3_BasinBuilder", "KV3_BasinBuilder"},
    {"KV3_Localizator", "KV3_Localizator"},
    {"SOSI_COORDINATE_LOCATOR", "SOSI_COORDINATE_LOCATOR"},
    {"SOSI OBJECT", "SOSI OBJECT"},
    {"GIS_SUBTYPE", "GIS_SUBTYPE"},
    {"YT_TREE", "YT_TREE"},
};

}  // namespace

char const* LibPartName(LibParts part)
{
    const PartNames& n = kNames[int(part)];
    return kv::kWindowsVariant ? n.win : n.mac;
}

char const* LibPartNameOtherBuild(LibParts part)
{
    const PartNames& n = kNames[int(part)];
    return kv::kWindowsVariant ? n.mac : n.win;
}
