// Constraint lines: drawing chains on survey points, editing, and their notifications.
#include "Constraint.h"

#include "FeatureFlows.h"
#include "Main.h"
#include "ObjectGeometry.h"
#include "Point.h"
#include "QM_Elements.h"
#include "QM_Geometry.h"
#include "QM_GraphicInput.h"
#include "QM_Language.h"
#include "QM_Selection.h"
#include "ToolsPlt.h"

#include <cstring>

namespace {

// Draws, edits and watches constraint lines, whose two ends have to lie on survey points. Create
// shows the settings once and then alternates Input, which picks and checks the ends, with
// CreateObj, which makes the line and its record; a new line starts at the previous end until the
// input stops. For existing lines, EditGetSettings and EditUpdSettings move pen, line type and
// layer between the elements and `data`. The notification methods restore the rules after changes
// made outside Create: moved ends are put back, loose copies deleted, and of two crossing lines
// the later in the list goes.
constexpr short kPromptStrings = 32530;
constexpr QM_Long kFirstPrompt = 8;
constexpr QM_Long kSecondPrompt = 9;
// The host's cursor forms over points, lines, arcs and references while a constraint is drawn.
constexpr API_CursorFormID kCursorForms[8] = {API_CursorFormID(28), API_CursorFormID(29), API_CursorFormID(30),
                                              API_CursorFormID(31), API_CursorFormID(32), API_CursorFormID(33),
                                              API_CursorFormID(34), API_CursorFormID(35)};

// Positions in `changed`, which DlgHandleExit hands to the dialog exchange and EditUpdSettings
// reads.
enum ConstraintField : short { kPen = 0, kLineType = 1, kLayer = 2 };

bool IsDrawing2D(API_ElemTypeID type) { return type >= 18 && type <= 23; }

bool OnFloorPlanWindow()
{
    API_WindowInfo front{};
    return ACAPI_Database_GetFrontWindow(&front) == NoError && front.typeID == APIWind_FloorPlanID;
}

// The survey point a pick lands on: the picked hotspot when it is one, else a point at the
// click; false when there is none.
bool PickedPoint(QM_List<API_Element> const& points, API_Coord3D const& pos, API_Neig const& neig, API_Coord3D& out)
{
    // A picked hotspot that is not a survey point is not refused here; it falls through to the
    // search by coordinates below.
    if (neig.neigID == APINeig_Hot) {
        API_Element picked{};
        UserData rec;
        if (QM_Element::NeigToElement(neig, picked, nullptr) == NoError &&
            rec.IsEntity(Entity_Point, picked.header, true)) {
            out = pos;
            return true;
        }
    }
    API_Coord at;
    if (!SurveyPointAt(points, API_Coord{pos.x, pos.y}, at))
        return false;
    // The height is 0 on this path, while a picked survey point keeps the height of the input
    // position. The line itself uses x and y only.
    out = {at.x, at.y, 0};
    return true;
}

// Accepts only an editable line element that carries a constraint record. On false, `line` may be
// partly filled and must not be used.
bool ReadConstraint(API_Elem_Head const& head, API_Element& line)
{
    line = API_Element{};
    line.header.guid = head.guid;
    if (!ACAPI_Element_Filter(head.guid, APIFilt_IsEditable) || ACAPI_Element_Get(&line) != NoError ||
        line.header.typeID != API_LineID)
        return false;
    UserData rec;
    return rec.IsEntity(Entity_Constraint, line.header, true);
}

}  // namespace

bool ConstraintsCross(API_Coord const& a1, API_Coord const& a2, API_Coord const& b1, API_Coord const& b2)
{
    API_Coord at;
    return QM_Segment2D{a1, a2}.IntersectNoExt(QM_Segment2D{b1, b2}, at);
}

// --- Drawing ---

CodeErrs ConstraintCls::Create()
{
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    data = gMain.constraintData;
    gDlgCmd = 2;
    // A true result leaves before the settings are stored, so `gMain.constraintData` keeps its
    // former values.
    if (DlgHandleExit())
        return Err_None;
    gMain.constraintData = data;
    gIsCreating = true;
    // `chained` tells Input to skip the first-point prompt, and `tried` makes the last end the new
    // start. If A-B is made and B-C fails, the next line starts at C; if the very first line
    // fails, both flags are false and Input asks for a start again.
    bool chained = false, made = false, tried = false;
    API_Coord3D start{0, 0, 0}, end{0, 0, 0};
    for (;;) {
        if (tried)
            start = end;
        CodeErrs err = Err_None;
        if (!Input(start, end, chained, err)) {
            // With no line made there is no new-element event to expect, so the flag is lowered
            // here; after a made line it stays raised.
            if (!made)
                gIsCreating = false;
            return err;
        }
        tried = chained;
        if (FeatureCreateCommand([&] { return CreateObj(start, end); })) {
            chained = true;
            tried = true;
            made = true;
        } else {
            // Shown at once, as the point input does; the chain goes on from the failed end.
            Errors(Err_ObjectModifyCreate, -1);
        }
    }
}

// False ends the drawing, and `err` tells why: it stays Err_None when the user cancels, when the
// end falls on the start or when the survey points cannot be read, and is set when the host's
// input fails.
bool ConstraintCls::Input(API_Coord3D& start, API_Coord3D& end, bool chained, CodeErrs& err)
{
    err = Err_None;
    QM_List<API_Element> points;
    if (!SurveyPoints(points))
        return false;
    API_CursorSet cursors;
    QM_CursorSet_Set(cursors, kCursorForms[0], kCursorForms[1], kCursorForms[2], kCursorForms[3], kCursorForms[4],
                     kCursorForms[5], kCursorForms[6], kCursorForms[7]);
    const short prompts = short(kPromptStrings + gQM_Language);
    // Starts the coordinate read-out; from here on, every return has to go through CoordReset.
    gCToolsPlt.CoordHdl();
    while (!chained) {
        const QM_String prompt = QM_Resource_GetString(prompts, kFirstPrompt, true);
        API_Coord3D pos{0, 0, 0};
        API_Neig neig{};
        // Preset to an error, so that a command which never runs its body counts as failed input.
        // The body returns true even on a cancel, and the outcome is judged from `hostErr`
        // afterwards.
        GSErrCode hostErr = APIERR_GENERAL;
        (void)FeatureCommand([&] {
            hostErr = QM_User_Input_Point(pos, neig, prompt, &cursors, nullptr, nullptr, nullptr, -1, CoordsRubber,
                                          nullptr, true);
            return true;
        });
        if (hostErr != NoError) {
            if (hostErr != APIERR_CANCEL)
                err = Err_SpecifyPoint;
            gCToolsPlt.CoordReset();
            return false;
        }
        if (PickedPoint(points, pos, neig, start))
            break;
        Errors(Err_SelectPoint, -1);
    }
    for (;;) {
        API_GetLineType line;
        // Set up again for each attempt, so that after a refused end the rubber line starts from
        // the same `start`.
        QM_GraphicInput_LineInit(line, start, prompts, short(kSecondPrompt), &cursors, false, nullptr, nullptr, -1);
        GSErrCode hostErr = APIERR_GENERAL;
        (void)FeatureCommand([&] {
            hostErr = ACAPI_Interface_GetLine(&line, CoordsRubberProc());
            return true;
        });
        if (hostErr != NoError) {
            if (hostErr != APIERR_CANCEL)
                err = Err_SpecifyLine;
            gCToolsPlt.CoordReset();
            return false;
        }
        if (!PickedPoint(points, line.pos, line.neig, end)) {
            Errors(Err_SelectPoint, -1);
            continue;
        }
        // Clicking the start point again is how the user finishes a chain: the input stops without
        // an error and no zero-length line is made.
        if (QM_Coincide(API_Coord{end.x, end.y}, API_Coord{start.x, start.y})) {
            gCToolsPlt.CoordReset();
            return false;
        }
        // Tested before anything is created; a refused end keeps `start`, and only the end is
        // asked for again.
        if (ConstraintIntersect(start, end, false)) {
            Errors(Err_ConstraintsCross, -1);
            continue;
        }
        gCToolsPlt.CoordReset();
        return true;
    }
}

bool ConstraintCls::CreateObj(API_Coord3D& start, API_Coord3D& end)
{
    API_Element line{};
    line.header.typeID = API_LineID;
    // The host's defaults fill the whole element, so the story, layer, pen, line type and ends
    // must be set after this call.
    if (ACAPI_Element_GetDefaults(&line, nullptr) != NoError)
        return false;
    line.header.floorInd = CurrentStory();
    line.header.layer = data.layer;
    line.line().linePen = data.pen;
    line.line().ltypeInd = data.lineType;
    line.line().begC = {start.x, start.y};
    line.line().endC = {end.x, end.y};
    // Raised for each line, so that its new-element event is not taken for a copy.
    gIsCreating = true;
    if (QM_Element::Create(line, nullptr, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    if (!QM_Selection::SelectPriv(line.header, true))
        return false;
    (void)ACAPI_Element_AttachObserver(line.header.guid);
    // This record is what ReadConstraint and the entity search look for; a line without it is not
    // treated as a constraint.
    UserData rec;
    return rec.LinkEntity(Entity_Constraint, line.header);
}

// Fills `data` and `changed` from the dialog; Create takes true as the sign to leave without
// drawing.
bool ConstraintCls::DlgHandleExit() { return FeatureExchange<CConstrDlg, ConstraintDlg>(data, changed); }

// --- Editing ---

CodeErrs ConstraintCls::Edit(QM_List<API_Element>& lines)
{
    FeatureEditOptions options;
    options.floorPlan = false;
    // Goes with EditUpdSettings, which wraps its changes in a FeatureCommand of its own.
    options.ownCommand = true;
    return FeatureEdit(*this, lines, options);
}

bool ConstraintCls::EditGetSettings(QM_List<API_Element>& lines)
{
    if (lines.count == 0)
        return false;
    // The first line stands for the whole selection; differing values in the others are not looked
    // at, and they stay as they are unless the field is changed.
    const API_Element& first = (*lines.handle)[0];
    data.layer = first.header.layer;
    data.lineType = first.line().ltypeInd;
    data.pen = IsDrawing2D(first.header.typeID) ? first.line().linePen : 0;
    return true;
}

bool ConstraintCls::EditUpdSettings(QM_List<API_Element>& lines)
{
    // With nothing changed the call succeeds without opening a command or clearing the selection.
    if (!changed[kPen] && !changed[kLineType] && !changed[kLayer])
        return true;
    ClearSelection();
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (changed[kPen])
        ACAPI_ELEMENT_MASK_SET(mask, API_LineType, linePen);
    if (changed[kLineType])
        ACAPI_ELEMENT_MASK_SET(mask, API_LineType, ltypeInd);
    if (changed[kLayer])
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    return FeatureCommand([&] {
        for (QM_Long k = 0; k < lines.count; ++k) {
            API_Element& line = (*lines.handle)[k];
            // The settings are written into the elements whether changed or not, but the mask
            // limits what the host applies. If only the pen changed, two lines on layers 3 and 5
            // stay on those layers, although both elements now hold `data.layer`.
            line.header.layer = data.layer;
            line.line().ltypeInd = data.lineType;
            if (IsDrawing2D(line.header.typeID))
                line.line().linePen = data.pen;
            if (ACAPI_Element_Change(&line, &mask, nullptr, 0, true) != NoError)
                return false;
        }
        return true;
    });
}

// --- Notifications ---

bool ConstraintNotifyCls::EditCmd(QM_List<API_Elem_Head>& heads, QM_List<API_Element>* parents)
{
    if (!OnFloorPlanWindow() || heads.count == 0)
        return true;
    QM_List<API_Element> points;
    if (!SurveyPoints(points))
        return false;
    // Built once and used for both ends of each line, in place of a search through the point list
    // every time.
    const QM_PlaceIndex places = SurveyPlaces(points);
    for (QM_Long k = 0; k < heads.count; ++k) {
        API_Element line;
        if (!ReadConstraint((*heads.handle)[k], line) || !parents || k >= parents->count)
            continue;
        // `parents` runs parallel to `heads`: entry `k` is the same line before the edit, which
        // the GUID comparison confirms.
        const API_Element& before = (*parents->handle)[k];
        if (!(before.header.guid == line.header.guid))
            continue;  // the host could not give the line as it was: nothing to put back
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        bool back = false;
        // Each end is judged alone. If the start moved from (0,0) to (3,4), where there is no
        // survey point, it returns to (0,0), while an end that lies on a point keeps its new
        // place.
        if (!SurveyPointAt(places, line.line().begC)) {
            line.line().begC = before.line().begC;
            ACAPI_ELEMENT_MASK_SET(mask, API_LineType, begC);
            back = true;
        }
        if (!SurveyPointAt(places, line.line().endC)) {
            line.line().endC = before.line().endC;
            ACAPI_ELEMENT_MASK_SET(mask, API_LineType, endC);
            back = true;
        }
        if (back)
            (void)ACAPI_Element_Change(&line, &mask, nullptr, 0, true);
    }
    return true;
}

bool ConstraintNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (!OnFloorPlanWindow() || heads.count == 0)
        return true;
    QM_List<API_Element> points;
    if (!SurveyPoints(points))
        return false;
    const QM_PlaceIndex places = SurveyPlaces(points);
    GS::Array<API_Guid> loose;
    for (QM_Long k = 0; k < heads.count; ++k) {
        API_Element line;
        if (!ReadConstraint((*heads.handle)[k], line))
            continue;
        // One end off the survey points is enough to reject a copy. Unlike an edited line, it has
        // no earlier position to return to, so it is deleted.
        if (!SurveyPointAt(places, line.line().begC) || !SurveyPointAt(places, line.line().endC))
            loose.Push(line.header.guid);
    }
    if (loose.GetSize() > 0)
        (void)ACAPI_Element_Delete(loose);
    return true;
}

void ConstraintNotifyCls::Intersects()
{
    if (!OnFloorPlanWindow())
        return;
    QM_List<API_Element> lines;
    if (!gMain.GetEntities(Entity_Constraint, API_LineID, true, lines) || lines.count < 2)
        return;
    for (QM_Long i = 0; i < lines.count; ++i) {
        // Compares each pair once, with `j` always after `i`, so the line earlier in the list is
        // the one kept. `j` advances only when the two do not cross, because a deletion moves the
        // following line into its place.
        for (QM_Long j = i + 1; j < lines.count;) {
            const API_LineType& a = (*lines.handle)[i].line();
            const API_LineType& b = (*lines.handle)[j].line();
            if (!ConstraintsCross(a.begC, a.endC, b.begC, b.endC)) {
                ++j;
                continue;
            }
            GS::Array<API_Guid> later;
            later.Push((*lines.handle)[j].header.guid);
            (void)ACAPI_Element_Delete(later);
            // Dropped from the list even if the host refuses the deletion; otherwise the same pair
            // would be found again without end. For lines A, B, C where C crosses both others, C
            // goes while A is checked, and B stays.
            lines.DeleteData(j);
            j = i + 1;
        }
    }
}
