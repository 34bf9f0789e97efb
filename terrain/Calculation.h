// CalculationCls: what each plateau, road and sidewalk cuts from and fills onto its terrain,
// measured on a temporary copy of the terrain whose operators are taken away latest first.
#pragma once
#include "Errors.h"
#include "Object.h"
#include "ObjectLP.h"

#include "QM_List.h"
#include "QM_String.h"

#include "API/Elements.h"
#include "GS/Array.h"

// One operator linked to the terrain.
class CalculationData {
public:
    API_Guid oper;                    // null: an empty entry
    Int32 time = 0;                   // the link's creation time
    UInt32 subTime = 0;               // its order within the same time
    API_SolidOperationID operation{};
    UInt32 flags = 0;
    API_Element element;              // the feature object, all zero for any other operator
    QM_String role;                   // its "operatore" parameter
    short kind = 0;                   // 1 plateau, 2 road, 3 sidewalk, 4 railway, 0 other
    QM_String feature;                // the feature's result object, which both its operators name

    CalculationData();

    static bool SortByTime(char* a, char* b, void* context);
    static bool SortBySubTime(char* a, char* b, void* context);
};

class CalculationCls : public BaseCls {
public:
    GS::Array<API_Guid> operators;  // the terrain's operators as the host gives them
    QM_Long operatorCount = 0;
    QM_List<CalculationData> opers;
    QM_List<CalculationVolume> volumes;
    API_Element terrainCopy;

    CalculationCls();

    // The volume table of the terrain's contour-line object, made again with one row per feature.
    CodeErrs Compute(API_Element& terrain);
    [[nodiscard]] bool Volumes();

    // Links whose operator no longer exists, removed from the terrain.
    [[nodiscard]] bool RemoveOpers();
    // Every operator with its link data and, for a feature object, its element and role;
    // false when a link cannot be read. `railways` is empty in the variant without them.
    [[nodiscard]] bool StoreOpers(QM_List<API_Element>& plateaus, QM_List<API_Element>& roads,
                                  QM_List<API_Element>& sidewalks, QM_List<API_Element>& railways);
    // Ascending by time, then by sub-time within one time.
    void OrderOpers();
    // A new mesh like the terrain carrying its operators in their order; `made` tells
    // whether the mesh exists, also when linking failed.
    [[nodiscard]] bool CopyTerrain(bool& made);
    // The copy's volume; false when the host cannot compute it.
    [[nodiscard]] bool MeshVolume(double& volume);

private:
    CodeErrs ComputeFrom19(API_Element& terrain);
    [[nodiscard]] bool VolumesFrom19();
    // The operators read again from the host.
    [[nodiscard]] bool ReadOperators();
};
