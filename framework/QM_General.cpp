// QM_General's host services: the project's add-on data block, GUID texts, the documentation
// files and opening them.
#include "QM_General.h"

#include "QM_Dialogs.h"
#include "QM_Language.h"

#include "API/Database.h"
#include "IO/File.h"
#include "Platform/Launch.h"

#include <cstring>

namespace {

// The reader's buffer holds this many bytes, terminator included; a longer block is cut.
constexpr GSSize kModuleDataReadBytes = 10240;
constexpr Int32 kModuleDataVersion = 1;
// The Windows shell's path limit that LaunchDocByLoc keeps to.
constexpr unsigned int kShellPathChars = 319;

bool FileExists(QM_Location const& location)
{
    if (location.path.length == 0)
        return false;
    IO::File file(static_cast<IO::Location>(location), IO::OnNotFound::Fail);
    return file.GetStatus() == NoError;
}

const char* LanguagePrefix(QM_Long language)
{
    switch (language) {
    case 0: return "ITA_";
    case 1: return "INT_";
    case 2: return "FRA_";
    case 3: return "GER_";
    case 4: return "SPA_";
    case 5: return "JPN_";
    default: return "RUS_";
    }
}

QM_String DocFileName(const char* prefix, QM_String const& name, short first, short second, QM_String const& suffix)
{
    QM_String file(prefix);
    file += name;
    if (first != -1)
        file += QM_String::Format("_%d", int(first));
    if (second != -1)
        file += QM_String::Format("%d", int(second));
    if (suffix.length > 0)
        file += suffix;
    file += ".pdf";
    return file;
}

}  // namespace

bool QM_General::DoModuleDataRead(QM_String& text)
{
    text.SetToNullString();
    API_ModulData info{};
    if (ACAPI_ModulData_Get(&info, GS::UniString()) != NoError)
        return false;
    GSHandle h = info.dataHdl;
    if (!h)
        return false;
    GSSize size = BMGetHandleSize(h);
    if (size > kModuleDataReadBytes - 1)
        size = kModuleDataReadBytes - 1;
    // Read as a zero-terminated byte string: the text ends at its first zero byte.
    const std::size_t n = size > 0 ? strnlen(*h, std::size_t(size)) : 0;
    if (n > 0)
        text = QM_String(*h, unsigned(n), QM_String::Application);
    BMKillHandle(&h);
    return true;
}

bool QM_General::DoModuleDataStore(QM_String const& text)
{
    if (text.length == 0) {
        const GSErrCode err = ACAPI_ModulData_Delete(GS::UniString());
        return err == NoError || err == APIERR_NOMODULEDATA;
    }
    // Stored over the old block, never after deleting it: the host replaces a block only
    // once the new one is complete, so a refused store keeps the old text.
    const QM_CString bytes = text.ToCStr(QM_String::Application);
    if (!bytes.bytes || bytes.length == 0)
        return false;
    GSHandle h = BMAllocateHandle(GSSize(bytes.length), 0, 0);
    if (!h)
        return false;
    std::memcpy(*h, bytes.bytes, bytes.length);
    API_ModulData info{};
    info.dataVersion = kModuleDataVersion;
    info.platformSign = kv::kPlatformSign;
    info.dataHdl = h;
    const GSErrCode err = ACAPI_ModulData_Store(&info, GS::UniString());
    BMKillHandle(&h);
    return err == NoError;
}

API_Guid QM_General::StringToGuid(QM_String const& text)
{
    if (text.length == 0)
        return APINULLGuid;
    GS::Guid guid;
    if (guid.ConvertFromString(QM_ToUniString(text)) != NoError)
        return APINULLGuid;
    return GSGuid2APIGuid(guid);
}

QM_Location QM_General::DocLoc(QM_String const& name, short first, short second, QM_String const& suffix)
{
    QM_Location folder = QM_Location::AddOnLocation(false);
    folder.SetLastName("Documentation");
    QM_Location doc;
    const char sep[2] = {kv::kPathSeparator, 0};
    doc.Set(folder.path + sep + DocFileName(LanguagePrefix(gQM_Language), name, first, second, suffix));
    if (gQM_Language != 1 && !FileExists(doc))
        doc.Set(folder.path + sep + DocFileName("INT_", name, first, second, suffix));
    return doc;
}

void QM_General_LaunchDoc(QM_Location const& location)
{
    const QM_CString bytes = location.path.Replace(':', '/').ToCStr(QM_String::Application);
    if (bytes.bytes && bytes.length > 0)
        Platform::OpenWithDefaultApplication(bytes.bytes);
}

bool QM_General::LaunchDocByLoc(QM_Location const& location)
{
    if (!FileExists(location))
        return false;
    if constexpr (kv::kWindowsVariant) {
        // The shell's "open" operation on the path, cut to the shell's limit.
        QM_String path = location.path;
        if (path.length > kShellPathChars)
            path = path.Substring(0, kShellPathChars);
        if (path.length > 0 && path.UCharAt(path.length - 1) == '\\')
            path = path.Substring(0, path.length - 1);
        const QM_CString bytes = path.ToCStr(QM_String::Application);
        if (bytes.bytes && bytes.length > 0)
            Platform::OpenWithDefaultApplication(bytes.bytes);
    } else {
        QM_Location posix;
        posix.Set(location.GetPOSIXPath());
        QM_General_LaunchDoc(posix);
    }
    return true;
}
