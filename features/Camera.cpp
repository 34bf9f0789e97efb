// The camera path.
#include "Camera.h"

#include "DialogsCamera.h"
#include "FeatureFlows.h"
#include "Main.h"

#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_Geometry.h"
#include "QM_Language.h"
#include "QM_Selection.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/WalkThrough.h"
#include "GS/Array.h"

#include <cmath>

namespace {

// Builds a camera path along a straight-sided polyline over a terrain. Cameras checks that there
// is one terrain and one polyline; Create measures the line, asks for a spacing and adjusts it so
// that whole steps fill the length. Coords lays out the positions, Heights lifts them onto the
// terrain, CoordsDelete removes the pure corner points, and CreateObj makes a camera set with its
// cameras. Each stage reads what the one before left in the members, so their order is fixed.
constexpr double kSame = 1e-7;
constexpr short kUndoStrings = 32560;
constexpr QM_Long kPathName = 1;        // "KorvanePlus Path"
constexpr short kHeaderStrings = 32580;
constexpr short kErrorStrings = 32520;
constexpr QM_Long kErrorTitle = 54;     // "Error"
constexpr QM_Long kNeedsPolyline = 8;   // "Command is applied when you have a terrain and a selected polyline!"
constexpr Int16 kAllCameras = 2;
constexpr double kQuarterTurn = 1.5707963267948966;

// Each language has its own string lists, reached by adding gQM_Language to the base number.
QM_String Text(short list, QM_Long index) { return QM_Resource_GetString(short(list + gQM_Language), index, true); }

// Compares in plan only; while Coords runs, the positions still have z = 0.
bool Near(API_Coord3D const& a, API_Coord const& b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

}  // namespace

CameraCls::CameraCls() = default;

CodeErrs CameraCls::Create(API_Element& polyline, API_Element& terrainMesh)
{
    sourceHead = polyline.header;
    if (!FillTerrainData(terrainMesh, false) || !PolyToData())
        return Err_ObjectModifyCreate;
    if (closed)
        return Err_PolygonMustBeOpen;
    if (GetNArcs() > 0)
        return Err_PolygonWithCurves;
    // Needed before the dialog, which receives the length as its maximum distance.
    Length();
    // No step of the dialog's shortest distance fits: nothing to ask.
    if (!(length >= kCameraMinDistance))
        return Err_NoConditions;
    gDlgCmd = 2;
    if (DlgHandleExit())
        return Err_None;
    // Saved before Distance adjusts the value, so the next dialog starts from what was entered and
    // not from the fitted spacing.
    gMain.SetDbl(Entity_Global, 9, distance);
    if (Distance() < 1)
        return Err_NoConditions;
    if (!Coords())
        return Err_Memory;
    bool made = false;
    (void)FeatureCommand([&] {
        Heights();
        CoordsDelete();
        made = CreateObj();
        return made;
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

bool CameraCls::DlgHandleExit()
{
    CCameraDlg compact;
    CameraDlg extended;
    compact.distance = extended.distance = gMain.GetDbl(Entity_Global, 9);
    double maximum = length;
    bool onCompact = true;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool compactShown) {
            // Remembers which layout was shown last, since the confirmed distance is taken from
            // that one.
            onCompact = compactShown;
            return compactShown ? compact.ShowDialog(&maximum) : extended.ShowDialog(&maximum);
        },
        [&](bool fromCompact) {
            // On a switch the entered distance moves to the layout about to open, so it is not
            // lost.
            if (fromCompact)
                extended.distance = compact.distance;
            else
                compact.distance = extended.distance;
        });
    if (!confirmed)
        return true;
    distance = onCompact ? compact.distance : extended.distance;
    return false;
}

void CameraCls::Length()
{
    length = 0;
    // With no point or a single one the loop does not run and the length is 0.
    for (QM_Long i = 0; i + 1 < coords.count; ++i) {
        const API_Coord& a = (*coords.handle)[i].coord;
        const API_Coord& b = (*coords.handle)[i + 1].coord;
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
}

std::int64_t CameraCls::Distance()
{
    // The cast rounds down and the spacing then grows to fill the line: length 25 and distance 10
    // give 2 steps of 12.5. A distance of zero or less gives 0 without a division, and Create
    // stops on that.
    count = distance > 0 ? std::int64_t(length / distance) : 0;
    if (count > 0)
        distance = length / double(count);
    return count;
}

bool CameraCls::Coords()
{
    positions.Reset();
    corners.Reset();
    if (coords.count == 0)
        return true;
    // Both lists grow together, so index i means the same point in each; a failed append on either
    // ends Coords with false.
    auto add = [&](API_Coord p, bool corner) { return positions.Append({p.x, p.y, 0}) && corners.Append(corner); };
    if (!add((*coords.handle)[0].coord, false))
        return false;
    // Holds the path length walked since the last evenly spaced position. Corner points do not
    // reset it.
    double r = 0;
    for (QM_Long i = 0; i + 1 < coords.count; ++i) {
        const API_Coord& a = (*coords.handle)[i].coord;
        const API_Coord& b = (*coords.handle)[i + 1].coord;
        const double s = std::hypot(b.x - a.x, b.y - a.y);
        // The distance from this segment's start to the next position. With spacing 4 and two
        // segments of 6, the first segment gets a position at 4 and leaves r = 2; the second then
        // gets positions at 2 and 6, which are 8 and 12 along the path.
        const double first = distance - r;
        if (s >= first) {
            // Each step from the segment's first one, so that no rounding piles up on long paths.
            double d = first;
            for (std::int64_t k = 1; s >= d; ++k) {
                if (!add(QM_Segment2D::CoordAtDistance(a, b, d), false))
                    return false;
                d = first + double(k) * distance;
            }
            // At loop exit d is one step beyond the last position placed, so that step is taken
            // off again: 6 - (8 - 4) = 2.
            r = s - (d - distance);
        } else {
            r += s;
        }
        // An inner vertex is added as a corner unless a spaced position already lies on it, which
        // avoids a duplicate point.
        const bool last = i + 2 == coords.count;
        if (!last && !Near((*positions.handle)[positions.count - 1], b) && !add(b, true))
            return false;
    }
    // Rounding can leave the last step just short of the end. The end point is then added as an
    // ordinary position, so that CoordsDelete keeps it.
    const API_Coord& end = (*coords.handle)[coords.count - 1].coord;
    if (!Near((*positions.handle)[positions.count - 1], end) && !add(end, false))
        return false;
    return true;
}

void CameraCls::Heights()
{
    for (QM_Long i = 0; i < positions.count; ++i) {
        API_Coord3D& p = (*positions.handle)[i];
        double z = 0;
        // Where HeightPoint gives no height, the position is put at 0.
        p.z = HeightPoint(p, z) ? z : 0;
    }
}

void CameraCls::CoordsDelete()
{
    QM_List<API_Coord3D> kept;
    for (QM_Long i = 0; i < positions.count; ++i)
        if (!(*corners.handle)[i])
            kept.AddData((*positions.handle)[i], -1);
    // Only `positions` is shortened. `corners` keeps its old length, so after this the two no
    // longer match by index.
    positions = kept;
}

bool CameraCls::CreateObj()
{
    // The current settings are read first and one field is changed, so the others are written back
    // as they were.
    API_WalkThroughSets sets{};
    if (ACAPI_Environment_GetWalkThroughSets(&sets) != NoError)
        return false;
    sets.camerasShown = kAllCameras;
    if (ACAPI_Environment_ChangeWalkThroughSets(&sets) != NoError)
        return false;
    const short floor = terrain.header.floorInd;
    API_Element set{};
    set.header.typeID = API_CamSetID;
    if (ACAPI_Element_GetDefaults(&set, nullptr) != NoError)
        return false;
    set.header.floorInd = floor;
    const GS::UniString name = QM_ToUniString(Text(kUndoStrings, kPathName));
    // Copies at most API_CamSetNameLen - 1 characters, so a long name is cut and the last slot is
    // not written.
    for (GS::USize i = 0; i < name.GetLength() && i + 1 < GS::USize(API_CamSetNameLen); ++i)
        set.camSet().name[i] = name[i];
    set.camSet().showCameras = 1;
    set.camSet().closedPath = false;
    set.camSet().inFrames = 10;
    set.camSet().smoothPath = true;
    if (ACAPI_Element_Create(&set, nullptr) != NoError)
        return false;
    GS::Array<API_Guid> made;
    made.Push(set.header.guid);
    // Deletes the set and the cameras created so far; `made` must therefore receive each guid as
    // soon as its element exists.
    auto undo = [&] {
        (void)ACAPI_Element_Delete(made);  // nothing of the path may stay
        return false;
    };
    API_Element model{};
    model.header.typeID = API_CameraID;
    if (ACAPI_Element_GetDefaults(&model, nullptr) != NoError)
        return undo();
    // The default camera's heights serve as offsets above the terrain: with a default z of 1.7, a
    // camera over terrain at 100 stands at 101.7.
    const double eye = model.camera().z, target = model.camera().targetZ;
    model.header.floorInd = floor;
    model.camera().camSetGuid = set.header.guid;
    model.camera().targetDist = distance;
    model.camera().perspMode = 0;
    model.camera().perspFrameFactor = 2.0;
    model.camera().perspSpeed = 1.0;
    model.camera().perspViewCone = kQuarterTurn;
    API_Guid previous = APINULLGuid;
    // Each camera looks at the following position, so the last one is a target only: 4 positions
    // give 3 cameras.
    for (QM_Long i = 0; i + 1 < positions.count; ++i) {
        const API_Coord3D& p = (*positions.handle)[i];
        const API_Coord3D& q = (*positions.handle)[i + 1];
        API_Element camera = model;
        camera.camera().pos = {p.x, p.y};
        camera.camera().z = p.z + eye;
        camera.camera().targetZ = q.z + target;
        // The direction to the next position in radians, counter-clockwise from the x axis; a step
        // straight along positive y gives a quarter turn.
        camera.camera().azimuth = std::atan2(q.y - p.y, q.x - p.x);
        // The chain is built backwards through prevCamGuid, because the following camera has no
        // guid yet.
        camera.camera().prevCamGuid = previous;
        camera.camera().nextCamGuid = APINULLGuid;
        if (ACAPI_Element_Create(&camera, nullptr) != NoError)
            return undo();
        made.Push(camera.header.guid);
        previous = camera.header.guid;
    }
    return true;
}

CodeErrs Cameras()
{
    QM_List<API_Element> terrains, polylines;
    // Returns Err_None, so after the alert the caller sees no error.
    auto alert = [] {
        QM_Dialog::ShowAlert(-1, Text(kErrorStrings, kErrorTitle), Text(kHeaderStrings, kNeedsPolyline), QM_String());
        return Err_None;
    };
    if (!gMain.GetEntities(Entity_Terrain, API_MeshID, true, terrains))
        return Err_FindData;
    // None and several are treated alike; past both count checks, index 0 is valid in each list.
    if (terrains.count != 1)
        return alert();
    if (!QM_Selection::GetSelected(polylines, true, API_PolyLineID, true, false, -1))
        return Err_FindData;
    if (polylines.count != 1)
        return alert();
    CameraCls camera;
    return camera.Create((*polylines.handle)[0], (*terrains.handle)[0]);
}
