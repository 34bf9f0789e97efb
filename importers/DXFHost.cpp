// The DXF reader's host side: the file, the dialogs around the reading, and the layers,
// survey points, constraints and groups made in one undo step.
#include "DXFFile.h"

#include "Errors.h"
#include "FeatureFlows.h"
#include "ImportHost.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Point.h"
#include "QM_AC_Attributes.h"
#include "QM_Elements.h"
#include "QM_Guard.h"
#include "QM_Selection.h"
#include "Utils.h"

#include "API/ElementEdit.h"
#include "API/HostErrors.h"
#include "API/UserInterface.h"

#include "GS/Array.h"

#include <algorithm>
#include <climits>

namespace {

// Point numbers run from 0 to 99999 and then start again.
constexpr QM_Long kDXFNumberWrap = 100000;

// A point exactly on an edge counts as inside: with xmax 100, x = 100 is kept and 100.001 is out.
// The coordinates are the drawing's, before gOffset is taken off.
bool Outside(BaseFileCls const& r, double x, double y)
{
    return r.limited && (x < r.area.xmin || x > r.area.xmax || y < r.area.ymin || y > r.area.ymax);
}

}  // namespace

// The bytes are loaded whole and the file is closed before the parse, which works on memory alone.
short DXFFileCls::ReadDrawing()
{
    ImportFile input;
    std::string bytes;
    if (!input.Open(file))
        return Err_FileRead;
    length = input.Length();
    position = 0;
    short phases = 3;
    InitPrgForImport(phases);
    HostImportProgress host;
    const bool got = input.ReadAll(bytes, &host);
    input.Close();
    // Stays in place when ReadAll fails, so a failed read and a refused file give the same result.
    short code = Err_FileRead;
    if (got) {
        progress = &host;
        kvinput::Failure why;
        code = ReadPairsAndLayers(bytes, why);
        // The progress object is a local of this function, so the member must not keep its address
        // after the return.
        progress = nullptr;
    }
    CloseImportProgress();
    return code;
}

void DXFFileCls::ReadChosenShown()
{
    HostImportProgress host;
    short phases = 2;
    InitPrgForImport(phases);
    progress = &host;
    ReadChosen();
    progress = nullptr;
    CloseImportProgress();
    // Replaces any area set before; Outside tests against this member during creation when the
    // import is limited.
    area = extent;
}

// The result is also true when nothing was made, for instance when every point lies outside a
// limited area; only a refusal gives false.
bool DXFFileCls::CreatePointsConstraints()
{
    // The two elements are templates for the whole import: the creation members overwrite layer
    // and position for each new element, the rest stays as set here.
    API_Element hotspot{};
    hotspot.header.typeID = API_HotspotID;
    API_Element line{};
    line.header.typeID = API_LineID;
    if (ACAPI_Element_GetDefaults(&hotspot, nullptr) != NoError || ACAPI_Element_GetDefaults(&line, nullptr) != NoError)
        return false;
    hotspot.header.floorInd = CurrentStory();
    line.header.floorInd = hotspot.header.floorInd;
    hotspot.hotspot().pen = pointDefaults.pen;
    hotspot.hotspot().height = 0;
    line.line().linePen = constraintPen;
    line.line().ltypeInd = constraintLineType;

    // Grouping runs with the host's group suspension on. This keeps the user's setting, so that it
    // is switched, and later put back, only when it was off.
    bool suspended = true;
    if (grouping) {
        if (ACAPI_Element_IsSuspendGroupOn(&suspended) != NoError)
            return false;
        if (!suspended && ACAPI_Element_SetSuspendGroup(true) != NoError)
            return false;
    }
    // CreatePoint advances the number with each point and the host's rollback does not reach it,
    // so the start is kept for a refusal.
    const QM_Long firstNumber = pointDefaults.number;
    bool made = false;
    gIsCreating = true;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&]() -> GSErrCode {
        // The layers are made here, so that a cancel before leaves none and one undo takes them.
        for (auto& l : layers) {
            if (!l.import)
                continue;
            l.hostLayer = 1;
            // Layer 0 of the drawing goes onto host layer 1 and creates nothing. The length test
            // keeps a name such as 01 from matching by its first character.
            if (l.name.length == 1 && QM_String::CompareIgnoreCase(l.name, 0, QM_String("0"), 0, 1) == 0)
                continue;
            short index = 0;
            if (QM_Attribute::CreateLayer(l.name, 0, 0, &index, nullptr) != NoError)
                return APIERR_GENERAL;
            l.hostLayer = index;
        }
        // The process window opens after the layers exist, so the return above has none to close.
        // Later refusals only clear ok and still reach the closing call.
        short phases = 1;
        InitPrg(phases);
        HostImportProgress host;
        const std::size_t steps = constraintPoints.size() + points.size() + constraints.size() + 1;
        host.Phase(ImportText(4), int(std::min<std::size_t>(steps, INT_MAX)));
        progress = &host;
        bool ok = true;
        for (auto const& p : points) {
            if (p.group != 0)
                continue;
            host.Step();
            // The assignment keeps the refusal in ok, which then skips CreateGrouped and fails the
            // step. Loose points are numbered first: starting at 10, three of them take 10 to 12
            // and the constraint points go on from 13.
            if (!(ok = CreatePoint({p.x, p.y, p.z}, layers[std::size_t(p.layer)].hostLayer, hotspot, made)))
                break;
        }
        host.Step();
        if (ok)
            ok = CreateGrouped(hotspot, line, made);
        progress = nullptr;
        (void)ACAPI_Interface_CloseProcessWindow();
        // A refusal rolls the step back: no layer or element of the import stays.
        return ok ? NoError : APIERR_GENERAL;
    });
    if (grouping && !suspended)
        (void)ACAPI_Element_SetSuspendGroup(false);  // the user's setting back; the elements are made
    // After a successful step that made something, the flag is still set on return.
    if (err != NoError || !made)
        gIsCreating = false;
    if (err != NoError) {
        pointDefaults.number = firstNumber;
        return false;
    }
    gMain.pointData.pen = pointDefaults.pen;
    gMain.pointData.code = pointDefaults.code;
    gMain.pointData.number = pointDefaults.number;
    gMain.constraintData.pen = constraintPen;
    gMain.constraintData.lineType = constraintLineType;
    (void)ACAPI_Automate_Zoom(nullptr);
    return true;
}

bool DXFFileCls::CreatePoint(API_Coord3D const& p, short hostLayer, API_Element& hotspot, bool& made)
{
    // A skipped point is a success that uses no number and leaves the header's guid untouched,
    // which is how CreateGrouped recognises it.
    if (Outside(*this, p.x, p.y))
        return true;
    hotspot.header.layer = hostLayer;
    hotspot.hotspot().pos = {p.x - gOffset.x, p.y - gOffset.y};
    if (QM_Element::Create(hotspot, nullptr, false) != NoError)
        return false;
    made = true;
    if (!QM_Selection::SelectPriv(hotspot.header, true))
        return false;
    (void)ACAPI_Element_AttachObserver(hotspot.header.guid);
    // The hotspot's position is plan only, so the height is kept in the linked record.
    UserData rec;
    rec.z = p.z;
    rec.withNumber = true;
    rec.number = pointDefaults.number;
    if (!rec.LinkEntity(Entity_Point, hotspot.header))
        return false;
    // Reached only once the point is linked; 99999 is followed by 0.
    pointDefaults.number = (pointDefaults.number + 1) % kDXFNumberWrap;
    return true;
}

bool DXFFileCls::CreateConstraint(API_Coord3D const& a, API_Coord3D const& b, short hostLayer, API_Element& line,
                                  bool& made)
{
    // One end outside drops the whole line; nothing is clipped, even where the line crosses the
    // area.
    if (Outside(*this, a.x, a.y) || Outside(*this, b.x, b.y))
        return true;
    line.header.layer = hostLayer;
    line.line().begC = {a.x - gOffset.x, a.y - gOffset.y};
    line.line().endC = {b.x - gOffset.x, b.y - gOffset.y};
    if (QM_Element::Create(line, nullptr, false) != NoError)
        return false;
    made = true;
    if (!QM_Selection::SelectPriv(line.header, true))
        return false;
    (void)ACAPI_Element_AttachObserver(line.header.guid);
    UserData rec;
    return rec.LinkEntity(Entity_Constraint, line.header);
}

bool DXFFileCls::CreateGrouped(API_Element& hotspot, API_Element& line, bool& made)
{
    // Without grouping everything is of group 0: one pass makes it all, ungrouped.
    const long last = grouping ? groupCounter : 0;
    // Marks the groups that hold something, so the full scan of both lists below is not run for
    // empty ones. With groups 1 and 3 of 3 in use, 0 and 2 are passed over.
    std::vector<bool> used(std::size_t(last) + 1, false);
    for (auto const& p : constraintPoints)
        if (p.group >= 0 && p.group <= last)
            used[std::size_t(p.group)] = true;
    for (auto const& c : constraints)
        if (c.group >= 0 && c.group <= last)
            used[std::size_t(c.group)] = true;
    for (long g = 0; g <= last; ++g) {
        if (!used[std::size_t(g)])
            continue;
        GS::Array<API_Elem_Head> heads;
        for (auto const& p : constraintPoints) {
            if (grouping && p.group != g)
                continue;
            if (progress)
                progress->Step();
            // The template still holds the guid of the element before; without the reset a skipped
            // point would put that element into the group again.
            hotspot.header.guid = APINULLGuid;
            if (!CreatePoint({p.x, p.y, p.z}, layers[std::size_t(p.layer)].hostLayer, hotspot, made))
                return false;
            if (hotspot.header.guid != APINULLGuid)
                heads.Push(hotspot.header);
        }
        if (progress)
            progress->Step();
        for (auto const& c : constraints) {
            if (grouping && c.group != g)
                continue;
            if (progress)
                progress->Step();
            line.header.guid = APINULLGuid;
            if (!CreateConstraint({c.x1, c.y1, c.z1}, {c.x2, c.y2, c.z2}, layers[std::size_t(c.layer)].hostLayer, line,
                                  made))
                return false;
            if (line.header.guid != APINULLGuid)
                heads.Push(line.header);
        }
        // Group 0 holds what belongs to no group and is never joined. A group whose elements were
        // all skipped has no heads and is passed over.
        if (grouping && g != 0 && !heads.IsEmpty() && ACAPI_Element_Tool(heads, APITool_Group, nullptr) != NoError)
            return false;
    }
    return true;
}
