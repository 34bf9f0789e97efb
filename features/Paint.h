// PaintCls: coloured areas, regions of a terrain painted from selected fills, all of one
// terrain kept in one painter object that draws through the terrain's macro; made, extended,
// edited and renewed. PaintNotifyCls detaches copied painters from their terrain.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"
#include "ObjectLP.h"

#include "QM_List.h"

#include "API/Elements.h"
#include "API/Notify.h"

constexpr short kPaintChangeFlags = 6;

class PaintCls : public BaseCls {
public:
    PaintData data;
    bool chg[kPaintChangeFlags];
    QM_List<API_Element> fills;       // the selected fills
    QM_List<PaintInfo> areas;         // to write: the existing areas, then the new ones
    QM_List<PaintInfo> existing;      // the areas read from the terrain's painter
    QM_List<API_Element> painters;    // the terrain's painter, at most one
    QM_List<bool> deleteFlags;        // the areas the user marked for deletion

    PaintCls();

    void Default();
    CodeErrs CreateFromHatches(QM_List<API_Element>& selectedFills, API_Element& terrainMesh);
    CodeErrs Edit(QM_List<API_Element>& selected);
    CodeErrs Update(API_Element& painter);

    // The settings exchange; the arguments may be null (see the callers). False means OK.
    [[nodiscard]] bool DlgHandleExit(void* areaList, long* existingCount, bool showAreas, short* material,
                                     double* levelDifference, QM_List<bool>* marks);

    // The selected fills as areas, in selection order; false at the first that cannot be read.
    [[nodiscard]] bool HatchesToData();
    // The painter of the working terrain, when there is one.
    void GetTerrainObjs();
    [[nodiscard]] bool CreateGetSettings();
    [[nodiscard]] bool CreateUpdSettings();
    // Moves every area point, and with `alsoTerrain` the terrain's cut outline, by -origin.
    void MoveCoordinates(API_Coord& origin, bool alsoTerrain);
    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& list);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& list);

    bool CreateWithMacro(QM_String& macroName, short, short, QM_List<CalculationVolume>*, API_Element* element) override;
    void DeleteOld(bool replace, bool withVolumes) override;

private:
    // The areas without those marked for deletion.
    void DropMarked();
    // Writes the record's changed fields, the name and, when given, the areas into one painter.
    [[nodiscard]] bool WritePainter(API_Element& painter, API_Element const& mask, QM_List<PaintInfo>* list);
};

class PaintNotifyCls {
public:
    [[nodiscard]] bool DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads);
    [[nodiscard]] bool CopyCmd(QM_List<API_Elem_Head>& heads);
};
