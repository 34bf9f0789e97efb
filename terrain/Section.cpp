// Road cross sections: settings, the Object tool armed with a section of a road, the link of
// each section placed, finding sections, their edit, and the update that moves a section's
// profile into its road.
#include "Section.h"

#include "DialogsRoad.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Road.h"
#include "ToolsPlt.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_LibPart.h"
#include "QM_Selection.h"

#include "API/Database.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <cstring>

// Create sets this and NewCmd reads it later, when the user places the object. It keeps its value
// until the next Create, so several sections placed in a row are linked to the same road.
API_Guid gRdSection = APINULLGuid;

namespace {

// The direction argument of the RoadLP accessors: one method both reads and writes a parameter, so
// passing the wrong constant would overwrite the value instead of fetching it.
constexpr short kWrite = 1;
constexpr short kRead = 0;
constexpr long kIDoriginal = 45;
constexpr long kSezione = 46;
constexpr long kFlagChanged = 63;

// The object's "sezione" through its memo; false when it cannot be read.
bool SectionFlag(const API_Guid& guid, short& flag)
{
    MemoGuard g;
    if (ACAPI_Element_GetMemo(guid, &g.memo, APIMemoMask_AddPars) != NoError)
        return false;
    RoadLP lp;
    lp.Bind(g.memo.params);
    const bool ok = lp.ShrtPar(flag, kSezione, kRead);
    // The parameters belong to the memo held by `g`, so `lp` lets go of them before the function
    // ends. The other users of RoadLP in these functions do the same.
    lp.Bind(nullptr);
    return ok;
}

// An object of an existing part with that index: whether it is a section.
bool TestSection(API_Element& e, long libIndex, bool& section, bool& readable)
{
    section = false;
    readable = true;
    if (e.header.typeID != API_ObjectID)
        return true;
    const QM_Long index = e.object().libInd;
    // Type and part are checked first, so a memo is read only for objects of the wanted part.
    // Anything else counts as readable and not a section; false is returned just for a failed
    // parameter read.
    if (!QM_LibPart::Exist(index) || index != libIndex)
        return true;
    short flag = 0;
    readable = SectionFlag(e.header.guid, flag);
    section = readable && flag != 0;
    return readable;
}

// Runs `body` on the floor plan, switching from the 3D window and back (then rebuilding).
template <class Body>
bool OnPlan(Body&& body)
{
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    if (threeD && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
        return false;
    const bool ok = body();
    // The way back is taken even when the body failed, and its own result is ignored: the caller
    // learns how the body went.
    if (threeD) {
        (void)ChangeDatabaseTo(APIWind_3DModelID);
        (void)ACAPI_Automate_Rebuild(false);
    }
    return ok;
}

}  // namespace

void SectionDataChg::FillParams(SectionData& target, SectionData& edited)
{
    // Starts at 1 because flag 0 stands for the layer, which EditUpdSettings writes through the
    // element header and not through the parameters. An index without a field description is
    // skipped.
    for (short k = 1; k < kSectionChangeFlags; ++k)
        if (flags[k])
            if (auto const* f = DlgFindField<SectionData>(k))
                (void)DlgCopyIfDiffers(target, edited, *f);
}

SectionCls::SectionCls()
{
    data.layer = 1;
    data.bottomLevel = 0;
    data.straightPen = 7;
    data.curvePen = 20;
    data.terrainPen = 4;
    data.leadingLineType = 4;
    data.leadingPen = 63;
    data.gridLineType = 1;
    data.gridPen = 1;
    if (!DefaultTextFontName(data.font))
        data.font = QM_String();
    data.textSize = 2.0;
    data.textPen = 99;
    data.showPlan = 0;
    data.showLeft = 1;
    data.showRight = 1;
    data.flipLeft = 0;
    data.flipRight = 0;
}

// The exchange reports a confirmation as true and this returns the opposite, so a true result
// makes Create stop. The fields changed are marked in chg.flags.
bool SectionCls::DlgHandleExit()
{
    CSectDlg compact;
    SectionDlg extended;
    return !DlgExchange(compact, extended, data, chg.flags);
}

void SectionCls::Default() { FeatureDefault(*this, data, gMain.sectionData); }

// Prepares the tool and places nothing. The road's parameters are changed in a memory copy and
// handed to the toolbox; the road element itself is not written.
CodeErrs SectionCls::Create(API_Element& road)
{
    API_Element mask;
    // All bits set, so every field of `copy` counts when the tool's settings are taken over.
    std::memset(&mask, 0xFF, sizeof mask);
    const API_Guid roadGuid = road.header.guid;
    if (!gMain.SwitchToPlan(true))
        return Err_Database;
    gDlgCmd = 2;
    data = gMain.sectionData;
    // A cancelled dialog is no error. It returns before the shared settings are replaced, so they
    // keep their earlier values.
    if (DlgHandleExit())
        return Err_None;
    gMain.sectionData = data;

    MemoGuard g;
    if (ACAPI_Element_GetMemo(roadGuid, &g.memo, APIMemoMask_All) != NoError)
        return Err_ObjectModifyCreate;
    RoadLP lp;
    lp.Bind(g.memo.params);
    short one = 1, unchanged = 0;
    QM_Long original = roadGuid == APINULLGuid ? -1 : 0;
    // The chain stops at the first write that fails. A nonzero "sezione" is what SectionFlag later
    // looks for, so without it NewCmd would pass over the placed object.
    const bool written = lp.Data(data, kWrite) && lp.ShrtPar(one, kSezione, kWrite) &&
                         lp.LngPar(original, kIDoriginal, kWrite) && lp.ShrtPar(unchanged, kFlagChanged, kWrite) &&
                         lp.WriteLanguage();
    lp.Bind(nullptr);
    if (!written)
        return Err_ObjectModifyCreate;
    API_Element copy = road;
    copy.header.layer = data.layer;
    UserData link;
    API_Elem_Head head = road.header;
    if (!link.FromEntity(Entity_Road, head, false))
        return Err_ObjectModifyCreate;
    // The id comes from the road's own link record, not from road.header.guid. It is set before
    // the tool is armed, so it is ready when the first new-element event arrives.
    gRdSection = QM_General::StringToGuid(link.roadID);
    if (QM_Element::SetToolBoxItemAndParams(libInd, g.memo.params, &copy, &mask, road.header.typeID,
                                            road.header.variationID) != NoError)
        return Err_ObjectModifyCreate;
    return Err_None;
}

bool SectionCls::GetSections(QM_List<API_Element>& elements, long libIndex)
{
    return OnPlan([&] {
        // Sections are gathered in a second list and swapped in at the end, so an unreadable
        // parameter list leaves `elements` as it was.
        QM_List<API_Element> kept;
        for (QM_Long i = 0; i < elements.count; ++i) {
            API_Element& e = (*elements.handle)[i];
            bool section = false, readable = true;
            if (!TestSection(e, libIndex, section, readable))
                return false;
            if (section)
                kept.AddData(e, -1);
        }
        elements.Reset();
        return elements.InsertData(kept, -1);
    });
}

bool SectionCls::GetSections(GS::Array<API_Guid>& guids, long libIndex)
{
    GS::Array<API_Guid> kept;
    for (UInt32 k = 0; k < guids.GetSize(); ++k) {
        API_Element e;
        std::memset(&e, 0, sizeof e);
        e.header.guid = guids[k];
        // An element that cannot be read is dropped from the result without failing the call,
        // unlike one whose parameter list cannot be read.
        if (ACAPI_Element_Get(&e) != NoError)
            continue;
        bool section = false, readable = true;
        if (!TestSection(e, libIndex, section, readable)) {
            // On failure the list is cut to the sections found so far, where the element version
            // keeps its input whole. This version also works in the current database and does not
            // switch to the floor plan.
            guids = kept;
            return false;
        }
        if (section)
            kept.Push(guids[k]);
    }
    guids = kept;
    return true;
}

bool SectionCls::IsSection(API_Element& element, long libIndex)
{
    bool section = false, readable = true;
    // An object whose parameters cannot be read gives false, the same answer as an object that is
    // no section.
    return TestSection(element, libIndex, section, readable) && section;
}

bool SectionCls::EditGetSettings(QM_List<API_Element>& sections)
{
    data = SectionData();
    if (sections.count == 0)
        return false;
    API_Element& first = (*sections.handle)[0];
    const bool ok = WithObjectParams<RoadLP>(first, false, [&](RoadLP& lp) { return lp.Data(data, kRead); });
    // Set after the parameter read, so the layer of the element header stands whatever the read
    // put into `data`.
    data.layer = first.header.layer;
    return ok;
}

bool SectionCls::EditUpdSettings(QM_List<API_Element>& sections)
{
    if (std::none_of(std::begin(chg.flags), std::end(chg.flags), [](bool b) { return b; }))
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg.flags[0])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    for (QM_Long i = 0; i < sections.count; ++i) {
        API_Element& e = (*sections.handle)[i];
        e.header.layer = data.layer;
        MemoGuard g;
        if (ACAPI_Element_GetMemo(e.header.guid, &g.memo, APIMemoMask_AddPars) != NoError)
            return false;
        RoadLP lp;
        lp.Bind(g.memo.params);
        SectionData scratch;
        // The section's present settings are read first, the flagged fields laid over them and the
        // whole written back. With flag 5 alone set, each section keeps its own values for the
        // other fields.
        bool ok = lp.Data(scratch, kRead);
        if (ok) {
            chg.FillParams(scratch, data);
            ok = lp.Data(scratch, kWrite) && lp.WriteLanguage();
        }
        lp.Bind(nullptr);
        GS::Array<API_Guid> one;
        one.Push(e.header.guid);
        if (!ok || ACAPI_Element_ChangeParameters(one, &e, &g.memo, &mask) != NoError)
            return false;
        // The element is fetched again so that the caller's list holds it as the host has it after
        // the change. A failure at the third section leaves the first two changed.
        API_Element changed;
        std::memset(&changed, 0, sizeof changed);
        changed.header.guid = e.header.guid;
        if (ACAPI_Element_Get(&changed) != NoError)
            return false;
        e = changed;
    }
    return true;
}

CodeErrs SectionCls::Edit(QM_List<API_Element>& sections) { return FeatureEdit(*this, sections, FeatureEditOptions{}); }

namespace {

// Whether the road named by a section's link is gone from the floor plan; the current database
// is current again afterwards. False when the plan cannot be looked at.
bool RoadOnPlan(API_Guid const& road, bool& gone)
{
    API_DatabaseInfo current{};
    if (ACAPI_Database_GetCurrentDatabase(&current) != NoError)
        return false;
    const bool onPlan = current.typeID == APIWind_FloorPlanID;
    if (!onPlan && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
        return false;
    API_Element e{};
    e.header.guid = road;
    const GSErrCode read = ACAPI_Element_Get(&e);
    // A bad id is the one error taken to mean that the road is gone. Update deletes the section on
    // that answer, so another error must make the function fail and not look like a missing road.
    gone = read == APIERR_BADID;  // any other refusal is no answer
    // The exact database is restored, not just one of the same type, and this happens whatever the
    // read gave. `gone` counts only when the function returns true.
    const bool back = onPlan || ACAPI_Database_ChangeCurrentDatabase(&current) == NoError;
    return back && (read == NoError || gone);
}

}  // namespace

CodeErrs SectionCls::Update(API_Element& section)
{
    API_WindowInfo front;
    std::memset(&front, 0, sizeof front);
    if (ACAPI_Database_GetFrontWindow(&front) != NoError)
        return Err_ObjectModifyCreate;
    const bool threeD = front.typeID == APIWind_3DModelID;
    const bool sectionWindow = front.typeID == APIWind_SectionID;
    // Assumes failure until one of the two successful ends sets Err_None. The command's own return
    // value is dropped, so each early return below reports this error.
    CodeErrs result = Err_ObjectModifyCreate;
    (void)FeatureCommand([&] {
        if (threeD && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
            return false;
        MemoGuard sg;
        if (ACAPI_Element_GetMemo(section.header.guid, &sg.memo, APIMemoMask_AddPars) != NoError)
            return false;
        RoadLP slp;
        slp.Bind(sg.memo.params);
        short unchanged = 0;
        QM_List<QM_Coord3DLong> sectionLeft, sectionRight;
        // Clears the changed flag in the section's memo and reads both profile sides. The cleared
        // flag reaches the host only with a later ChangeParameters call on the section.
        bool ok = slp.ShrtPar(unchanged, kFlagChanged, kWrite) && slp.perimetrobaseSX(sectionLeft, kRead) &&
                  slp.perimetrobaseDX(sectionRight, kRead);
        slp.Bind(nullptr);
        UserData link;
        ok = ok && link.FromEntity(Entity_Section, section.header, false);
        if (!ok)
            return false;
        const API_Guid roadGuid = QM_General::StringToGuid(link.roadID);
        // No header or body field is marked, so the calls using this mask change just the
        // parameters in the memo.
        API_Element empty;
        ACAPI_ELEMENT_MASK_CLEAR(empty);
        GS::Array<API_Guid> one;
        one.Push(section.header.guid);
        // From a section window the section is written now, while that window's database is still
        // current. In the other cases it is written further down, after the road has taken the
        // heights.
        if (sectionWindow && ACAPI_Element_ChangeParameters(one, &section, &sg.memo, &empty) != NoError)
            return false;
        // A null id counts as gone without a lookup. Otherwise RoadOnPlan must give a definite
        // answer before the section may be deleted.
        bool gone = roadGuid == APINULLGuid;
        if (!gone && !RoadOnPlan(roadGuid, gone))
            return false;
        if (gone) {
            // A section whose road is gone goes too: its link cleared, or naming a deleted road.
            if (ACAPI_Element_Delete(one) != NoError)
                return false;
            result = Err_None;
            return true;
        }
        if (sectionWindow && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
            return false;
        API_Element road;
        std::memset(&road, 0, sizeof road);
        road.header.guid = roadGuid;
        MemoGuard rg;
        if (ACAPI_Element_Get(&road) != NoError ||
            ACAPI_Element_GetMemo(roadGuid, &rg.memo, APIMemoMask_AddPars) != NoError)
            return false;
        RoadLP rlp;
        rlp.Bind(rg.memo.params);
        QM_List<QM_Coord3DLong> roadLeft, roadRight;
        ok = rlp.perimetrobaseSX(roadLeft, kRead) && rlp.perimetrobaseDX(roadRight, kRead);
        if (ok) {
            // Only heights pass; the plan stays the road's.
            for (QM_Long i = 0; i < std::min(sectionLeft.count, roadLeft.count); ++i)
                (*roadLeft.handle)[i].coord.z = (*sectionLeft.handle)[i].coord.z;
            for (QM_Long i = 0; i < std::min(sectionRight.count, roadRight.count); ++i)
                (*roadRight.handle)[i].coord.z = (*sectionRight.handle)[i].coord.z;
            ok = rlp.perimetrobaseSX(roadLeft, kWrite) && rlp.perimetrobaseDX(roadRight, kWrite) &&
                 rlp.ShrtPar(unchanged, kFlagChanged, kWrite);
        }
        rlp.Bind(nullptr);
        GS::Array<API_Guid> roadOne;
        roadOne.Push(roadGuid);
        if (!ok || ACAPI_Element_ChangeParameters(roadOne, &road, &rg.memo, &empty) != NoError)
            return false;
        if (!sectionWindow && ACAPI_Element_ChangeParameters(one, &section, &sg.memo, &empty) != NoError)
            return false;
        if (!CopyData(road.header, Entity_Road, false))
            return false;
        // The parameters have just changed, so the road is read again and the re-fit starts from
        // the host's present state.
        if (ACAPI_Element_Get(&road) != NoError)
            return false;
        RoadCls fit;
        fit.libInd = libInd;
        // The road's re-fit is its own step inside this one; a failed re-fit leaves the heights
        // moved, and is reported.
        if (fit.Update(road) != Err_None)
            return false;
        if (sectionWindow)
            gCToolsPlt.DoWindowSetup();
        result = Err_None;
        return true;
    });
    // The original window comes to the front again after success and failure alike, since the body
    // may have left another database current.
    if (threeD || sectionWindow) {
        API_WindowInfo back = front;
        (void)ACAPI_Automate_ChangeWindow(&back);
    }
    return result;
}

// --- Linking placed sections ------------------------------------------------------------------

bool SectionNotifyCls::DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads)
{
    if (event == APINotifyElement_New)
        return NewCmd(heads);
    return true;
}

bool SectionNotifyCls::NewCmd(QM_List<API_Elem_Head>& heads)
{
    // Only objects can be sections: a batch without one needs no look at the library.
    bool anyObject = false;
    for (QM_Long i = 0; i < heads.count && !anyObject; ++i)
        anyObject = (*heads.handle)[i].typeID == API_ObjectID;
    if (!anyObject)
        return true;
    const QM_Long roadIndex = QM_LibPart::Index(LibPartName(LibParts::Road), APILib_ObjectID);
    // Without the road part no object can be recognised as a section, and false ends the chain for
    // the batch.
    if (roadIndex <= 0)
        return false;
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    if (threeD && ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
        return false;
    for (QM_Long i = 0; i < heads.count; ++i) {
        API_Element e;
        std::memset(&e, 0, sizeof e);
        e.header.guid = (*heads.handle)[i].guid;
        // An element that fails one of these tests is skipped, and the rest of the batch is still
        // handled. The index is compared last, after the part is known to exist.
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID ||
            !QM_LibPart::Exist(QM_Long(e.object().libInd)) || e.object().libInd != roadIndex)
            continue;
        short flag = 0;
        if (!SectionFlag(e.header.guid, flag) || flag == 0)
            continue;
        (void)ACAPI_Element_AttachObserver(e.header.guid);
        UserData existing;
        // An object that already carries a section link keeps it; gRdSection may name another road
        // by now. It has been given its observer all the same, since that step comes first.
        if (existing.FromEntity(Entity_Section, e.header, false))
            continue;
        UserData link;
        // Stored as text; Update turns it back into a guid to find the road.
        link.roadID = GuidText(gRdSection);
        (void)link.LinkEntity(Entity_Section, e.header);
    }
    if (threeD)
        (void)ChangeDatabaseTo(APIWind_3DModelID);
    return true;
}
