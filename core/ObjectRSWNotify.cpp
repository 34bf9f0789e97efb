// DRSWNotifyCls: the trios of a band or plateau kind kept whole after the user's copies,
// edits and deletions, and the skirt of the terrains under the plateaus that remain.
#include "ObjectRSW.h"

#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "API/Elements.h"
#include "GS/Array.h"

#include <cmath>
#include <cstring>

namespace {

// Skirt levels closer than this are one level: the terrain is not written.
constexpr double kSameLevel = 1e-7;

// Runs the body on the floor plan when the 3D window is in front, and gives the 3D window
// back afterwards.
template <class Body>
bool InPlan(Body&& body)
{
    bool threeD = false;
    (void)FrontIs3D(threeD);  // a window the host cannot name is no 3D window
    return OnFloorPlan(threeD, std::forward<Body>(body));
}

bool ReadElement(API_Guid const& guid, API_Element& element)
{
    std::memset(&element, 0, sizeof element);
    element.header.guid = guid;
    return ACAPI_Element_Get(&element) == NoError;
}

bool DeleteOne(API_Guid const& guid)
{
    GS::Array<API_Guid> one;
    one.Push(guid);
    return ACAPI_Element_Delete(one) == NoError;
}

// The object's two siblings: by its role, the other two of result, cut and fill.
void Siblings(QM_String const& role, API_Guid const& result, API_Guid const& cut, API_Guid const& fill,
              API_Guid& first, API_Guid& second)
{
    if (IsRole(role, "cut")) {
        first = fill, second = result;
    } else if (IsRole(role, "fill")) {
        first = cut, second = result;
    } else {
        first = cut, second = fill;
    }
}

// The position of the element in the list, or -1.
QM_Long IndexOf(QM_List<API_Element> const& list, API_Guid const& guid)
{
    for (QM_Long i = 0; i < list.count; ++i)
        if ((*list.handle)[i].header.guid == guid)
            return i;
    return -1;
}

}  // namespace

bool DRSWNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    return InPlan([&] {
        GS::Array<API_Guid> operators;
        BaseIDLP lp(kind);
        for (QM_Long i = 0; i < heads.count; ++i) {
            const API_Guid guid = (*heads.handle)[i].guid;
            API_Element copy;
            UserData record;
            if (!ACAPI_Element_Filter(guid, APIFilt_IsEditable) || !ReadElement(guid, copy) ||
                !record.IsEntity(kind, copy.header, false))
                continue;
            QM_String role;
            if (!lp.GetOperator(copy, role))
                return false;
            if (!IsRole(role, "result")) {
                operators.Push(guid);
                continue;
            }
            if (ACAPI_Element_AttachObserver(guid) != NoError || !lp.UnlinkAttachEntities(copy, kind))
                return false;
        }
        // A copied cut or fill left behind would carve the terrain without a result to show.
        return operators.IsEmpty() || ACAPI_Element_Delete(operators) == NoError;
    });
}

bool DRSWNotifyCls::EditChangeCmd(QM_List<API_Elem_Head>& heads)
{
    return InPlan([&] {
        BaseCls base;
        BaseIDLP lp(kind);
        for (QM_Long i = 0; i < heads.count; ++i) {
            API_Element edited;
            if (!ReadElement((*heads.handle)[i].guid, edited))
                return false;
            UserData record;
            API_Guid result, cut, fill;
            QM_String role;
            if (!record.IsEntity(kind, edited.header, false) ||
                !lp.GetAttachEntities(edited, &result, &cut, &fill, &role, kind, false))
                continue;
            API_Guid first, second;
            Siblings(role, result, cut, fill, first, second);
            if (first == APINULLGuid || second == APINULLGuid)
                continue;
            if (!base.CopyData(edited.header, kind, false))
                return false;
        }
        return true;
    });
}

bool DRSWNotifyCls::DeleteCmd()
{
    return InPlan([&] {
        QM_List<API_Element> objects;
        if (!gMain.GetEntities(kind, API_ObjectID, false, objects))
            return false;
        if (objects.count == 0)
            return true;
        QM_List<LayerState> states;
        gLayer.SetVisibleUnlock(objects, states, true);
        const bool ok = [&] {
            BaseIDLP lp(kind);
            for (QM_Long i = 0; i < objects.count;) {
                API_Element object = (*objects.handle)[i];
                API_Guid result, cut, fill, first, second;
                QM_String role;
                if (!lp.GetAttachEntities(object, &result, &cut, &fill, &role, kind, false)) {
                    ++i;
                    continue;
                }
                Siblings(role, result, cut, fill, first, second);
                if (first == APINULLGuid || second == APINULLGuid) {
                    ++i;
                    continue;
                }
                const QM_Long a = IndexOf(objects, first), b = IndexOf(objects, second);
                if (a >= 0 && b >= 0) {
                    ++i;
                    continue;
                }
                // The trio lost an object: the rest of it goes too.
                if (!DeleteOne(object.header.guid))
                    return false;
                objects.DeleteData(i);
                const API_Guid left = a >= 0 ? first : second;
                const QM_Long at = IndexOf(objects, left);
                if (at >= 0) {
                    if (!DeleteOne(left))
                        return false;
                    objects.DeleteData(at);
                    if (at < i)
                        --i;
                }
            }
            return DeleteCmdUpdSkirt(objects);
        }();
        gLayer.SetState(states);
        return ok;
    });
}

bool DRSWNotifyCls::DeleteCmdUpdSkirt(QM_List<API_Element>& objects)
{
    if (kind != Entity_Plateau && kind != Entity_CutFill)
        return true;
    QM_List<API_Element> terrains;
    if (!gMain.GetEntities(Entity_Terrain, API_MeshID, false, terrains))
        return false;
    DiggingLP lp;
    for (QM_Long t = 0; t < terrains.count; ++t) {
        API_Element terrain = (*terrains.handle)[t];
        GS::Array<API_Guid> operators;
        const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(terrain.header.guid, &operators);
        if (err != NoError && err != APIERR_GENERAL)
            return false;
        if (operators.IsEmpty())
            continue;
        // From the current skirt: below the lowest plateau level, as the terrain keeps its
        // skirt below its lowest point, and down to a level below the base that lies above it.
        const double was = terrain.mesh().skirtLevel;
        API_Element probe = terrain;
        for (QM_Long i = 0; i < objects.count; ++i) {
            API_Element& object = (*objects.handle)[i];
            bool linked = false;
            for (GS::USize k = 0; k < operators.GetSize() && !linked; ++k)
                linked = operators[k] == object.header.guid;
            if (!linked)
                continue;
            double level = 0;
            if (!lp.GetDiggingLevel(object, level))
                return false;
            Mesh rule;
            bool changed = false;
            if (!rule.CheckSkirtLevel(probe, &level, changed))
                return false;
            if (SkirtTakesLevel(probe.mesh().skirtLevel, level))
                probe.mesh().skirtLevel = level;
        }
        const double skirt = probe.mesh().skirtLevel;
        if (std::fabs(skirt - was) >= kSameLevel) {
            Mesh writer;
            if (!writer.UpdSkirtLevel(terrain, skirt))
                return false;
        }
    }
    return true;
}
