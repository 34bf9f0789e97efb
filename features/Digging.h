// DiggingCls: plateaus, a flat or sloped top over a fill's outline laid on a terrain mesh as a
// cut, a fill and a result object of the plateau parts; made from one or several fills,
// edited, and re-fitted to the terrain.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_List.h"

#include "API/Elements.h"

constexpr short kPlateauChangeFlags = 19;

class DiggingCls : public BaseCls {
public:
    DiggingData data;
    bool chg[kPlateauChangeFlags];
    API_Coord3D slopeOrigin;  // the first point of the direction input, in plan
    double slopeDirection;    // radians
    bool directionChanged;    // a new direction was typed while editing

    DiggingCls();

    // The settings exchange on `data`; the direction goes in and, on OK, comes back with its
    // changed flag. False means OK.
    [[nodiscard]] bool DlgHandleExit(double& direction, bool& changed, bool editing, bool allSloped);
    void Default();
    // The slope's origin and direction picked in plan; false on cancel or failure, `failed`
    // telling them apart.
    [[nodiscard]] bool InputCoAngle(bool& failed);
    // The terrain height under every outline vertex; the heights' range replaces the levels.
    [[nodiscard]] bool HeightsNew();
    CodeErrs CreateFromHatch(API_Element& fill, API_Element& terrain);
    // One dialog, one direction input and one undo step for all the fills.
    CodeErrs CreateFromHatches(QM_List<API_Element>& fills, API_Element& terrain);
    // The three objects of one plateau from the current outline.
    [[nodiscard]] bool CreateObj();
    [[nodiscard]] bool CreateObjSingle(API_Element& element, API_ElementMemo& memo, bool sloped, short layer,
                                       QM_String const& operatorText);

    [[nodiscard]] bool EditAllSlopes(bool& allSloped, QM_List<API_Element>& objects);
    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects, bool allSloped);
    CodeErrs Edit(QM_List<API_Element>& objects);

    // Re-fits the plateau of the object to its terrain as it is now: its cut outline, skirt
    // and levels; the outline's heights stay those of the creation.
    CodeErrs Update(API_Element& object);

private:
    // The exchange and, for a sloped plateau, the direction input of a create flow; false
    // ends the flow with `result`.
    [[nodiscard]] bool CreateSettings(CodeErrs& result);
    // One plateau from the fill's outline inside the create command.
    [[nodiscard]] bool CreateOne(API_Elem_Head const& fill, API_Element& terrainMesh);
    // The object's cut outline, skirt, levels and language rewritten, and passed to its siblings.
    [[nodiscard]] bool Refit(API_Element& object);
};
