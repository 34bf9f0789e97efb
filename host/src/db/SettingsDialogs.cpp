// The host's element and object settings dialogs: what they show comes from the element
// defaults and the library; the user's editing comes from the script.
#include "API/SettingsDialogs.h"

#include "SettingsDialog.h"
#include "Session.h"
#include "db/Store.h"
#include "dg/Services.h"
#include "lib/LibraryManager.h"

#include <cstring>
#include <string>

using namespace kvhost;
using namespace kvhost::db;

namespace {

// Parent links followed from a part towards the root; a loop in damaged files stops here.
constexpr int kMaxAncestors = 64;

// The loaded library part whose main GUID is that of `unID`, or 0.
Int32 PartWithMainGuid(const std::string& unID)
{
    if (!lib::IsUnID(unID))
        return 0;
    const std::string main = lib::MainGuid(unID);
    const auto& items = lib::State().items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].missingDef && lib::IsUnID(items[i].ownUnID) && lib::MainGuid(items[i].ownUnID) == main)
            return Int32(i + 1);
    return 0;
}

// The tree variations offer the parts of one subtype each, when the caller names none: leaves
// ('TRE1'), saved tree settings ('TRE2') and trunks ('TRE3').
std::string TreeVariationSubtype(API_ElemVariationID variation)
{
    const char* name = variation == FourCC("TRE1")   ? "YT_Leaves_SubType"
                       : variation == FourCC("TRE2") ? "YT_Settings_SubType"
                       : variation == FourCC("TRE3") ? "YT_Trunk_SubType"
                                                     : nullptr;
    if (!name)
        return {};
    for (const auto& item : lib::State().items)
        if (!item.missingDef && item.name == name)
            return item.ownUnID;
    return {};
}

// Whether part `index` is the part `parentUnID` names or one of its descendants.
bool IsOffered(Int32 index, const std::string& parentUnID)
{
    if (parentUnID.empty())
        return true;
    if (!lib::IsUnID(parentUnID))
        return false;
    const std::string main = lib::MainGuid(parentUnID);
    Int32 at = index;
    for (int depth = 0; depth < kMaxAncestors && at > 0; ++depth) {
        const lib::LibItem* item = lib::Item(at);
        if (!item || !lib::IsUnID(item->ownUnID))
            return false;
        if (lib::MainGuid(item->ownUnID) == main)
            return true;
        at = item->parentUnID.empty() ? 0 : PartWithMainGuid(item->parentUnID);
    }
    return false;
}

// The part's default parameters and sizes; a part without parameter section has none.
GSErrCode PartDefaults(Int32 index, API_AddParType*** params, double& a, double& b)
{
    *params = nullptr;
    lib::PartFile part;
    if (GSErrCode err = lib::ReadPartOf(index, part))
        return err;
    for (const lib::PartSection& s : part.sections) {
        if (s.type != FourCC("PARD"))
            continue;
        lib::ParamSection section;
        std::string error;
        if (!lib::ParseParamSection(s.bytes, section, error)) {
            Record("LibraryRead", error);
            return APIERR_GENERAL;
        }
        a = section.a;
        b = section.b;
        return lib::ParamsFromJson(section.paramsJson, params, nullptr);
    }
    a = b = 0;
    return NoError;
}

void DisposeParams(API_AddParType**& params)
{
    if (params)
        ACAPI_DisposeAddParHdl(&params);
    params = nullptr;
}

API_AddParType* FindParam(API_AddParType** params, const char* name)
{
    if (!params || !name)
        return nullptr;
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        API_AddParType& p = (*params)[i];
        if (std::strncmp(p.name, name, API_NameLen) == 0)
            return p.typeID != APIParT_CString && p.typeMod == API_ParSimple ? &p : nullptr;
    }
    return nullptr;
}

// Fills the record with the host's defaults of the type and a copy of their parameters.
GSErrCode LoadDefaults(API_ElemTypeID type, API_ElemVariationID variation, SettingsDialogRecord& rec)
{
    Project& p = GetProject();
    auto it = p.defaults.find({type, variation});
    rec.element = it == p.defaults.end() ? BuiltInDefault(type, variation) : it->second.elem;
    rec.element.header.floorInd = p.actStory;
    DisposeParams(rec.params);
    if (it != p.defaults.end() && it->second.memo.params) {
        API_ElementMemo memo{};
        if (GSErrCode err = MemoToHandles(it->second.memo, APIMemoMask_AddPars, memo))
            return err;
        rec.params = memo.params;
    }
    return NoError;
}

// The confirmed settings become the defaults of the type.
GSErrCode StoreDefaults(SettingsDialogRecord& rec)
{
    if (!LayerExists(rec.element.header.layer))
        return APIERR_BADINDEX;
    DefaultRec stored;
    Project& p = GetProject();
    const std::pair<Int32, UInt32> key{rec.element.header.typeID, rec.element.header.variationID};
    auto it = p.defaults.find(key);
    if (it != p.defaults.end())
        stored.memo = it->second.memo;
    stored.elem = rec.element;
    if (rec.params) {
        API_ElementMemo memo{};
        memo.params = rec.params;
        StoredMemo parts;
        if (GSErrCode err = MemoFromHandles(memo, APIMemoMask_AddPars, parts))
            return err;
        stored.memo.params = std::move(parts.params);
    }
    Normalise(stored.elem);
    p.defaults[key] = std::move(stored);
    return NoError;
}

std::string Describe(const API_Element& e)
{
    std::string text = "type " + std::to_string(e.header.typeID);
    if (e.header.variationID != APIVarId_Generic) {
        const UInt32 v = e.header.variationID;
        const char code[5] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v), 0};
        text += std::string(" variation ") + code;
    }
    return text;
}

// The editing may not turn the record into another element type.
void KeepKind(SettingsDialogRecord& rec, const API_Elem_Head& head)
{
    rec.element.header.typeID = head.typeID;
    rec.element.header.variationID = head.variationID;
}

}  // namespace

namespace kvhost {

SettingsDialogRecord::~SettingsDialogRecord() { DisposeParams(params); }

Int32 SettingsDialogRecord::PartIndex() const
{
    const Int32* index = KV_LibPartIndexOf(element);
    return index ? *index : 0;
}

bool SettingsDialogRecord::ChoosePart(Int32 index)
{
    Int32* field = KV_LibPartIndexOf(element);
    const lib::LibItem* item = lib::Item(index);
    if (!field || !item || item->missingDef || item->type == APILib_PictureID || !IsOffered(index, subtypeFilter))
        return false;
    API_AddParType** chosen = nullptr;
    double a = 0, b = 0;
    if (PartDefaults(index, &chosen, a, b) != NoError)
        return false;
    DisposeParams(params);
    params = chosen;
    *field = index;
    if (element.header.typeID == API_ObjectID || element.header.typeID == API_LampID) {
        element.object().xRatio = a;
        element.object().yRatio = b;
    }
    return true;
}

bool SettingsDialogRecord::SetParam(const char* name, double value)
{
    API_AddParType* p = FindParam(params, name);
    if (!p)
        return false;
    p->value.real = value;
    return true;
}

double SettingsDialogRecord::Param(const char* name) const
{
    const API_AddParType* p = FindParam(params, name);
    return p ? p->value.real : 0.0;
}

}  // namespace kvhost

GSErrCode ACAPI_Interface_ElementSettingsDialog(API_ElemTypeID typeID, API_ElemVariationID variationID)
{
    if (!FindType(typeID) || typeID == API_ZombieElemID)
        return APIERR_BADELEMENTTYPE;
    SettingsDialogRecord rec;
    if (GSErrCode err = LoadDefaults(typeID, variationID, rec))
        return err;
    rec.subtypeFilter = TreeVariationSubtype(variationID);
    const API_Elem_Head head = rec.element.header;
    GSErrCode err = dg::RunHostSettingsDialog("SETD", Describe(rec.element), &rec);
    if (err == NoError) {
        KeepKind(rec, head);
        err = StoreDefaults(rec);
    }
    return err;
}

GSErrCode ACAPI_Interface_ObjectSettingsDialog(API_ObjectSettingsPars* pars)
{
    if (!pars)
        return APIERR_BADPARS;
    pars->addPars = nullptr;
    const API_ElemTypeID type = pars->elemDefaults.header.typeID;
    if (KV_LibPartIndexOffset(type) < 0)
        return APIERR_BADELEMENTTYPE;
    const char* end = static_cast<const char*>(std::memchr(pars->subtypeID, 0, sizeof pars->subtypeID));
    if (!end)
        return APIERR_BADPARS;
    SettingsDialogRecord rec;
    rec.subtypeFilter.assign(pars->subtypeID, std::size_t(end - pars->subtypeID));
    if (!rec.subtypeFilter.empty() && !lib::IsUnID(rec.subtypeFilter))
        return APIERR_BADPARS;
    if (rec.subtypeFilter.empty())
        rec.subtypeFilter = TreeVariationSubtype(pars->elemDefaults.header.variationID);
    if (GSErrCode err = LoadDefaults(type, pars->elemDefaults.header.variationID, rec))
        return err;
    const Int32 defaultPart = rec.PartIndex();
    ApplyMask(pars->elemDefaults, pars->elemMask, rec.element);
    API_Elem_Head head{};
    head.typeID = type;
    head.variationID = pars->elemDefaults.header.variationID;
    KeepKind(rec, head);

    // A part other than the defaults' comes with its own parameters; one that is not offered
    // is not preselected.
    const Int32 start = rec.PartIndex();
    if (start > 0 && (!lib::Item(start) || !IsOffered(start, rec.subtypeFilter))) {
        *KV_LibPartIndexOf(rec.element) = 0;
        DisposeParams(rec.params);
    } else if (start > 0 && start != defaultPart) {
        API_AddParType** params = nullptr;
        double a = 0, b = 0;
        if (PartDefaults(start, &params, a, b) == NoError) {
            DisposeParams(rec.params);
            rec.params = params;
        }
    } else if (start <= 0) {
        DisposeParams(rec.params);
    }

    std::string detail = Describe(rec.element) + " part " + std::to_string(rec.PartIndex());
    if (!rec.subtypeFilter.empty())
        detail += " subtypes of " + rec.subtypeFilter;
    const GSErrCode err = dg::RunHostSettingsDialog("OBJS", detail, &rec);
    if (err != NoError)
        return err;
    KeepKind(rec, head);
    if (GSErrCode stored = StoreDefaults(rec))
        return stored;
    pars->elemDefaults = rec.element;
    pars->addPars = rec.params;
    rec.params = nullptr;
    return NoError;
}
