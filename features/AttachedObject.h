// The steps that walls, bridges and buildings share as single objects on a terrain: the object
// placed at its outline's first vertex and linked to the terrain, the outline between the
// object's frame and plan, the terrain link renewed by an update, the update of every object of
// a kind in one undo step, and the copy notification that detaches copies.
#pragma once
#include "Defs.h"
#include "Errors.h"
#include "FeatureFlows.h"
#include "Object.h"
#include "ObjectLP.h"

#include "QM_Coords.h"
#include "QM_List.h"
#include "QM_String.h"
#include "QM_StringUnits.h"

#include "API/Elements.h"
#include "API/Selection.h"

#include <cstring>
#include <functional>
#include <new>

// The terrain mesh's level plus the level of the story `floor`; false when the host has no such
// story (the object's level would be meaningless).
[[nodiscard]] bool AttachedMeshLevel(API_Element const& terrainMesh, short floor, double& level);

// What a placement writes besides the common parameters.
struct AttachedPlacement {
    Entities kind;
    QM_Long libInd;
    short layer;
    QM_String name;
    bool zeroHeights;  // the outline's heights are written as 0
};

// Creates the object with its parameters, observes it, writes its link record of `kind` (the
// terrain GUID text) and lets the terrain trim it: the object is the target, the terrain mesh
// the operator of the downward subtraction. A failing attachment leaves the object in place;
// false then, as for every failed step.
[[nodiscard]] bool CreateAttached(API_Element& element, API_ElementMemo& memo, Entities kind,
                                  API_Element const& terrainMesh);

// One object of the kind on the feature's terrain from its `coords3D` (plan coordinates): at
// the first vertex, on the terrain's floor at the mesh's level, every vertex made relative to
// it. Writes `perimetro_base`, `IDterrain` and `original_mesh_level`, then `own` on the bound
// adapter; creates the object, observes it, writes its link record (the terrain GUID text) and
// attaches it to the terrain. A failing attachment leaves the object in place; false then.
[[nodiscard]] bool PlaceAttached(BaseCls& feature, AttachedPlacement const& placement, BaseIDLP& lp,
                                 std::function<bool()> const& own);

// The terrain the object is attached to, taken into the feature; false when the link record
// names none or the terrain cannot be read.
[[nodiscard]] bool AttachedTerrain(BaseCls& feature, Entities kind, API_Element& object, API_Element& terrainMesh);
// Removes the object's link to the terrain as the attachment made it; a link already gone counts.
[[nodiscard]] bool DetachFromTerrain(API_Element& object, API_Element const& terrainMesh);

// The single-object re-fit: the object detached from its terrain, its `perimetro_base` given the
// terrain's heights under its vertices where it now stands (the object's frame kept), its
// `original_mesh_level` rewritten for its story, and the object attached again.
[[nodiscard]] bool RefitAttached(BaseCls& feature, Entities kind, API_Element& object);

// The edit of the selected objects: each gets `layer` where `mask` marks it and `name` as its
// element ID; its parameters are read into a fresh record, `apply(fresh)` takes over the changed
// fields, and the record is written back. The changed elements come back into the list.
template <class LP, class Record, class Apply>
[[nodiscard]] bool ChangeAttachedObjects(QM_List<API_Element>& objects, API_Element const& mask, short layer,
                                         QM_String const& name, Apply&& apply)
{
    return ChangeEachObject<LP>(
        objects, mask, &name, [&](API_Element& e) { e.header.layer = layer; },
        [&](LP& lp) {
            Record fresh;
            if (!lp.Data(fresh, 0))
                return false;
            apply(fresh);
            return lp.Data(fresh, 1);
        },
        [](API_Element&) { return true; });
}

// The vertices between the object's frame and plan (mirror, rotation, position).
void OutlineToPlan(API_ObjectType const& o, QM_List<QM_Coord3DLong>& points);
void OutlineToObject(API_ObjectType const& o, QM_List<QM_Coord3DLong>& points);

// Runs `update(object)` on every object inside one undo step; an object that fails gives 51
// and the next one is updated.
CodeErrs UpdateEachAttached(QM_List<API_Element>& objects, std::function<bool(API_Element&)> const& update);

// The copy notification of the attached kinds: a copied object keeps its parameters, is detached
// from its terrain and loses its solid links; the original stays attached.
class AttachedNotifyCls {
public:
    Entities kind;

    explicit AttachedNotifyCls(Entities k) : kind(k) {}

    // Copies (event 2) and new elements not made by the add-on (event 1) go to CopyCmd; true
    // for every other event.
    [[nodiscard]] bool DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads);
    [[nodiscard]] bool CopyCmd(QM_List<API_Elem_Head>& heads);
};
