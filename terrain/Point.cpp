// Survey points: the point input, placing and editing points, and their notifications.
#include "Point.h"

#include "FeatureFlows.h"
#include "Main.h"
#include "QM_AC_Attributes.h"
#include "QM_Elements.h"
#include "QM_Geometry.h"
#include "QM_GraphicInput.h"
#include "QM_Language.h"
#include "QM_Selection.h"
#include "ToolsPlt.h"

#include "API/Selection.h"

namespace {

// The language number is added to this base in Input, so each language reads its prompt from its
// own string resource under the same index.
constexpr short kPromptStrings = 32530;
constexpr QM_Long kPointPrompt = 7;
// The lowest value a short can hold, which CurrentStory returns in place of a story index.
constexpr short kNoStory = -32768;
// Point numbers run from 0 to 99999 and then start again.
constexpr QM_Long kPointNumberWrap = 100000;

// Positions in PointCls::changed. DlgHandleExit hands that array to the exchange and
// EditUpdSettings reads it by these names, so both sides must keep the same order.
enum PointField : short { kPen = 0, kLayer = 1, kCode = 2, kNumber = 3, kComment = 4, kZ = 5 };

bool IsSurveyPoint(API_Elem_Head& head)
{
    UserData rec;
    return rec.IsEntity(Entity_Point, head, true);
}

// The element is wiped before the read, so the guid alone says what to fetch. Whatever the caller
// had in it is lost even when the read fails.
bool ReadElement(API_Elem_Head const& head, API_Element& element)
{
    element = API_Element{};
    element.header.guid = head.guid;
    return ACAPI_Element_Get(&element) == NoError;
}

// The floor-plan rule around a notification: when the 3D window is in front the body runs on
// the floor plan; false when the switch is refused.
template <class Body>
bool OnPlanFor3D(Body&& body)
{
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    return OnFloorPlan(threeD, body);
}

// Fields whose mask bit is clear stay as the host has them, whatever `element` holds. No memo is
// passed, so this suits header and body fields alone.
bool ChangeMasked(API_Element& element, API_Element const& mask)
{
    return ACAPI_Element_Change(&element, &mask, nullptr, 0, true) == NoError;
}

}  // namespace

short CurrentStory()
{
    API_StoryInfo info{};
    if (ACAPI_Environment_GetStorySettings(&info) != NoError)
        return kNoStory;
    const short story = info.actStory;
    // The host allocates this handle for the caller, who has to free it. The story number is a
    // plain member of the struct and does not depend on the handle.
    if (info.data)
        (void)BMKillHandle(reinterpret_cast<GSHandle*>(&info.data));
    return story;
}

// A null list with a count of zero is the host's way to empty the whole selection.
void ClearSelection() { (void)ACAPI_Element_Select(nullptr, 0, false); }

bool SurveyPoints(QM_List<API_Element>& points) { return gMain.GetEntities(Entity_Point, API_HotspotID, true, points); }

// Scans in list order and stops at the first match. `found` gets the position stored in the point,
// not `at`, and is left untouched when nothing matches.
bool SurveyPointAt(QM_List<API_Element> const& points, API_Coord const& at, API_Coord& found)
{
    for (QM_Long k = 0; k < points.count; ++k) {
        const API_Coord& pos = (*points.handle)[k].hotspot().pos;
        if (QM_Coincide(pos, at)) {
            found = pos;
            return true;
        }
    }
    return false;
}

QM_PlaceIndex SurveyPlaces(QM_List<API_Element> const& points)
{
    std::vector<API_Coord> places;
    // A negative count is raised to 0 first, since cast to an unsigned size it would ask for an
    // enormous reservation.
    places.reserve(std::size_t(std::max<QM_Long>(points.count, 0)));
    for (QM_Long k = 0; k < points.count; ++k)
        places.push_back((*points.handle)[k].hotspot().pos);
    return QM_PlaceIndex(std::move(places));
}

// Index 0 is a valid hit, so the result is compared with npos and not tested for being nonzero.
bool SurveyPointAt(QM_PlaceIndex const& places, API_Coord const& at) { return places.First(at) != QM_PlaceIndex::npos; }

// --- The point input ---

CodeErrs PointCls::Create()
{
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    data = gMain.pointData;
    if (gPointsPlt.dialogId == 0)
        PointsPlt_Init();
    gPointsPlt.Open(API_PalEnabled_FloorPlan);
    gIsCreating = true;
    bool made = false;
    CodeErrs err = Err_None;
    // Input resets err at each call, so the value returned describes how the input ended. A point
    // that could not be created is reported inside the loop and does not end it or alter the
    // result.
    while (Input(err)) {
        // What the user changed in the palette since the last click applies to this point.
        gPointsPlt.GetItems();
        data = gMain.pointData;
        // A refused layer drops this click and asks for the next one; nothing is created and the
        // number does not advance.
        if (!QM_Attribute::CheckLayer(data.layer))
            continue;
        if (FeatureCreateCommand([&] { return CreateObj(); })) {
            // CreateObj has stored the advanced number in gMain, and this shows it in the palette.
            // It must happen before the next GetItems, which reads the palette again.
            gPointsPlt.SetItems();
            made = true;
        } else {
            Errors(Err_ObjectModifyCreate, -1);
        }
    }
    gPointsPlt.Close();
    // After at least one point the flag is not cleared here, because DoIt looks at it to tell the
    // new-element events of these points from copies.
    if (!made)
        gIsCreating = false;
    return err;
}

bool PointCls::Input(CodeErrs& err)
{
    err = Err_None;
    const QM_String prompt = QM_Resource_GetString(short(kPromptStrings + gQM_Language), kPointPrompt, true);
    for (;;) {
        API_Coord3D pos{0, 0, 0};
        API_Neig neig{};
        // Starts as a failure, so if the command wrapper returns without running the body, the
        // input ends with an error and no unset position is taken for a click.
        GSErrCode hostErr = APIERR_GENERAL;
        gCToolsPlt.CoordHdl();
        (void)FeatureCommand([&] {
            hostErr = QM_User_Input_Point(pos, neig, prompt, nullptr, nullptr, nullptr, nullptr, -1, CoordsRubber,
                                          nullptr, true);
            return true;
        });
        // Undoes CoordHdl on each pass, before the result is looked at, so a cancel or a failure
        // also leaves the coordinate handling reset.
        gCToolsPlt.CoordReset();
        if (hostErr != NoError) {
            if (hostErr != APIERR_CANCEL)
                err = Err_SpecifyPoint;
            return false;
        }
        // A click on a survey point is refused and asked for again, which keeps two points off one
        // place. Hotspots without a point record are accepted, as are clicks on other elements.
        if (neig.neigID == APINeig_Hot) {
            API_Element picked{};
            if (QM_Element::NeigToElement(neig, picked, nullptr) == NoError && IsSurveyPoint(picked.header)) {
                Errors(Err_PointExists, -1);
                continue;
            }
        }
        click = pos;
        return true;
    }
}

// Works from `click` and `data`, so Input must have succeeded first. The hotspot comes before the
// record because LinkEntity needs the header of an existing element.
bool PointCls::CreateObj()
{
    API_Element hotspot{};
    hotspot.header.typeID = API_HotspotID;
    // The host's hotspot defaults fill the whole element, and the lines below replace just what
    // the point settings govern.
    if (ACAPI_Element_GetDefaults(&hotspot, nullptr) != NoError)
        return false;
    hotspot.header.layer = data.layer;
    hotspot.header.floorInd = CurrentStory();
    hotspot.hotspot().pen = data.pen;
    hotspot.hotspot().pos = {click.x, click.y};
    // The hotspot itself stays at height 0; the surveyed height goes into the record as z.
    hotspot.hotspot().height = 0;
    // Raised for each point, so that its new-element event is not taken for a copy.
    gIsCreating = true;
    if (QM_Element::Create(hotspot, nullptr, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    if (!QM_Selection::SelectPriv(hotspot.header, true))
        return false;
    (void)ACAPI_Element_AttachObserver(hotspot.header.guid);
    UserData rec;
    rec.name = data.code;
    rec.number = data.number;
    rec.z = data.z;
    rec.withNumber = true;
    rec.comment = data.comment;
    if (!rec.LinkEntity(Entity_Point, hotspot.header))
        return false;
    // Reached only when the record was linked, so a failed point does not use up its number. After
    // 99999 comes (99999 + 1) % 100000 = 0. SetPointData passes the new number on to the next
    // click.
    data.number = (data.number + 1) % kPointNumberWrap;
    gMain.SetPointData(data);
    return true;
}

bool PointCls::DlgHandleExit() { return FeatureExchange<CPtDlg, PointDlg>(data, changed); }

// --- Editing ---

CodeErrs PointCls::Edit(QM_List<API_Element>& points)
{
    FeatureEditOptions options;
    options.floorPlan = false;
    options.rebuildAfterUpdate = true;
    return FeatureEdit(*this, points, options);
}

// The first point alone supplies the values; the others are not compared with it. Layer and pen
// come from the hotspot, the rest from its record.
bool PointCls::EditGetSettings(QM_List<API_Element>& points)
{
    if (points.count == 0)
        return false;
    API_Element& first = (*points.handle)[0];
    UserData rec;
    if (!rec.FromEntity(Entity_Point, first.header, false))
        return false;
    data.layer = first.header.layer;
    data.pen = first.hotspot().pen;
    data.code = rec.name;
    data.number = rec.number;
    data.z = rec.z;
    data.comment = rec.comment;
    return true;
}

bool PointCls::EditUpdSettings(QM_List<API_Element>& points)
{
    bool any = false;
    for (bool flag : changed)
        any = any || flag;
    // With no field changed, the points and the selection are left as they are, and that counts as
    // success.
    if (!any)
        return true;
    ClearSelection();
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (changed[kPen])
        ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pen);
    if (changed[kLayer])
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    // Code, number, comment and z live in the record, so the mask cannot carry them. The record is
    // read and relinked only when one of these four changed.
    const bool record = changed[kCode] || changed[kNumber] || changed[kComment] || changed[kZ];
    for (QM_Long k = 0; k < points.count; ++k) {
        API_Element& point = (*points.handle)[k];
        // Pen and layer are set in memory for each point, changed or not; the mask decides which
        // of them reach the host.
        point.hotspot().pen = data.pen;
        point.header.layer = data.layer;
        if (record) {
            UserData rec;
            // The point's own record is read first so that unflagged fields survive. If only z
            // changed to 12.5, each point gets 12.5 and keeps its own number, code and comment.
            if (!rec.FromEntity(Entity_Point, point.header, false))
                return false;
            rec.withNumber = true;
            if (changed[kZ])
                rec.z = data.z;
            if (changed[kNumber])
                rec.number = data.number;
            if (changed[kCode])
                rec.name = data.code;
            if (changed[kComment])
                rec.comment = data.comment;
            if (!rec.LinkEntity(Entity_Point, point.header))
                return false;
        }
        // A failure stops the loop here, and the points handled before it have already been
        // written.
        if (!ChangeMasked(point, mask))
            return false;
    }
    return true;
}

// --- Notifications ---

bool PointNotifyCls::DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads, QM_List<API_Element>* parents)
{
    switch (event) {
    case APINotifyElement_New:
        // While gIsCreating is set, CreateObj links the record itself. Otherwise a new hotspot is
        // handled like a copy, which needs a number of its own.
        return gIsCreating ? true : CopyCmd(heads);
    case APINotifyElement_Copy:
        return CopyCmd(heads);
    case APINotifyElement_Edit:
        return EditCmd(heads, parents);
    case APINotifyElement_Delete:
        return DeleteCmd();
    case APINotifyElement_Change:
    case APINotifyElement_BeginEvents:
    case APINotifyElement_EndEvents:
        return true;
    }
    return true;
}

bool PointNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (heads.count == 0)
        return true;
    return OnPlanFor3D([&] {
        QM_List<API_Element> all;
        if (!SurveyPoints(all))
            return false;
        for (QM_Long k = 0; k < heads.count; ++k) {
            API_Elem_Head& head = (*heads.handle)[k];
            if (!ACAPI_Element_Filter(head.guid, APIFilt_IsEditable))
                continue;
            API_Element copy;
            if (!ReadElement(head, copy))
                continue;
            UserData rec;
            if (!rec.IsEntity(Entity_Point, copy.header, false))
                continue;
            bool onAnother = false;
            for (QM_Long j = 0; j < all.count && !onAnother; ++j) {
                const API_Element& other = (*all.handle)[j];
                // The list also holds the copy itself, so its own guid is left out; otherwise each
                // copy would be found to lie on itself and be deleted.
                onAnother = !(other.header.guid == copy.header.guid) &&
                            QM_Coincide(other.hotspot().pos, copy.hotspot().pos);
            }
            if (onAnother) {
                GS::Array<API_Guid> gone;
                gone.Push(copy.header.guid);
                (void)ACAPI_Element_Delete(gone);
                continue;
            }
            (void)ACAPI_Element_AttachObserver(copy.header.guid);
            // A reference, so each copy advances the shared number for the next. With the default
            // at 99999, three copies get 99999, 0 and 1. The z of the record is not replaced by
            // the defaults.
            PointData& defaults = gMain.pointData;
            rec.name = defaults.code;
            rec.number = defaults.number;
            rec.withNumber = true;
            rec.comment = defaults.comment;
            if (!rec.LinkEntity(Entity_Point, copy.header))
                return false;
            defaults.number = (defaults.number + 1) % kPointNumberWrap;
        }
        return true;
    });
}

bool PointNotifyCls::EditCmd(QM_List<API_Elem_Head>& heads, QM_List<API_Element>* parents)
{
    if (heads.count == 0)
        return true;
    return OnPlanFor3D([&] {
        QM_List<API_Element> all, lines;
        if (!SurveyPoints(all) || !gMain.GetEntities(Entity_Constraint, API_LineID, true, lines))
            return false;
        QM_List<API_Element> edited, before;
        for (QM_Long k = 0; k < heads.count; ++k) {
            API_Element now;
            if (!ReadElement((*heads.handle)[k], now) || now.header.typeID != API_HotspotID)
                continue;
            UserData rec;
            if (!rec.IsEntity(Entity_Point, now.header, false))
                continue;
            // A point the host could not give as it was has nothing to go back to or to pull.
            const bool unread =
                parents && (k >= parents->count || !((*parents->handle)[k].header.guid == now.header.guid));
            if (unread)
                continue;
            edited.AddData(now, -1);
            // `edited` and `before` stay parallel: entry k of one is the new state of entry k of
            // the other. Without parents the point stands for its own earlier state, so putting it
            // back moves nothing.
            before.AddData(parents ? (*parents->handle)[k] : now, -1);
        }
        // A point dropped onto another goes back; each put back may free a place for the others.
        for (QM_Long k = 0; k < edited.count;) {
            API_Element& point = (*edited.handle)[k];
            bool collides = false;
            for (QM_Long j = 0; j < all.count && !collides; ++j) {
                const API_Element& other = (*all.handle)[j];
                collides = !(other.header.guid == point.header.guid) &&
                           QM_Coincide(other.hotspot().pos, point.hotspot().pos);
            }
            if (!collides) {
                ++k;
                continue;
            }
            point.hotspot().pos = (*before.handle)[k].hotspot().pos;
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
            (void)ChangeMasked(point, mask);
            // The list must show the restored place too. Say A went from P onto C at Q, and B from
            // R to P: once A is back at P, B collides with it and must return to R.
            for (QM_Long j = 0; j < all.count; ++j)
                if ((*all.handle)[j].header.guid == point.header.guid)
                    (*all.handle)[j].hotspot().pos = point.hotspot().pos;
            // Both lists lose the same entry to stay parallel, and a point put back no longer
            // pulls lines. This comes last because `point` refers into `edited`. Each restart
            // follows a removal, so the loop ends.
            edited.DeleteData(k);
            before.DeleteData(k);
            k = 0;
        }
        // The ends of the lines on a moved point follow it.
        for (QM_Long l = 0; l < lines.count && edited.count > 0; ++l) {
            API_Element& line = (*lines.handle)[l];
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            bool moved = false;
            for (QM_Long k = 0; k < edited.count; ++k)
                if (QM_Coincide((*before.handle)[k].hotspot().pos, line.line().begC)) {
                    line.line().begC = (*edited.handle)[k].hotspot().pos;
                    ACAPI_ELEMENT_MASK_SET(mask, API_LineType, begC);
                    moved = true;
                    // One match per end is enough. If A moves P to Q and B moves Q to R, a line
                    // starting at P must stop at Q; without the break it would match B next and
                    // run on to R.
                    break;
                }
            for (QM_Long k = 0; k < edited.count; ++k)
                if (QM_Coincide((*before.handle)[k].hotspot().pos, line.line().endC)) {
                    line.line().endC = (*edited.handle)[k].hotspot().pos;
                    ACAPI_ELEMENT_MASK_SET(mask, API_LineType, endC);
                    moved = true;
                    break;
                }
            // Both ends are tested before the write, so a line between two moved points is changed
            // once, with both ends.
            if (moved)
                (void)ChangeMasked(line, mask);
        }
        return true;
    });
}

bool PointNotifyCls::DeleteCmd()
{
    bool threeD = false;
    // With the 3D window in front no lines are examined, and the chain goes on.
    if (FrontIs3D(threeD) && threeD)
        return true;
    // Without constraint lines nothing can lose its point: the survey points, 10^5 of them in
    // a big project and read whole, are not read for every deletion.
    QM_List<API_Element> all, lines;
    if (!gMain.GetEntities(Entity_Constraint, API_LineID, true, lines))
        return false;
    if (lines.count == 0)
        return true;
    if (!SurveyPoints(all))
        return false;
    // Built once, so that each line costs two lookups and not two scans of the whole point list.
    const QM_PlaceIndex places = SurveyPlaces(all);
    GS::Array<API_Guid> orphans;
    for (QM_Long l = 0; l < lines.count; ++l) {
        const API_Element& line = (*lines.handle)[l];
        // Losing the point at one end is enough to condemn the line. The guids are gathered first
        // and deleted together after the loop.
        if (!SurveyPointAt(places, line.line().begC) || !SurveyPointAt(places, line.line().endC))
            orphans.Push(line.header.guid);
    }
    if (orphans.GetSize() > 0)
        (void)ACAPI_Element_Delete(orphans);
    return true;
}
