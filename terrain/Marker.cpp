// Level and point markers.
#include "Marker.h"

#include "DialogsMarker.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "ObjectGeometry.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_GraphicInput.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Selection.h"
#include "API/UserInterface.h"
#include "GS/Array.h"

#include <cmath>
#include <string>

namespace {

// Library part index, kept for the session. LookUp fills it before the dialog, and SingleCreate
// and NetCreate pass it on to CreateObj.
QM_Long sLeMkLPIdx = -1;
QM_Long sPtMkLPIdx = -1;

constexpr short kRead = 0;
constexpr short kWrite = 1;
// Tolerance of OnOrInside. On straight edges it bounds the extra length of the way through the
// point, not the distance from the edge.
constexpr double kOnEdge = 1e-7;
constexpr short kPromptStrings = 32530;
constexpr QM_Long kPointPrompt = 5;       // "Define the point"
constexpr short kTextStrings = 32540;
constexpr QM_Long kNoTitle = 4;
constexpr QM_Long kNetCountText = 96;     // "The number of spot heights ... amount to "
constexpr QM_Long kNetQuestion = 97;      // ". Do you want to continue?"
constexpr QM_Long kYes = 98;
constexpr QM_Long kNo = 99;
// The story index the host never has: the current story could not be read.
constexpr short kNoStory = -32768;
// Nodes of one net at most: the levels list and the progress count stay within 32 bits.
constexpr long long kMaxNetNodes = 100000000;

// Level-marker parameter indexes.
constexpr long kStepX = 9, kStepY = 10, kMatrice = 11, kSingle = 12, kCodes = 13, kComments = 14, kShowLevel = 15,
               kShowCode = 16, kShowComment = 17, kOffsetX = 22, kOffsetY = 23, kOffsetZ = 24;

QM_String Text(short list, QM_Long index) { return QM_Resource_GetString(short(list + gQM_Language), index, true); }

// On false the callers stop with Err_None, before the settings dialog is shown.
bool LookUp(LibParts part, QM_Long& index)
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(part)), index, true, QM_String(), APILib_ObjectID);
}

bool StepsValid(MarkerData const& d)
{
    // NetData divides by the steps and walks back by them, so zero, negative, infinite and NaN
    // values are refused.
    return std::isfinite(d.stepX) && std::isfinite(d.stepY) && d.stepX > 0 && d.stepY > 0;
}

short CurrentStory()
{
    API_StoryInfo info{};
    if (ACAPI_Environment_GetStorySettings(&info) != NoError)
        return kNoStory;
    // The story list's handle is released at once; `actStory` lies in `info` itself and stays
    // readable afterwards.
    GSHandle h = reinterpret_cast<GSHandle>(info.data);
    (void)BMKillHandle(&h);
    return info.actStory;
}

// The number of selected elements; false when the host cannot say.
bool SelectionCount(Int32& count)
{
    API_SelectionInfo info{};
    const GSErrCode err = ACAPI_Selection_Get(&info, nullptr, false);
    // The marquee handle is released whatever the call returned; `info` starts zeroed, so it is
    // null when the host set none.
    GSHandle marquee = reinterpret_cast<GSHandle>(info.marquee.coords);
    (void)BMKillHandle(&marquee);
    // An empty selection is reported as APIERR_NOSEL. It counts as a successful answer with 0,
    // which Markers needs to tell it from a real failure.
    count = err == NoError ? info.sel_nElem : 0;
    return err == NoError || err == APIERR_NOSEL;
}

bool DeleteOne(API_Guid guid)
{
    GS::Array<API_Guid> one;
    one.Push(guid);
    return ACAPI_Element_Delete(one) == NoError;
}

}  // namespace

// Tests the edges first and the interior after, so that a point on the outline is accepted
// whatever the interior test says about borders.
bool OnOrInside(QM_Poly const& poly, API_Coord const& p)
{
    const QM_Long n = poly.VertexCount();
    // Without vertices the loop is skipped, which also keeps `% n` from dividing by zero.
    for (QM_Long e = 0; e < poly.EdgeCount() && n > 0; ++e) {
        if (QM_Arc const* arc = poly.EdgeArcPtr(e)) {
            if (arc->IsPointOver(p, kOnEdge))
                return true;
            continue;
        }
        const API_Coord& q1 = poly.Vertex(e);
        // The remainder joins the last edge back to vertex 0.
        const API_Coord& q2 = poly.Vertex((e + 1) % n);
        // The way from q1 to q2 through p, less the edge's own length. On the edge (0,0)-(10,0),
        // the point (4,0) gives 4 + 6 - 10 = 0, and (4,3) gives about 1.71. Near the middle the
        // measure is forgiving: there a point some 0.0007 off this edge still passes.
        const double d = std::hypot(p.x - q1.x, p.y - q1.y) + std::hypot(p.x - q2.x, p.y - q2.y) -
                         std::hypot(q1.x - q2.x, q1.y - q2.y);
        if (d < kOnEdge)
            return true;
    }
    return IsPointInsidePoly(poly, p);
}

bool MarkerDataChg::Any() const
{
    for (bool f : flags)
        if (f)
            return true;
    return false;
}

// Copies only the flagged fields, so markers edited together keep their differing values
// elsewhere. Flag 1 is not handled here: it stands for the layer, which belongs to the element's
// header and is set in EditUpdSettings.
void MarkerDataChg::FillParams(MarkerData& current, MarkerData const& edited) const
{
    const bool* f = flags;
    if (f[0]) current.net = edited.net;
    if (f[2]) current.type = edited.type;
    if (f[3]) current.markerSize = edited.markerSize;
    if (f[4]) current.markerPen = edited.markerPen;
    if (f[5]) current.textAngle = edited.textAngle;
    if (f[6]) current.textPen = edited.textPen;
    if (f[7]) current.font = edited.font;
    if (f[8]) current.textSize = edited.textSize;
    if (f[9]) current.italic = edited.italic;
    if (f[10]) current.showLevel = edited.showLevel;
    if (f[11]) current.showCode = edited.showCode;
    if (f[12]) current.showComment = edited.showComment;
    if (f[13]) current.stepX = edited.stepX;
    if (f[14]) current.stepY = edited.stepY;
    if (f[15]) current.active = edited.active;
}

MarkerCls::MarkerCls()
{
    // `net` chooses the kind of marker in CreateOnTerrain: 1 makes a net, another value single
    // markers.
    data.net = 0;
    data.layer = 1;
    data.type = 3;
    data.markerSize = 3.0;
    data.markerPen = 1;
    data.textAngle = 0;
    data.textPen = 1;
    (void)DefaultTextFontName(data.font);  // "" when the host cannot say
    data.textSize = 2.5;
    data.italic = 0;
    data.showLevel = 1;
    data.showCode = 0;
    data.showComment = 0;
    data.stepX = 10.0;
    data.stepY = 10.0;
    data.active = 1;
}

bool MarkerCls::DlgHandleExit(bool netAllowed, bool edit, bool pointsOnly)
{
    // The flags are gathered locally and reach `chg` only on OK, so a cancelled dialog leaves the
    // earlier flags alone.
    bool flags[kMarkerFlags] = {};
    if (FeatureExchange<CMarkDlg, MarkerDlg>(data, flags, netAllowed, edit, pointsOnly))
        return true;
    for (short k = 0; k < kMarkerFlags; ++k)
        chg.flags[k] = flags[k];
    return false;
}

// Shared by the level and point markers. It takes the object defaults and the part's own
// parameters, lets `write` fill them through an LP bound to the memo's list, then creates and
// links the object. `write` returns false to stop before anything is created.
template <class LP, class Write>
bool MarkerCls::CreateObj(QM_Long partIndex, Entities kind, API_Coord pos, short floor, Write&& write, API_Guid* made)
{
    API_Element object{};
    object.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&object, nullptr) != NoError)
        return false;
    MemoGuard memo;
    // A part that gives no parameter list is refused, as `write` would have nothing to fill.
    if (!QM_LibPart::Params(partIndex, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params)
        return false;
    object.header.layer = data.layer;
    object.header.floorInd = floor;
    API_ObjectType& o = object.object();
    o.libInd = Int32(partIndex);
    o.pos = pos;
    o.xRatio = 1.0;
    o.yRatio = 1.0;
    o.useObjPens = true;
    o.useObjLtypes = true;
    o.useObjMaterials = true;
    LP lp;
    lp.Bind(memo.memo.params);
    const bool ok = write(lp);
    memo.memo.params = lp.params.params;  // the list may have grown while written
    // Unbound after the list has gone back to the memo and before `ok` is tested, so the memo
    // holds the current list on failure too.
    lp.Bind(nullptr);
    if (!ok)
        return false;
    // Raised before the host is called, so that it is already set while the creation runs; a
    // failed creation lowers it again.
    gIsCreating = true;
    if (QM_Element::Create(object, &memo.memo, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    (void)ACAPI_Element_AttachObserver(object.header.guid);
    // The guid is passed on before linking, so the caller has it even if the link then fails.
    if (made)
        *made = object.header.guid;
    UserData link;  // no reference to the terrain
    return link.LinkEntity(kind, object.header);
}

// Prepares everything the marker methods share: the library part, the terrain's story, the terrain
// data and the confirmed settings. NetMarker and SingleMarker rely on all of these being in place.
CodeErrs MarkerCls::CreateOnTerrain(API_Element& terrainMesh)
{
    bool threeD = false;
    if (FrontIs3D(threeD) && threeD)
        (void)ACAPI_Element_Select(nullptr, 0, false);
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    if (!LookUp(LibParts::LevelMarker, sLeMkLPIdx))
        return Err_None;
    if (ACAPI_Environment_GoToStory(terrainMesh.header.floorInd) != NoError)
        return Err_Database;
    (void)ACAPI_Element_Select(nullptr, 0, false);
    if (!FillTerrainData(terrainMesh, true))
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    data = gMain.markerData;
    if (DlgHandleExit(true, false, false))
        return Err_None;
    // Stored only after OK, so the next run starts with the settings last confirmed.
    gMain.markerData = data;
    return data.net == 1 ? NetMarker() : SingleMarker();
}

// Needs `polygon` set by the caller. False ends the asking, and `err` tells why: Err_None for a
// cancel, Err_SpecifyPoint for a failed input.
bool MarkerCls::AskPoint(CodeErrs& err)
{
    err = Err_None;
    const QM_String prompt = Text(kPromptStrings, kPointPrompt);
    for (;;) {
        API_Coord3D pos{0, 0, 0};
        API_Neig neig{};
        const GSErrCode hostErr =
            QM_User_Input_Point(pos, neig, prompt, nullptr, nullptr, nullptr, nullptr, -1, nullptr, nullptr, true);
        if (hostErr != NoError) {
            if (hostErr != APIERR_CANCEL)
                err = Err_SpecifyPoint;
            return false;
        }
        // A click outside the terrain reports the error and asks again instead of ending the
        // command.
        if (OnOrInside(polygon, {pos.x, pos.y})) {
            point = pos;
            return true;
        }
        Errors(Err_ClickInsideTerrain, -1);
    }
}

// Places markers until the user cancels. The outline is set once, and each click makes its own
// undo step.
CodeErrs MarkerCls::SingleMarker()
{
    if (!polygon.Set(terrain.header, QM_Poly_Clockwise))
        return Err_ObjectModifyCreate;
    for (;;) {
        CodeErrs err = Err_None;
        if (!AskPoint(err))
            return err;
        const bool ok = FeatureCommand([&] {
            double z = 0;
            if (!HeightPoint(point, z))
                return false;
            // The height of the click is replaced by the terrain's, which SingleCreate writes as
            // the marker's level.
            point.z = z;
            return SingleCreate();
        });
        if (!ok)
            return Err_ObjectModifyCreate;
    }
}

bool MarkerCls::SingleCreate()
{
    UserData link;
    if (!link.FromEntity(Entity_Terrain, terrain.header, true))
        return false;
    return CreateObj<MarkerLP>(
        sLeMkLPIdx, Entity_LevelMarker, {point.x, point.y}, terrain.header.floorInd,
        [&](MarkerLP& lp) {
            // The parameter calls take variables because with kRead the same calls fill them.
            double zero = 0, z = point.z, ox = link.offsetX, oy = link.offsetY, oz = link.meshLevel;
            short single = 0, one = 1;
            QM_String empty;
            // The fixed values follow lp.Data, so they have the last word on their parameters. The
            // chain stops at the first failed write, and CreateObj then creates nothing.
            return lp.Data(data, kWrite) && lp.DblPar(zero, kStepX, kWrite) && lp.DblPar(zero, kStepY, kWrite) &&
                   lp.ShrtPar(single, kMatrice, kWrite) && lp.DblPar(z, kSingle, kWrite) &&
                   lp.StrPar(empty, kCodes, kWrite) && lp.StrPar(empty, kComments, kWrite) &&
                   lp.ShrtPar(one, kShowLevel, kWrite) && lp.ShrtPar(single, kShowCode, kWrite) &&
                   lp.ShrtPar(single, kShowComment, kWrite) && lp.DblPar(ox, kOffsetX, kWrite) &&
                   lp.DblPar(oy, kOffsetY, kWrite) && lp.DblPar(oz, kOffsetZ, kWrite);
        },
        nullptr);
}

// One click fixes the grid: a node falls on the clicked point and the others spread from it by
// whole steps over the terrain's box.
CodeErrs MarkerCls::NetMarker()
{
    if (!polygon.Set(terrain.header, QM_Poly_Clockwise))
        return Err_ObjectModifyCreate;
    CodeErrs err = Err_None;
    if (!AskPoint(err))
        return err;
    CodeErrs result = Err_None;
    (void)FeatureCommand([&] {
        bool stepsValid = true;
        // NetData returns false in two cases, told apart by `stepsValid`: a refused net is an
        // error, while a "No" from the user ends the command quietly with Err_None.
        if (!NetData(stepsValid)) {
            if (!stepsValid)
                result = Err_ObjectModifyCreate;
            return stepsValid;
        }
        if (!NetCreate(polygon))
            result = Err_ObjectModifyCreate;
        return result == Err_None;
    });
    return result;
}

// Works out the grid's origin and size from `point`, the steps and the terrain's box, then asks
// the user to confirm the node count. With x from 0 to 35, a click at 12 and step 10, the origin
// becomes -8 and nx 6: columns at -8, 2, 12, 22, 32 and 42, past the box on both sides. NetLevels,
// NetCreate and UpdPos use these results.
bool MarkerCls::NetData(bool& stepsValid)
{
    // A step that is not positive would never leave the box: such a net is refused.
    stepsValid = StepsValid(data);
    if (!stepsValid)
        return false;
    const double minX = terrainBox.xMin, minY = terrainBox.yMin, maxX = terrainBox.xMax, maxY = terrainBox.yMax;
    originX = point.x;
    originY = point.y;
    // Whole steps back at once; the loops after them end the walk on the same grid line.
    if (originX >= minX)
        originX -= std::floor((originX - minX) / data.stepX) * data.stepX;
    // Ends strictly below the box's edge. In the example above the whole steps lead from 12 to 2,
    // and this loop makes the last one to -8.
    while (originX >= minX)
        originX -= data.stepX;
    if (originY >= minY)
        originY -= std::floor((originY - minY) / data.stepY) * data.stepY;
    while (originY >= minY)
        originY -= data.stepY;
    // One node more than the grid lines from the origin up to the box's far side.
    const double columns = std::floor((maxX - originX) / data.stepX) + 2;
    const double rows = std::floor((maxY - originY) / data.stepY) + 2;
    // The product is formed in doubles, before the casts, so a huge net can't overflow. The
    // negated comparison refuses NaN as well.
    if (!(columns * rows <= double(kMaxNetNodes))) {
        stepsValid = false;
        return false;
    }
    nx = QM_Long(columns);
    ny = QM_Long(rows);
    QM_String text = Text(kTextStrings, kNetCountText);
    const GS::UniString count = GS::UniString::FromUTF8(std::to_string(static_cast<long long>(nx) * ny));
    const QM_String question = QM_FromUniString(QM_ToUniString(text) + count +
                                                QM_ToUniString(Text(kTextStrings, kNetQuestion)));
    const short answer = QM_Dialog::ShowCondition(-2, QM_String(), question, QM_String(), Text(kTextStrings, kYes),
                                                  Text(kTextStrings, kNo), QM_String());
    // The second button, "No", is answer 2; any other answer goes on.
    return answer != 2;
}

// Fills `levels` row by row, so node (r, c) sits at r * nx + c; with nx 6, row 1 and column 2 give
// index 8. The list must keep this order and hold a value for each node, as it is written together
// with the row and column counts.
bool MarkerCls::NetLevels(QM_Poly& terrainPolygon)
{
    levels.Reset();
    short phases = 1;
    InitPrg(phases);
    QM_String title = Text(kTextStrings, kNoTitle);
    // Fits an int because NetData has capped the product at kMaxNetNodes.
    int maximum = int(static_cast<long long>(nx) * ny);
    SetPrgPhase(title, maximum);
    Int32 step = 0;
    bool ok = true;
    for (QM_Long r = 0; r < ny && ok; ++r)
        for (QM_Long c = 0; c < nx && ok; ++c) {
            ++step;
            (void)ACAPI_Interface_SetProcessValue(&step);
            // Computed from the origin each time, so rounding errors don't add up along the grid.
            API_Coord node{originX + double(c) * data.stepX, originY + double(r) * data.stepY};
            double z = kNoHeight;
            // A node off the terrain, or one whose height can't be found, keeps its place in the
            // list as kNoHeight. The value is set again because the failed call may have changed
            // `z`.
            if (OnOrInside(terrainPolygon, node) && !HeightPoint(node, z))
                z = kNoHeight;
            // A failed append ends both loops through `ok`, and the progress window is still
            // closed.
            ok = levels.Append(z);
        }
    (void)ACAPI_Interface_CloseProcessWindow();
    return ok;
}

// Needs NetData's origin and counts. The heights are computed before the object is created, so a
// failure there leaves no marker behind.
bool MarkerCls::NetCreate(QM_Poly& terrainPolygon)
{
    UserData link;
    if (!link.FromEntity(Entity_Terrain, terrain.header, true) || !NetLevels(terrainPolygon))
        return false;
    return CreateObj<MarkerLP>(
        sLeMkLPIdx, Entity_LevelMarker, {originX, originY}, terrain.header.floorInd,
        [&](MarkerLP& lp) {
            double sx = data.stepX, sy = data.stepY, ox = link.offsetX, oy = link.offsetY, oz = link.meshLevel;
            short one = 1, zero = 0;
            QM_Long rows = ny, columns = nx;
            // The clicked point is stored with the marker; Update reads it back to lay the same
            // grid again.
            API_Coord ref{point.x, point.y};
            return lp.Data(data, kWrite) && lp.DblPar(sx, kStepX, kWrite) && lp.DblPar(sy, kStepY, kWrite) &&
                   lp.ShrtPar(one, kMatrice, kWrite) && lp.ShrtPar(one, kShowLevel, kWrite) &&
                   lp.ShrtPar(zero, kShowCode, kWrite) && lp.ShrtPar(zero, kShowComment, kWrite) &&
                   lp.livello(levels, rows, columns, kWrite) && lp.pointref(ref, kWrite) &&
                   lp.DblPar(ox, kOffsetX, kWrite) && lp.DblPar(oy, kOffsetY, kWrite) &&
                   lp.DblPar(oz, kOffsetZ, kWrite);
        },
        nullptr);
}

// Replaces the current story's point markers with a single new one that lists the story's points.
// The points' data are gathered before the undo step opens.
CodeErrs MarkerCls::CreateOnPoints()
{
    story = CurrentStory();
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    if (!LookUp(LibParts::PointMarker, sPtMkLPIdx))
        return Err_None;
    gDlgCmd = 2;
    data = gMain.markerData;
    if (DlgHandleExit(false, false, false))
        return Err_None;
    gMain.markerData = data;
    QM_List<API_Element> markers, points;
    if (!gMain.GetEntities(Entity_PointMarker, API_ObjectID, true, markers) ||
        !gMain.GetEntities(Entity_Point, API_HotspotID, true, points))
        return Err_FindData;
    // Collected before the new marker exists, so the later deletion can't include it.
    GS::Array<API_Guid> old;
    for (QM_Long i = 0; i < markers.count; ++i)
        if ((*markers.handle)[i].header.floorInd == story)
            old.Push((*markers.handle)[i].header.guid);
    coordinates.Reset();
    codes.Reset();
    comments.Reset();
    for (QM_Long i = 0; i < points.count; ++i) {
        API_Element& p = (*points.handle)[i];
        if (p.header.floorInd != story)
            continue;
        UserData rec;
        // A hotspot whose point record can't be read is left out, and the others go on.
        if (!rec.FromEntity(Entity_Point, p.header, true))
            continue;
        QM_String code = rec.name;
        // The space is put in only after a name: name "A" with code "7" gives "A 7", an empty name
        // just "7".
        if (QM_UnitCount(code) > 0)
            code = QM_FromUniString(QM_ToUniString(code) + " ");
        code = QM_FromUniString(QM_ToUniString(code) + QM_ToUniString(PointCode(rec.number)));
        // The three lists run in parallel: entry i of each belongs to the same point.
        if (!coordinates.Append({p.hotspot().pos.x, p.hotspot().pos.y, rec.z}) || !codes.Append(code) ||
            !comments.Append(rec.comment))
            return Err_Memory;
    }
    bool made = false;
    (void)FeatureCommand([&] {
        API_Guid guid = APINULLGuid;
        made = PointsCreate(guid);
        // The story's old markers go only once the new one stands.
        if (made && old.GetSize() > 0)
            (void)ACAPI_Element_Delete(old);
        return made;
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

bool MarkerCls::PointsCreate(API_Guid& made)
{
    // Without points there is nothing to mark, and the command reports an error. This also happens
    // when the story could not be read, as no point lies on kNoStory.
    if (coordinates.count == 0)
        return false;
    const short floor = story == kNoStory ? short(0x8000) : story;
    // The object stands at the origin, so the coordinates in its parameters are the hotspots' own
    // plan positions.
    return CreateObj<MarkerPtLP>(
        sPtMkLPIdx, Entity_PointMarker, {0, 0}, floor,
        [&](MarkerPtLP& lp) {
            return lp.Data(data, kWrite) && lp.codice(codes, kWrite) && lp.coordinates(coordinates, kWrite) &&
                   lp.commenti(comments, kWrite);
        },
        &made);
}

// The dialog shows the first marker's values, and on OK the flagged fields go to each marker in
// both lists within one undo step.
CodeErrs MarkerCls::Edit(QM_List<API_Element>& levelMarkers, QM_List<API_Element>& pointMarkers)
{
    if (!gMain.SwitchToPlan(false))
        return Err_Database;
    if (!EditGetSettings(levelMarkers, pointMarkers))
        return Err_ObjectModifyCreate;
    gDlgCmd = 3;
    const bool pointsOnly = pointMarkers.count > 0 && levelMarkers.count == 0;
    if (DlgHandleExit(false, true, pointsOnly))
        return Err_None;
    return FeatureCommand([&] { return EditUpdSettings(levelMarkers, pointMarkers); }) ? Err_None
                                                                                       : Err_ObjectModifyCreate;
}

// A level marker takes precedence: the first point marker is read only when no level marker is
// given. With both lists empty the result is false.
bool MarkerCls::EditGetSettings(QM_List<API_Element>& levelMarkers, QM_List<API_Element>& pointMarkers)
{
    data = MarkerData();
    // Old flags are dropped, so that a change from an earlier dialog can't be applied to these
    // markers.
    chg = MarkerDataChg();
    if (levelMarkers.count > 0) {
        API_Element& first = (*levelMarkers.handle)[0];
        if (!WithObjectParams<MarkerLP>(first, false, [&](MarkerLP& lp) { return lp.Data(data, kRead); }))
            return false;
        // The layer comes from the element's header, as it is not among the parameters lp.Data
        // reads.
        data.layer = short(first.header.layer);
        return true;
    }
    if (pointMarkers.count == 0)
        return false;
    API_Element& first = (*pointMarkers.handle)[0];
    if (!WithObjectParams<MarkerPtLP>(first, false, [&](MarkerPtLP& lp) { return lp.Data(data, kRead); }))
        return false;
    data.layer = short(first.header.layer);
    return true;
}

bool MarkerCls::EditUpdSettings(QM_List<API_Element>& levelMarkers, QM_List<API_Element>& pointMarkers)
{
    // OK without a changed field counts as success and leaves the markers untouched.
    if (!chg.Any())
        return true;
    (void)ACAPI_Element_Select(nullptr, 0, false);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    // The new layer is put into each element below, but takes effect only through this mask bit.
    if (chg.flags[1])
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    // The second argument only carries the LP type; its value is not used.
    auto change = [&](API_Element& object, auto&& lpTag) {
        using LP = std::decay_t<decltype(lpTag)>;
        API_Element changed = object;
        changed.header.layer = data.layer;
        const bool ok = WithObjectParams<LP>(
            changed, true,
            [&](LP& lp) {
                // The marker's own values are read first, the flagged ones laid over them, and the
                // whole written back. If just the pen is flagged, a marker with text size 3 keeps
                // its 3.
                MarkerData fresh;
                if (!lp.Data(fresh, kRead))
                    return false;
                chg.FillParams(fresh, data);
                return lp.Data(fresh, kWrite);
            },
            &mask);
        // The caller's element is replaced only after the change has succeeded.
        if (ok)
            object = changed;
        return ok;
    };
    for (QM_Long i = 0; i < levelMarkers.count; ++i)
        if (!change((*levelMarkers.handle)[i], MarkerLP()))
            return false;
    for (QM_Long i = 0; i < pointMarkers.count; ++i)
        if (!change((*pointMarkers.handle)[i], MarkerPtLP()))
            return false;
    return true;
}

// Fits a marker to the terrain as it is now. A single marker gets a new height, a net is laid out
// again from its stored point and steps, and either is deleted when its point no longer lies on
// the terrain.
CodeErrs MarkerCls::Update(API_Element& levelMarker, API_Element& terrainMesh)
{
    (void)ACAPI_Element_Select(nullptr, 0, false);
    // Tells whether the body came to a proper end. It is set on each successful way out, deletion
    // and the user's "No" included, and stays false on an early failure.
    bool reached = false;
    (void)FeatureCommand([&] {
        if (!FillTerrainData(terrainMesh, true) || !polygon.Set(terrain.header, QM_Poly_Clockwise))
            return false;
        short matrice = 0;
        API_Coord ref{0, 0};
        double stepX = 0, stepY = 0;
        if (!WithObjectParams<MarkerLP>(levelMarker, false, [&](MarkerLP& lp) {
                return lp.ShrtPar(matrice, kMatrice, kRead) && lp.pointref(ref, kRead) &&
                       lp.DblPar(stepX, kStepX, kRead) && lp.DblPar(stepY, kStepY, kRead);
            }))
            return false;
        if (matrice == 0) {
            const API_Coord at = levelMarker.object().pos;
            if (!OnOrInside(polygon, at))
                return reached = DeleteOne(levelMarker.header.guid);
            double z = 0;
            API_Coord p = at;
            if (!HeightPoint(p, z))
                return false;
            // Only the height is written; the marker's look and position stay.
            return reached = WithObjectParams<MarkerLP>(levelMarker, true,
                                                  [&](MarkerLP& lp) { return lp.DblPar(z, kSingle, kWrite); });
        }
        // NetData takes its steps from `data` and its start from `point`, so both are filled from
        // the marker before the call.
        data = MarkerData();
        data.stepX = stepX;
        data.stepY = stepY;
        point = {ref.x, ref.y, 0};
        if (!OnOrInside(polygon, ref))
            return reached = DeleteOne(levelMarker.header.guid);
        bool stepsValid = true;
        if (!NetData(stepsValid))
            return reached = stepsValid;  // "No" keeps the marker as it was
        if (!NetLevels(polygon))
            return false;
        QM_Long rows = ny, columns = nx;
        // Rows and columns go with the levels, as a changed terrain box can change the size of the
        // grid.
        if (!WithObjectParams<MarkerLP>(levelMarker, true,
                                  [&](MarkerLP& lp) { return lp.livello(levels, rows, columns, kWrite); }))
            return false;
        // The element is fetched anew after its parameters were written, so that UpdPos changes
        // its current state.
        API_Element now{};
        now.header.guid = levelMarker.header.guid;
        if (ACAPI_Element_Get(&now) != NoError || !UpdPos(now))
            return false;
        return reached = true;
    });
    return reached ? Err_None : Err_ObjectModifyCreate;
}

// Moves the net to the origin NetData found. If the box's left edge goes from 0 to -15, a net
// through 12 with step 10 starts at -18 instead of -8, and its first level belongs to that new
// corner.
bool MarkerCls::UpdPos(API_Element& levelMarker)
{
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    levelMarker.object().pos = {originX, originY};
    return ACAPI_Element_Change(&levelMarker, &mask, nullptr, 0, true) == NoError;
}

// Chooses the action by what is selected: nothing makes point markers, markers alone are edited,
// and one terrain alone gets level markers.
CodeErrs Markers()
{
    Int32 selected = 0;
    if (!SelectionCount(selected))
        return Err_FindData;
    gMain.selectionCount = selected;
    MarkerCls marker;
    if (selected == 0)
        return marker.CreateOnPoints();
    QM_List<API_Element> terrains, levels, points;
    if (!gMain.SelectedEntities(Entity_Terrain, API_MeshID, true, true, terrains, true) ||
        !gMain.SelectedEntities(Entity_LevelMarker, API_ObjectID, true, true, levels, true) ||
        !gMain.SelectedEntities(Entity_PointMarker, API_ObjectID, true, true, points, true))
        return Err_FindData;
    // The counts must match exactly: two level markers and one point marker among three selected
    // elements are edited, but with a fourth element of another kind the command ends in
    // Err_NoConditions.
    if (levels.count + points.count == selected) {
        gMain.editCount = levels.count + points.count;
        return marker.Edit(levels, points);
    }
    if (terrains.count == 1 && selected == 1)
        return marker.CreateOnTerrain((*terrains.handle)[0]);
    return Err_NoConditions;
}
