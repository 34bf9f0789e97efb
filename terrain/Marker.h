// Level markers (the terrain's height at a clicked point, or at every node of a regular net
// over the terrain) and point markers (every survey point of the current story in one object).
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_Poly.h"

inline constexpr short kMarkerFlags = 16;
// A height that cannot be computed.
inline constexpr double kNoHeight = -9999999999.0;

struct MarkerDataChg {
    bool flags[kMarkerFlags] = {};
    bool Any() const;
    // The flagged fields of `edited` into `current`; the layer (1) is an element field.
    void FillParams(MarkerData& current, MarkerData const& edited) const;
};

class MarkerCls : public BaseCls {
public:
    MarkerData data;
    MarkerDataChg chg;
    API_Coord3D point{0, 0, 0};
    QM_List<API_Coord3D> coordinates;
    QM_List<QM_String> codes;
    QM_List<QM_String> comments;
    double originX = 0, originY = 0;
    QM_Long nx = 0, ny = 0;
    QM_List<double> levels;  // row after row, x running fastest

    MarkerCls();

    // The settings exchange; true when cancelled.
    bool DlgHandleExit(bool netAllowed, bool edit, bool pointsOnly);

    [[nodiscard]] CodeErrs CreateOnTerrain(API_Element& terrainMesh);
    [[nodiscard]] CodeErrs SingleMarker();
    [[nodiscard]] bool SingleCreate();
    [[nodiscard]] CodeErrs NetMarker();
    // The net through the clicked point over the terrain's box and the user's consent to its
    // size; false on "No". `stepsValid` is cleared for steps that are not positive and finite.
    [[nodiscard]] bool NetData(bool& stepsValid);
    [[nodiscard]] bool NetLevels(QM_Poly& terrainPolygon);
    [[nodiscard]] bool NetCreate(QM_Poly& terrainPolygon);

    [[nodiscard]] CodeErrs CreateOnPoints();
    [[nodiscard]] bool PointsCreate(API_Guid& made);

    [[nodiscard]] CodeErrs Edit(QM_List<API_Element>& levelMarkers, QM_List<API_Element>& pointMarkers);
    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& levelMarkers, QM_List<API_Element>& pointMarkers);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& levelMarkers, QM_List<API_Element>& pointMarkers);

    [[nodiscard]] CodeErrs Update(API_Element& levelMarker, API_Element& terrainMesh);
    [[nodiscard]] bool UpdPos(API_Element& levelMarker);

private:
    QM_Poly polygon;
    short story = 0;
    // Asks for a point on or inside the terrain; false when the input ended (err set unless
    // cancelled).
    bool AskPoint(CodeErrs& err);
    // The host's object made at `pos` on `floor` with the part's parameters, `write` filling
    // them; the entity-`kind` link record written. `made` gets its GUID.
    template <class LP, class Write>
    bool CreateObj(QM_Long partIndex, Entities kind, API_Coord pos, short floor, Write&& write, API_Guid* made);
};

// On an edge of the polygon (within 1e-7) or inside it.
[[nodiscard]] bool OnOrInside(QM_Poly const& poly, API_Coord const& p);

// The rules of the markers command (Main::Markers shows the code): point markers when nothing
// is selected, the edit of selected markers, level markers on one selected terrain; 52 otherwise.
[[nodiscard]] CodeErrs Markers();
