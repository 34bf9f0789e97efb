// Objects onto the terrain.
#include "Gravity.h"

#include "FeatureFlows.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectGeometry.h"

#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_GraphicInput.h"
#include "QM_Language.h"
#include "QM_Poly.h"
#include "QM_Selection.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Selection.h"

#include <algorithm>

namespace {

constexpr short kPromptStrings = 32530;
constexpr QM_Long kPointPrompt = 5;  // "Define the point"

}  // namespace

GravityCls::GravityCls() = default;

// Builds `indexes` parallel to `objects`, which Heights and Edit then read by the same position.
// The test is made in plan, on the object's insertion point.
bool GravityCls::Indexes(QM_List<API_Element>& objects)
{
    indexes.Reset();
    for (QM_Long i = 0; i < objects.count; ++i)
        if (!indexes.Append(-1))
            return false;
    for (QM_Long t = 0; t < terrains.count; ++t) {
        QM_Poly outline;
        if (!outline.Set((*terrains.handle)[t].header, QM_Poly_Clockwise))
            return false;
        // An object that has a terrain is not tested again, so the first match wins: one lying
        // over terrains 0 and 2 keeps 0.
        for (QM_Long i = 0; i < objects.count; ++i)
            if ((*indexes.handle)[i] == -1 && IsPointInsidePoly(outline, (*objects.handle)[i].object().pos))
                (*indexes.handle)[i] = t;
    }
    return true;
}

// Needs the list Indexes has filled for the same objects. It goes terrain by terrain because
// FillTerrainData loads one terrain into this object, and the height query then works on that one.
// Objects over no terrain keep 0.0, which Edit skips.
bool GravityCls::Heights(QM_List<API_Element>& objects)
{
    heights.Reset();
    for (QM_Long i = 0; i < objects.count; ++i)
        if (!heights.Append(0.0))
            return false;
    for (QM_Long t = 0; t < terrains.count; ++t) {
        bool loaded = false;
        for (QM_Long i = 0; i < objects.count; ++i) {
            if ((*indexes.handle)[i] != t)
                continue;
            // Loaded at the first object that needs it, so a terrain with nothing over it costs no
            // loading.
            if (!loaded && !FillTerrainData((*terrains.handle)[t], false))
                return false;
            loaded = true;
            API_Coord at = (*objects.handle)[i].object().pos;
            // The class's own three-argument HeightPoint hides the inherited one, so the base has
            // to be named here.
            if (!BaseCls::HeightPoint(at, (*heights.handle)[i]))
                return false;
        }
    }
    return true;
}

bool GravityCls::HeightPoint(API_Coord3D& point, double& height, bool onTerrain)
{
    if (!onTerrain) {
        height = 0;
        return true;
    }
    return BaseCls::HeightPoint(point, height);
}

// Drops the objects in two passes: Indexes and Heights first work out the figures for the whole
// list, then the levels are changed. A terrain that can't be read therefore fails before any
// object has moved.
CodeErrs GravityCls::Edit(QM_List<API_Element>& objects)
{
    (void)ACAPI_Element_Select(nullptr, 0, false);
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    if (!gMain.GetEntities(Entity_Terrain, API_MeshID, true, terrains) || !Indexes(objects))
        return Err_ObjectModifyCreate;
    // Set only after the last object, so an early return from the body leaves the error result.
    // Objects changed before the failing one stay changed in the undo step.
    bool ok = false;
    (void)FeatureCommand([&] {
        if (!Heights(objects))
            return false;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        // The mask limits the change to the level; position and other settings stay as they are in
        // the project.
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
        for (QM_Long i = 0; i < objects.count; ++i) {
            if ((*indexes.handle)[i] == -1)
                continue;
            API_Element& object = (*objects.handle)[i];
            double storyLevel = 0;
            // Without its story the object's level would be off by the end of the doubles.
            if (!Mesh::StoryLevel(object.header.floorInd, storyLevel))
                return false;
            // The terrain height is absolute, while an object's level counts from its story: a
            // height of 104.2 over a story at 100 gives 4.2.
            object.object().level = (*heights.handle)[i] - storyLevel;
            if (ACAPI_Element_Change(&object, &mask, nullptr, 0, true) != NoError)
                return false;
        }
        ok = true;
        return true;
    });
    return ok ? Err_None : Err_ObjectModifyCreate;
}

// Asks for the object's settings once, then places a copy at each click until the user cancels.
// The terrain is loaded before the loop, since the clicks query its heights.
CodeErrs GravityCls::Create(API_Element* terrainMesh)
{
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    QM_Poly outline;
    if (terrainMesh) {
        if (ACAPI_Environment_GoToStory(terrainMesh->header.floorInd) != NoError)
            return Err_Database;
        if (!FillTerrainData(*terrainMesh, false) || !outline.Set(terrainMesh->header, QM_Poly_Clockwise))
            return Err_ObjectModifyCreate;
    }
    API_Element model{};
    MemoGuard memo;
    // `model` and `memo` live outside the loop and serve as the pattern for each placed object.
    const GSErrCode chosen =
        QM_Dialog::ElementSettings(&model, &memo.memo, API_ObjectID, APIVarId_Generic, nullptr, nullptr, nullptr, false);
    if (chosen == APIERR_CANCEL)
        return Err_None;
    if (chosen != NoError)
        return Err_ObjectModifyCreate;
    const QM_String prompt = QM_Resource_GetString(short(kPromptStrings + gQM_Language), kPointPrompt, true);
    for (;;) {
        API_Coord3D click{0, 0, 0};
        API_Neig neig{};
        const GSErrCode input =
            QM_User_Input_Point(click, neig, prompt, nullptr, nullptr, nullptr, nullptr, -1, nullptr, nullptr, true);
        // Cancelling is the normal way out of the loop and keeps what was placed before.
        if (input == APIERR_CANCEL)
            return Err_None;
        if (input != NoError)
            return Err_SpecifyPoint;
        // Each click is its own undo step, so objects can be undone one by one.
        const bool placed = FeatureCommand([&] {
            double height = 0, storyLevel = 0;
            // With no terrain the first click ends the command with Err_ObjectModifyCreate.
            if (!terrainMesh || !HeightPoint(click, height, true) ||
                !Mesh::StoryLevel(terrainMesh->header.floorInd, storyLevel))
                return false;
            // A fresh copy per click keeps the level and position of one object out of the next.
            API_Element object = model;
            object.header.floorInd = terrainMesh->header.floorInd;
            object.object().level = height - storyLevel;
            // The offset is taken off the click: at (10, 5) with offset (1, 0.5) the position is
            // (9, 4.5).
            object.object().pos = {click.x - model.object().offsetX, click.y - model.object().offsetY};
            return QM_Element::Create(object, &memo.memo, false) == NoError;
        });
        if (!placed)
            return Err_ObjectModifyCreate;
    }
}

CodeErrs Gravity()
{
    QM_List<API_Element> objects, lamps;
    if (!QM_Selection::GetSelected(objects, false, API_ObjectID, true, true, -1) ||
        !QM_Selection::GetSelected(lamps, false, API_LampID, true, true, -1))
        return Err_FindData;
    // Lamps join the objects in one list and pass through Edit with them.
    for (QM_Long i = 0; i < lamps.count; ++i)
        if (!objects.Append((*lamps.handle)[i]))
            return Err_Memory;
    GravityCls gravity;
    if (objects.count > 0) {
        gMain.editCount = objects.count;
        return gravity.Edit(objects);
    }
    QM_List<API_Element> terrains;
    if (!gMain.GetEntities(Entity_Terrain, API_MeshID, true, terrains))
        return Err_FindData;
    // A null pointer tells Create that no terrain was found.
    return gravity.Create(terrains.count > 0 ? &(*terrains.handle)[0] : nullptr);
}
