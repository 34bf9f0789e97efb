// The user's edits with the host's own tools: rotate, mirror, elevate, and the element
// settings dialog.
#include "Project.h"

#include "db/Store.h"

#include <cmath>

namespace kvhost {

using namespace db;

namespace {

// The whole edit runs inside one RunCommand under the given step name. EditElements gets a local
// copy of the list, so the caller's guids stay as they were.
GSErrCode EditAsUser(const std::string& step, const std::vector<API_Guid>& guids, const API_ActTranPars& tran)
{
    return RunCommand(step, [&]() -> GSErrCode {
        std::vector<API_Guid> edited = guids;
        return EditElements(edited, tran, true);
    });
}

// Starts from a transformation that changes nothing: no shift, cosine 1 with sine 0, and ratio 1.
// The callers then set just what their command needs.
API_ActTranPars Identity(API_EditCmdID type)
{
    API_ActTranPars t{};
    t.typeID = type;
    t.theCosA = 1.0;
    t.theRatio = 1.0;
    return t;
}

}  // namespace

GSErrCode UserRotate(const std::vector<API_Guid>& guids, const API_Coord& centre, double angle)
{
    // The angle is in radians; a quarter turn gives cosine 0 and sine 1.
    API_ActTranPars t = Identity(APIEdit_Rotate);
    t.theOrigo = {centre.x, centre.y, 0.0};
    t.theCosA = std::cos(angle);
    t.theSinA = std::sin(angle);
    return EditAsUser("Rotate", guids, t);
}

GSErrCode UserMirror(const std::vector<API_Guid>& guids, const API_Coord& a, const API_Coord& b)
{
    // Two equal points give the mirror axis no direction.
    if (a.x == b.x && a.y == b.y)
        return APIERR_BADPARS;
    API_ActTranPars t = Identity(APIEdit_Mirror);
    t.theOrigo = {a.x, a.y, 0.0};
    // The axis is passed with its length: from (1, 1) to (4, 5) it is (3, 4).
    t.theAxeVect = {b.x - a.x, b.y - a.y};
    return EditAsUser("Mirror", guids, t);
}

GSErrCode UserElevate(const std::vector<API_Guid>& guids, double dz)
{
    API_ActTranPars t = Identity(APIEdit_Elevate);
    t.theDisp = {0.0, 0.0, dz};
    return EditAsUser("Elevate", guids, t);
}

GSErrCode UserChangeSettings(const API_Guid& guid, const API_Element& values, const API_Element& mask,
                             const std::string* idText)
{
    return RunCommand("Element Settings", [&]() -> GSErrCode {
        const ElemData* old = FindCurrent(guid);
        if (!old)
            return APIERR_BADID;
        if (!IsEditable(*old))
            return APIERR_NOTEDITABLE;
        if (values.header.typeID != old->elem.header.typeID)
            return APIERR_BADELEMENTTYPE;
        // The edit is made on a copy, so a refusal further down leaves the current element
        // untouched until WriteElement takes the copy.
        auto e = std::make_shared<ElemData>(*old);
        ApplyMask(values, mask, e->elem);
        // The dialog offers the layers that exist; type and identity are no settings.
        e->elem.header.typeID = old->elem.header.typeID;
        e->elem.header.guid = guid;
        // Tested after the mask, since the layer may be new or the old one.
        if (!LayerExists(e->elem.header.layer))
            return APIERR_BADINDEX;
        // A null text keeps the present one; an empty text clears it.
        if (idText)
            e->infoString = GS::UniString::FromUTF8(*idText);
        e->elem.header.modiStamp = NextStamp();
        Normalise(e->elem);
        WriteElement(guid, std::move(e), APINotifyElement_Change);
        return NoError;
    });
}

}  // namespace kvhost
