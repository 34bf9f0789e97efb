// Basins: one object cut into the terrain over the region below the level of a picked point.
// A temporary builder object draws the candidate regions; its fills make the outline.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_Coords.h"
#include "QM_Explode.h"
#include "QM_List.h"
#include "QM_String.h"

#include "API/Elements.h"
#include "API/Notify.h"

constexpr short kBasinChangeFlags = 11;

namespace Basin {

// Which fields of a basin record the user changed, by field index.
class BasinDataChg {
public:
    bool flags[kBasinChangeFlags] = {};

    bool Any() const;
    // The whole mask cleared, then the object's line type (flag 3) and the layer (flag 8).
    void FillMask(API_Element& mask) const;
    // The flagged fields that travel as parameters (0, 1, 2, 4, 5, 6, 7 and 10) from `source`.
    void FillParams(BasinData& target, BasinData const& source) const;
};

// Every flagged field of `source` into `target`.
void UpdateChg(BasinData& target, BasinDataChg const& chg, BasinData const& source);

class BasinCls : public BaseCls {
public:
    BasinData data;
    BasinDataChg chg;
    API_Coord3D point{0, 0, 0};       // the picked point; z is the basin's level
    QM_List<QM_CoordLong> outline;    // status-coded, in plan
    API_Element builder{};            // the builder object while it exists
    static QM_Long sBaLPIdx;          // the basin part

    BasinCls();

    void Default();
    CodeErrs Create(API_Element& terrainMesh) { return CreateFrom19(terrainMesh); }
    CodeErrs Edit(QM_List<API_Element>& basins) { return EditFrom19(basins); }
    CodeErrs Update(API_Element& basin) { return UpdateFrom19(basin); }
    CodeErrs CreateFrom19(API_Element& terrainMesh);
    CodeErrs EditFrom19(QM_List<API_Element>& basins);
    CodeErrs UpdateFrom19(API_Element& basin);

    // The settings exchange on `data`; false means OK.
    [[nodiscard]] bool DlgHandleExit();

    // Places the builder object for the macro part.
    bool CreateWithMacro(QM_String& macroName, short mode, short option, QM_List<CalculationVolume>* volumes,
                         API_Element* element) override;
    // Places the basin object over the outline (plan coordinates).
    [[nodiscard]] bool CreateObj(QM_List<QM_CoordLong>& plan);

    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& basins);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& basins);

    // --- The outline from the builder's fills ---
    // The builder's drawing, polygons without their edges.
    GSErrCode CreateTmpExplode(QM_Explode& explosion);
    // Only the polygons met inside a fill's border stay.
    static void CreateTmpCutTrames(QM_Explode& explosion);
    // The region around the picked point: the fill whose edge passes nearest and those
    // connected to it, merged. False when no fill qualifies.
    [[nodiscard]] bool CreateGetPolygon(QM_Explode& explosion, QM_List<QM_CoordLong>& out) const;
    // The first fill that meets the previous outline (held in `plan` on entry); false, `plan`
    // as it was, when none does.
    [[nodiscard]] static bool UpdateGetPolygon(QM_Explode& explosion, QM_List<QM_CoordLong>& plan);
    static bool UpdateGetPolygonSingle(QM_Explode& explosion, QM_List<QM_CoordLong>& out);

private:
    // The builder exploded, filtered and made into an outline; false, with the explosion's
    // fill count in `fills`, when the explosion or the outline failed.
    [[nodiscard]] bool BuilderFills(QM_Explode& explosion);
    [[nodiscard]] bool DeleteBuilder();
    [[nodiscard]] bool TerrainStoryLevel(double& level) const;
};

// Copies of basins lose their terrain link; new elements made by the add-on are left alone.
class BasinNotifyCls {
public:
    bool DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads);
    bool CopyCmd(QM_List<API_Elem_Head>& heads);
};

}  // namespace Basin

// Fill `index` of the explosion, every contour, status-coded: 0 for a vertex, -1 for the last
// vertex of each contour, the repeated closing vertices kept. False, `out` empty, when the
// index or the explosion's blocks do not hold the fill, or memory runs out.
bool BasinCls_GetPolygon(long const& index, QM_Explode& explosion, QM_List<QM_CoordLong>& out);
