// QM_LibPart lookups: by name, index and unique ID, names and IDs of parts, ancestry.
#include "QM_LibPart.h"

#include "API/Elements.h"
#include "API/HostErrors.h"
#include "IO/Location.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The ancestry walk follows at most this many parents: a chain longer than any real library
// hierarchy is treated like a broken one rather than walked without end.
constexpr int kMaxAncestryDepth = 4096;

// Both unique-ID answers that count as the same part: equal, or the same main GUID.
bool SameUnID(char const* a, char const* b)
{
    const GSErrCode r = ACAPI_LibPart_CompareUnIDs(a, b);
    return r == NoError || r == APIERR_BADID;
}

// Copies a zero-terminated byte text into a fixed field; false (field untouched) when it
// does not fit with its terminator.
bool PutField(char* field, std::size_t cap, char const* text)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    if (n + 1 > cap)
        return false;
    if (n)
        std::memcpy(field, text, n);
    field[n] = 0;
    return true;
}

QM_String FieldText(char const* field, std::size_t cap)
{
    std::size_t n = 0;
    while (n < cap && field[n])
        ++n;
    return QM_String(field, unsigned(n), QM_String::Application);
}

QM_String NameText(GS::UniChar const* field)
{
    std::size_t n = 0;
    while (n < API_UniLongNameLen && field[n])
        ++n;
    return QM_String(field, unsigned(n));
}

bool HostIndex(QM_Long index, Int32& out)
{
    if (index < 1 || index > QM_Long(INT32_MAX))
        return false;
    out = Int32(index);
    return true;
}

}  // namespace

void QM_LibPart::DeleteLocation(API_LibPart& rec)
{
    delete rec.location;
    rec.location = nullptr;
}

bool QM_LibPart::IsSafeName(QM_String const& name)
{
    if (!name.units || name.length == 0 || name.length >= UInt32(API_UniLongNameLen))
        return false;
    for (UInt32 i = 0; i < name.length; ++i)
        if (name.units[i] == '/' || name.units[i] == '\\' || name.units[i] == 0)
            return false;
    const bool dots = (name.length == 1 && name.units[0] == '.') ||
                      (name.length == 2 && name.units[0] == '.' && name.units[1] == '.');
    return !dots;
}

GSErrCode QM_LibPart::Search(QM_String const& name, API_LibTypeID type, API_LibPart& rec)
{
    std::memset(&rec, 0, sizeof rec);
    rec.typeID = type;
    // A cut name would find some other part; a name that does not fit is not found.
    if (name.length >= UInt32(API_UniLongNameLen))
        return APIERR_BADNAME;
    if (name.units)
        std::memcpy(rec.docu_UName, name.units, std::size_t(name.length) * sizeof(GS::UniChar));
    rec.docu_UName[name.length] = 0;
    const GSErrCode err = ACAPI_LibPart_Search(&rec, false, false);
    if (err != NoError)
        return err;
    if (rec.missingDef) {
        DeleteLocation(rec);
        return kQM_Error;
    }
    return NoError;
}

bool QM_LibPart::LibPart(QM_String const& name, API_LibTypeID type, API_LibPart& rec)
{
    const Int32 dot = name.LastIndexOf('.');
    if (dot >= 0)
        return Search(name.Substring(0, unsigned(dot)), type, rec) == NoError;
    return Search(name, type, rec) == NoError;
}

bool QM_LibPart::LibPart(char const* name, API_LibTypeID type, API_LibPart& rec)
{
    return LibPart(QM_String(name), type, rec);
}

bool QM_LibPart::LibPart(QM_Long const& index, API_LibPart& rec)
{
    std::memset(&rec, 0, sizeof rec);
    if (!HostIndex(index, rec.index))
        return false;
    if (ACAPI_LibPart_Get(&rec) != NoError)
        return false;
    if (rec.missingDef) {
        DeleteLocation(rec);
        return false;
    }
    return true;
}

bool QM_LibPart::LibPart(char const* unID, API_LibPart& rec)
{
    std::memset(&rec, 0, sizeof rec);
    if (!PutField(rec.ownUnID, sizeof rec.ownUnID, unID))
        return false;
    if (ACAPI_LibPart_Search(&rec, false, false) != NoError)
        return false;
    if (rec.missingDef) {
        DeleteLocation(rec);
        return false;
    }
    return true;
}

QM_Long QM_LibPart::Index(QM_String const& name, API_LibTypeID type)
{
    API_LibPart rec;
    if (!LibPart(name, type, rec))
        return -1;
    DeleteLocation(rec);
    return rec.index;
}

QM_Long QM_LibPart::Index(char const* name, API_LibTypeID type) { return Index(QM_String(name), type); }

bool QM_LibPart::Exist(QM_Long const& index)
{
    API_LibPart rec;
    if (!LibPart(index, rec))
        return false;
    DeleteLocation(rec);
    return true;
}

bool QM_LibPart::OwnUnID(QM_String const& name, API_LibTypeID type, QM_String& out)
{
    out = "";
    API_LibPart rec;
    if (!LibPart(name, type, rec))
        return false;
    DeleteLocation(rec);
    out = FieldText(rec.ownUnID, sizeof rec.ownUnID);
    return true;
}

QM_String QM_LibPart::OwnUnID(QM_Long index)
{
    API_LibPart rec;
    if (!LibPart(index, rec))
        return QM_String("");
    DeleteLocation(rec);
    return FieldText(rec.ownUnID, sizeof rec.ownUnID);
}

bool QM_LibPart::DocuName(QM_Long index, QM_String& out)
{
    out = "";
    API_LibPart rec;
    if (!LibPart(index, rec))
        return false;
    DeleteLocation(rec);
    out = NameText(rec.docu_UName);
    return true;
}

QM_String QM_LibPart::DocuName(QM_Long index)
{
    QM_String name;
    if (!DocuName(index, name))
        return QM_String();
    return name;
}

bool QM_LibPart::IsSuccessor(char* parentUnID, QM_String const& name, bool& result, bool directOnly)
{
    result = false;
    if (!parentUnID)
        return false;
    API_LibPart rec;
    if (Search(name, APILib_AnyID, rec) != NoError)
        return false;
    DeleteLocation(rec);
    if (SameUnID(rec.parentUnID, parentUnID)) {
        result = true;
        return true;
    }
    if (directOnly)
        return true;
    // Parts met on the way: a chain that comes back to one of them is a cycle, and the walk
    // stops there as on a broken chain.
    std::vector<Int32> seen{rec.index};
    for (int depth = 0; depth < kMaxAncestryDepth; ++depth) {
        API_LibPart up;
        if (!LibPart(rec.parentUnID, up))
            return false;
        DeleteLocation(up);
        for (Int32 index : seen)
            if (index == up.index)
                return false;
        seen.push_back(up.index);
        if (SameUnID(up.parentUnID, parentUnID)) {
            result = true;
            return true;
        }
        if (SameUnID(up.ownUnID, API_RootUnID))
            return true;
        rec = up;
    }
    return false;
}

bool QM_LibPart::IsType(QM_Long const& index, API_Elem_Head& head, bool& result)
{
    result = false;
    if (head.typeID != API_ObjectID || !Exist(index))
        return false;
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.typeID = head.typeID;
    element.header.guid = head.guid;
    if (ACAPI_Element_Get(&element) != NoError)
        return false;
    result = element.object().libInd == index;
    return result;
}
