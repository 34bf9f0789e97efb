// Entity codes, the floor-plan rule and GUID texts.
#include "Defs.h"

#include "GS/Guid.h"

namespace {

// Code characters by kind number; 0 where a kind has none.
constexpr char kCodes[] = {0, '1', '2', '3', '5', '4', 'C', 'D', '6', '7', '8',
                           'B', '9', 'E', 'F', 'G', 'H', 0, 'I', 'M', 'N', 'O'};
// An entry added or dropped would shift the codes of the kinds after it, so the count is checked
// at build time.
static_assert(sizeof kCodes == Entity_Railway + 1, "one code per kind 0 to 21");

}  // namespace

bool EntityInRange(Entities kind)
{
    return kind >= Entity_Point && kind <= kLastEntity;
}

char EntityCode(Entities kind)
{
    // The range test guards the table index. Kind 17 passes it and still gives 0, through its own
    // entry.
    return EntityInRange(kind) ? kCodes[kind] : 0;
}

int gFloorPlanSwitches = 0;

QM_String const& EmptyText()
{
    // Static, so the returned reference stays valid after the call.
    static const QM_String empty;
    return empty;
}

bool FrontIs3D(bool& threeD)
{
    // Set before the host is asked, so the caller finds false here when the call fails.
    threeD = false;
    API_WindowInfo front{};
    if (ACAPI_Database_GetFrontWindow(&front) != NoError)
        return false;
    threeD = front.typeID == APIWind_3DModelID;
    return true;
}

GSErrCode ChangeDatabaseTo(API_DatabaseTypeID type)
{
    API_DatabaseInfo db{};
    db.typeID = type;
    return ACAPI_Database_ChangeCurrentDatabase(&db);
}

bool HasTrio(Entities kind)
{
    return kind == Entity_Road || kind == Entity_Plateau || kind == Entity_SideWalk || kind == Entity_CutFill ||
           (kv::kHasRailway && kind == Entity_Railway);
}

bool IsRole(QM_String const& text, char const* role)
{
    return QM_String::Compare(text, 0, QM_String(role), 0, 0) == 0;
}

QM_String GuidText(API_Guid const& guid)
{
    // Room for 36 characters and the terminating zero.
    char text[37] = {};
    APIGuid2GSGuid(guid).ConvertToString(text);
    return QM_String(text, QM_String::Application);
}
