// The ACAPI_LibPart_ calls over the session's library manager.
#include "API/LibPart.h"

#include "API/HostErrors.h"
#include "LibraryManager.h"
#include "Session.h"
#include "SessionLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <system_error>

namespace fs = std::filesystem;
using namespace kvhost::lib;

namespace {

std::optional<GSErrCode> Refused(const char* service) { return kvhost::InjectedFailure(service); }

// A fixed text field read only up to its size; false when unterminated.
bool FieldText(const char* field, std::size_t cap, std::string& out)
{
    const void* end = std::memchr(field, 0, cap);
    if (!end)
        return false;
    out.assign(field, static_cast<const char*>(end));
    return true;
}

bool FieldName(const GS::UniChar* field, std::string& out)
{
    for (std::size_t i = 0; i < std::size_t(API_UniLongNameLen); ++i)
        if (field[i] == 0) {
            out = GS::UniString(field, GS::USize(i)).ToUTF8();
            return true;
        }
    return false;
}

void PutText(char* field, std::size_t cap, const std::string& text)
{
    std::memset(field, 0, cap);
    std::memcpy(field, text.data(), std::min(text.size(), cap - 1));
}

void FillRecord(API_LibPart* rec, Int32 index, const LibItem& item)
{
    rec->typeID = static_cast<API_LibTypeID>(item.type);
    rec->index = index;
    const GS::UniString name = GS::UniString::FromUTF8(item.name);
    const std::size_t n = std::min<std::size_t>(name.GetLength(), API_UniLongNameLen - 1);
    for (std::size_t i = 0; i < n; ++i)
        rec->docu_UName[i] = name[GS::USize(i)];
    rec->docu_UName[n] = 0;
    rec->missingDef = item.missingDef;
    rec->location = NewLocation(item.file);
    PutText(rec->ownUnID, API_UnIDLen, item.ownUnID);
    PutText(rec->parentUnID, API_UnIDLen, item.parentUnID);
    rec->isAuxiliary = item.auxiliary;
    rec->isPlaceable = item.placeable;
    rec->ownerID = item.owner;
    rec->version = item.version;
}

bool TypeMatches(Int32 wanted, Int32 have) { return wanted == APILib_AnyID || wanted == have; }

const PartSection* FindSection(const PartFile& part, GSType type, Int16 subIdent)
{
    for (const PartSection& s : part.sections)
        if (s.type == type && s.subIdent == subIdent)
            return &s;
    return nullptr;
}

// The part's parameter section; a part without one has no parameters.
GSErrCode PartParams(Int32 index, ParamSection& out)
{
    PartFile part;
    if (GSErrCode err = ReadPartOf(index, part))
        return err;
    out = ParamSection{};
    for (const PartSection& s : part.sections)
        if (s.type == FourCC("PARD")) {
            std::string error;
            if (!ParseParamSection(s.bytes, out, error)) {
                kvhost::Record("LibraryRead", error);
                return APIERR_GENERAL;
            }
            break;
        }
    return NoError;
}

GSErrCode BytesToHandle(const std::string& bytes, GSHandle* out)
{
    GSHandle h = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
    if (!h)
        return APIERR_MEMFULL;
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    *out = h;
    return NoError;
}

std::string HandleBytes(GSConstHandle h)
{
    const GSSize n = h ? BMGetHandleSize(h) : 0;
    return n > 0 ? std::string(*h, std::size_t(n)) : std::string();
}

}  // namespace

Int32 kvhost::lib::LoadedPartCount() { return Int32(State().items.size()); }

GSErrCode ACAPI_LibPart_Search(API_LibPart* rec, bool exactRevision, bool)
{
    if (auto f = Refused("ACAPI_LibPart_Search"))
        return *f;
    if (!rec)
        return APIERR_BADPARS;
    std::string name, unID;
    if (!FieldName(rec->docu_UName, name) || !FieldText(rec->ownUnID, API_UnIDLen, unID))
        return APIERR_BADPARS;
    LibraryState& s = State();
    if (!name.empty()) {
        for (std::size_t i = 0; i < s.items.size(); ++i)
            if (TypeMatches(rec->typeID, s.items[i].type) && SameName(s.items[i].name, name)) {
                FillRecord(rec, Int32(i + 1), s.items[i]);
                return NoError;
            }
        return APIERR_BADNAME;
    }
    if (unID.empty() || !IsUnID(unID))
        return APIERR_BADPARS;
    for (int pass = 0; pass < (exactRevision ? 1 : 2); ++pass)
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            const LibItem& it = s.items[i];
            if (it.ownUnID.empty() || !TypeMatches(rec->typeID, it.type) || MainGuid(it.ownUnID) != MainGuid(unID))
                continue;
            if (pass == 1 || RevisionGuid(it.ownUnID) == RevisionGuid(unID)) {
                FillRecord(rec, Int32(i + 1), it);
                return NoError;
            }
        }
    return APIERR_BADID;
}

GSErrCode ACAPI_LibPart_Get(API_LibPart* rec)
{
    if (auto f = Refused("ACAPI_LibPart_Get"))
        return *f;
    if (!rec)
        return APIERR_BADPARS;
    const LibItem* item = Item(rec->index);
    if (!item)
        return APIERR_BADINDEX;
    FillRecord(rec, rec->index, *item);
    return NoError;
}

GSErrCode ACAPI_LibPart_CompareUnIDs(const char* unID1, const char* unID2)
{
    if (auto f = Refused("ACAPI_LibPart_CompareUnIDs"))
        return *f;
    std::string a, b;
    if (!unID1 || !unID2 || !FieldText(unID1, API_UnIDLen, a) || !FieldText(unID2, API_UnIDLen, b) || !IsUnID(a) ||
        !IsUnID(b))
        return APIERR_BADPARS;
    if (MainGuid(a) != MainGuid(b))
        return APIERR_GENERAL;
    return RevisionGuid(a) == RevisionGuid(b) ? NoError : APIERR_BADID;
}

GSErrCode ACAPI_LibPart_GetSectionList(Int32 index, Int32* count, API_LibPartSection*** sections)
{
    if (auto f = Refused("ACAPI_LibPart_GetSectionList"))
        return *f;
    if (!count || !sections)
        return APIERR_BADPARS;
    PartFile part;
    if (GSErrCode err = ReadPartOf(index, part))
        return err;
    GSHandle h = BMAllocateHandle(GSSize(part.sections.size() * sizeof(API_LibPartSection)), ALLOCATE_CLEAR, 0);
    if (!h)
        return APIERR_MEMFULL;
    auto* out = reinterpret_cast<API_LibPartSection*>(*h);
    for (std::size_t i = 0; i < part.sections.size(); ++i)
        out[i] = {part.sections[i].type, part.sections[i].subIdent, part.sections[i].version, part.sections[i].flags};
    *count = Int32(part.sections.size());
    *sections = reinterpret_cast<API_LibPartSection**>(h);
    return NoError;
}

GSErrCode ACAPI_LibPart_GetSection(Int32 index, API_LibPartSection* section, GSHandle* data, GS::UniString* text,
                                   const GS::UniString*)
{
    if (auto f = Refused("ACAPI_LibPart_GetSection"))
        return *f;
    if (!section)
        return APIERR_BADPARS;
    PartFile part;
    if (GSErrCode err = ReadPartOf(index, part))
        return err;
    const PartSection* s = FindSection(part, section->sectType, section->subIdent);
    if (!s)
        return APIERR_BADID;
    if (text && !IsTextSection(s->type))
        return APIERR_NOTSUPPORTED;
    if (data) {
        *data = nullptr;
        if (GSErrCode err = BytesToHandle(s->bytes, data))
            return err;
    }
    if (text)
        *text = GS::UniString::FromUTF8(s->bytes);
    section->sectVersion = s->version;
    section->sectFlags = s->flags;
    return NoError;
}

GSErrCode ACAPI_LibPart_UpdateSection(Int32 index, const API_LibPartSection* section, GSHandle data,
                                      const GS::UniString* text, const GS::UniString*)
{
    if (auto f = Refused("ACAPI_LibPart_UpdateSection"))
        return *f;
    if (!section || (!data && !text))
        return APIERR_BADPARS;
    PartFile part;
    if (GSErrCode err = ReadPartOf(index, part))
        return err;
    PartSection* s = const_cast<PartSection*>(FindSection(part, section->sectType, section->subIdent));
    if (!s)
        return APIERR_BADID;
    std::string bytes = text ? text->ToUTF8() : HandleBytes(data);
    if (s->type == FourCC("PARD")) {
        ParamSection check;
        std::string error;
        if (!ParseParamSection(bytes, check, error)) {
            kvhost::Record("ACAPI_LibPart_UpdateSection", error);
            return APIERR_BADPARS;
        }
    }
    s->bytes = std::move(bytes);
    s->version = section->sectVersion;
    s->flags = section->sectFlags;
    const fs::path file = Item(index)->file;
    if (GSErrCode err = WriteFileAtomic(file, WritePart(part)))
        return err;
    IndexFile(file);
    kvhost::Record("ACAPI_LibPart_UpdateSection", part.name + " " + CodeText(section->sectType));
    return NoError;
}

GSErrCode ACAPI_LibPart_AllowOverwrite(bool allow)
{
    if (auto f = Refused("ACAPI_LibPart_AllowOverwrite"))
        return *f;
    State().overwriteAllowed = allow;
    return NoError;
}

GSErrCode ACAPI_LibPart_Create(const API_LibPart* rec)
{
    LibraryState& s = State();
    s.pending.reset();  // an unfinished creation is dropped, never saved
    if (auto f = Refused("ACAPI_LibPart_Create"))
        return *f;
    if (!rec)
        return APIERR_BADPARS;
    std::string name, parent;
    if (!FieldName(rec->docu_UName, name) || !IsSafePartName(name)) {
        kvhost::Record("ACAPI_LibPart_Create", "refused name");
        return APIERR_BADNAME;
    }
    if (rec->typeID < 1 || rec->typeID > 31 || !FieldText(rec->parentUnID, API_UnIDLen, parent) ||
        (!parent.empty() && !IsUnID(parent)))
        return APIERR_BADPARS;
    fs::path folder, resolved;
    std::error_code ec;
    if (!PathOf(rec->location, folder) || !InsideRoot(folder, resolved) || !fs::is_directory(resolved, ec))
        return APIERR_BADPARS;
    const fs::path file = resolved / fs::u8path(name + ".gsm");
    if (file.parent_path() != resolved)
        return APIERR_BADNAME;
    PartFile part;
    part.name = name;
    part.parentUnID = parent;
    part.type = rec->typeID;
    part.placeable = rec->isPlaceable;
    part.auxiliary = rec->isAuxiliary;
    part.owner = rec->ownerID;
    part.version = rec->version;
    std::string keepMain;
    if (fs::exists(file, ec)) {
        if (!s.overwriteAllowed || !fs::is_regular_file(file, ec)) {
            kvhost::Record("ACAPI_LibPart_Create", name + ": exists, not overwritten");
            return APIERR_NAMEALREADYUSED;
        }
        // A replaced part keeps its main GUID and gets a new revision.
        for (const LibItem& it : s.items)
            if (it.file == file && !it.ownUnID.empty())
                keepMain = it.ownUnID.substr(0, 38);
    }
    part.ownUnID = NewUnID(keepMain);
    s.pending = PendingPart{std::move(part), file};
    kvhost::Record("ACAPI_LibPart_Create", name);
    return NoError;
}

GSErrCode ACAPI_LibPart_AddSection(const API_LibPartSection* section, GSHandle data, const GS::UniString* text)
{
    LibraryState& s = State();
    auto refuse = [&](GSErrCode code) {
        if (s.pending)
            s.pending->broken = true;
        return code;
    };
    if (auto f = Refused("ACAPI_LibPart_AddSection"))
        return refuse(*f);
    if (!s.pending)
        return APIERR_REFUSEDCMD;
    if (!section || (!data && !text))
        return refuse(APIERR_BADPARS);
    if (s.pending->part.sections.size() >= kMaxSections)
        return refuse(APIERR_BADPARS);
    PartSection out{section->sectType, section->subIdent, section->sectVersion, section->sectFlags,
                    data ? HandleBytes(data) : text->ToUTF8()};
    if (out.type == FourCC("PARD")) {
        ParamSection check;
        std::string error;
        if (!ParseParamSection(out.bytes, check, error)) {
            kvhost::Record("ACAPI_LibPart_AddSection", error);
            return refuse(APIERR_BADPARS);
        }
    }
    s.pending->part.sections.push_back(std::move(out));
    return NoError;
}

GSErrCode ACAPI_LibPart_Save(API_LibPart* rec)
{
    LibraryState& s = State();
    std::optional<PendingPart> pending = std::move(s.pending);
    s.pending.reset();
    if (auto f = Refused("ACAPI_LibPart_Save"))
        return *f;
    if (!pending || !rec)
        return APIERR_REFUSEDCMD;
    if (pending->broken) {
        kvhost::Record("ACAPI_LibPart_Save", pending->part.name + ": a section was refused, nothing saved");
        return APIERR_REFUSEDCMD;
    }
    if (GSErrCode err = WriteFileAtomic(pending->file, WritePart(pending->part)))
        return err;
    // The part is indexed from the file it now is: its sections need not be held meanwhile.
    std::vector<PartSection>().swap(pending->part.sections);
    const Int32 index = IndexFile(pending->file);
    rec->index = index;
    PutText(rec->ownUnID, API_UnIDLen, pending->part.ownUnID);
    rec->location = NewLocation(pending->file);
    kvhost::Record("ACAPI_LibPart_Save", pending->part.name);
    return NoError;
}

GSErrCode ACAPI_LibPart_GetSect_ParamDef(const API_LibPart*, API_AddParType** params, double* a, double* b,
                                         GSHandle reserved, GSHandle* sectionData, const GS::UniString*)
{
    if (auto f = Refused("ACAPI_LibPart_GetSect_ParamDef"))
        return *f;
    if (reserved || !sectionData)
        return APIERR_BADPARS;
    ParamSection sect;
    sect.a = a ? *a : 0;
    sect.b = b ? *b : 0;
    std::string error;
    if (!ParamsToJson(params, sect.paramsJson, error)) {
        kvhost::Record("ACAPI_LibPart_GetSect_ParamDef", error);
        return APIERR_BADPARS;
    }
    return BytesToHandle(WriteParamSection(sect), sectionData);
}

GSErrCode ACAPI_LibPart_SetDetails_ParamDef(const API_LibPart*, GSHandle sectionData, const API_LibPartDetails* details)
{
    if (auto f = Refused("ACAPI_LibPart_SetDetails_ParamDef"))
        return *f;
    if (!sectionData || !details)
        return APIERR_BADPARS;
    ParamSection sect;
    std::string error;
    if (!ParseParamSection(HandleBytes(sectionData), sect, error))
        return APIERR_BADPARS;
    sect.hasDetails = true;
    sect.details = *details;
    const std::string bytes = WriteParamSection(sect);
    if (!BMReallocHandle(sectionData, GSSize(bytes.size()), 0, 0))
        return APIERR_MEMFULL;
    std::memcpy(*sectionData, bytes.data(), bytes.size());
    return NoError;
}

GSErrCode ACAPI_LibPart_GetParams(Int32 index, double* a, double* b, Int32* count, API_AddParType*** params)
{
    if (auto f = Refused("ACAPI_LibPart_GetParams"))
        return *f;
    ParamSection sect;
    if (GSErrCode err = PartParams(index, sect))
        return err;
    Int32 n = 0;
    if (params) {
        *params = nullptr;
        if (GSErrCode err = ParamsFromJson(sect.paramsJson, params, &n))
            return err;
    } else {
        API_AddParType** tmp = nullptr;
        if (GSErrCode err = ParamsFromJson(sect.paramsJson, &tmp, &n))
            return err;
        ACAPI_DisposeAddParHdl(&tmp);
    }
    if (a)
        *a = sect.a;
    if (b)
        *b = sect.b;
    if (count)
        *count = n;
    return NoError;
}

GSErrCode ACAPI_LibPart_OpenParameters(Int32 index)
{
    if (auto f = Refused("ACAPI_LibPart_OpenParameters"))
        return *f;
    ParamSection sect;
    if (GSErrCode err = PartParams(index, sect))
        return err;
    State().openParams = std::move(sect);
    return NoError;
}

GSErrCode ACAPI_LibPart_GetActParameters(API_AddParType*** params, double* a, double* b)
{
    if (auto f = Refused("ACAPI_LibPart_GetActParameters"))
        return *f;
    LibraryState& s = State();
    if (!s.openParams || !params)
        return APIERR_REFUSEDCMD;
    *params = nullptr;
    if (GSErrCode err = ParamsFromJson(s.openParams->paramsJson, params, nullptr))
        return err;
    if (a)
        *a = s.openParams->a;
    if (b)
        *b = s.openParams->b;
    return NoError;
}

GSErrCode ACAPI_LibPart_CloseParameters()
{
    if (auto f = Refused("ACAPI_LibPart_CloseParameters"))
        return *f;
    State().openParams.reset();
    return NoError;
}

GSErrCode ACAPI_Register_BuiltInLibrary()
{
    if (auto f = Refused("ACAPI_Register_BuiltInLibrary"))
        return *f;
    State();
    std::error_code ec;
    if (!fs::is_directory(BuiltInFolder(), ec)) {
        kvhost::Record("ACAPI_Register_BuiltInLibrary", "no built-in library installed");
        return NoError;
    }
    return LoadFolder(BuiltInFolder(), false);
}

// --- Counting and reloading ---------------------------------------------------------------

GSErrCode ACAPI_LibPart_GetNum(Int32* count)
{
    if (auto f = Refused("ACAPI_LibPart_GetNum"))
        return *f;
    if (!count)
        return APIERR_BADPARS;
    *count = Int32(State().items.size());
    return NoError;
}

GSErrCode ACAPI_Environment_ReloadLibraries()
{
    if (auto f = Refused("ACAPI_Environment_ReloadLibraries"))
        return *f;
    LibraryState& s = State();
    std::error_code ec;
    for (LibItem& item : s.items)
        if (!fs::exists(item.file, ec)) {
            item.missingDef = true;
            item.name.clear();
            item.ownUnID.clear();
            item.parentUnID.clear();
        }
    std::vector<fs::path> files;
    for (const LoadedFolder& folder : s.folders)
        for (auto it = fs::recursive_directory_iterator(folder.path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".gsm" && it->path().filename().string()[0] != '.')
                files.push_back(it->path());
    if (ec)
        return ErrIOGeneral;
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        bool known = false;
        for (const LibItem& item : s.items)
            known = known || item.file == file;
        if (!known)
            IndexFile(file);
    }
    kvhost::Record("ACAPI_Environment_ReloadLibraries", std::to_string(s.items.size()) + " items");
    return NoError;
}
