// The railway's settings record (entity 21, the Windows variant only). Every access by field
// index goes through the accessors; angles in radians, lengths in metres.
#pragma once
#include "Defs.h"

class RailwayData {
public:
    short layer = 0;             // 0
    double leftCutAngle = 0;     // 1
    double rightCutAngle = 0;    // 2
    double leftFillAngle = 0;    // 3
    double rightFillAngle = 0;   // 4
    QM_String name;              // 5
    short railMaterial = 0;      // 6
    short tieMaterial = 0;       // 7
    short bedMaterial = 0;       // 8: the track bed's surface
    short fillMaterial = 0;      // 9
    short cutMaterial = 0;       // 10
    short resolution = 0;        // 11: arc segments
    short show2D = 0;            // 12
    short pen2D = 0;             // 13
    short pen3D = 0;             // 14: the objects' element pen
    short obstacleShow2D = 0;    // 15
    short obstaclePen = 0;       // 16
    short obstacleLineType = 0;  // 17
    double cutExtension = 0;     // 18
    double fillExtension = 0;    // 19
    short firstTrack = 0;        // 20
    short secondTrack = 0;       // 21
    double trackGauge = 0;       // 22
    double tieDistance = 0;      // 23
    short levelCrossing = 0;     // 24

    // Every number 0 and the name empty.
    void Reset();
    // The built-in values.
    void Default();
    // Layer 1 and the three obstacle fields 0, 3, 5: what the preferences object does not give.
    void DefaultBase();

    // The doubles 1-4, 18, 19, 22, 23 and the track switches 20, 21 as doubles; 0.0 otherwise.
    double GetDbl(short index) const;
    // The shorts 0, 6-17, 20, 21, 24; 0 otherwise.
    short GetShrt(short index) const;
    // The name for index 5; the shared empty text otherwise.
    QM_String const& GetStr(short index) const;
    // Write the same fields; SetDbl leaves the track switches alone. Other indexes are ignored.
    void SetDbl(short index, double value);
    void SetShrt(short index, short value);
    void SetStr(short index, QM_String const& value);
};

constexpr short kRailwayFields = 25;

// The fields a settings dialog changed, one flag per field index; an edit writes only those.
class RailwayDataChg {
public:
    unsigned char flags[kRailwayFields] = {};

    bool Any() const;
    // The flagged fields 1-4, 6-13 and 15-21 of `from` into `to`, each through its own type's
    // accessor. Layer and pen (0, 14) go to the element header instead; the ID text and the
    // track's gauge, tie distance and level crossing (5, 22-24) are not changed by an edit.
    void FillParams(RailwayData& to, RailwayData& from) const;
};
