// The add-on's registration with the host and the host's environment queries.
#pragma once
#include "GS/UniString.h"

#include <cstddef>

namespace IO {
class Location;
}

using GSResModule = Int32;

// What CheckEnvironment tells the host about the add-on's lifetime.
enum API_AddonType : Int32 {
    APIAddon_DontRegister = 0,  // not for this host
    APIAddon_Normal = 1,
    APIAddon_Preload = 2,       // loaded at start-up and kept loaded
};

constexpr Int32 APIAppl_CADHostID = 1;  // server application id of the CAD host

struct API_ServerInfo {
    Int32 serverApplication = APIAppl_CADHostID;
    Int32 releaseNumber = 0;
    GS::UniString languageCode;  // the host edition's language code, e.g. "INT", "AUT"
};

struct API_AddOnInfo {
    GS::UniString name;
    GS::UniString description;
};

struct API_EnvirParams {
    API_ServerInfo serverInfo;
    API_AddOnInfo addOnInfo;
};

// The add-on's own resource module.
GSResModule ACAPI_GetOwnResModule();
Int32 ACAPI_GetReleaseNumber();

// The host application's version record.
struct API_ServerApplicationInfo {
    UInt16 mainVersion;     // the host release, e.g. 22
    UInt16 releaseVersion;  // update within the release
    Int32 buildNum;
};
// Fills the version record; the caller zero-fills it first.
[[nodiscard]] GSErrCode ACAPI_GetReleaseNumber(API_ServerApplicationInfo* info);
// 'APPL': the host application's information.
struct API_ApplicationInfo {
    GS::UniString languageCode;  // the host edition's language code, e.g. "INT", "AUT"
};
[[nodiscard]] GSErrCode ACAPI_Environment_ApplicationInfo(API_ApplicationInfo* info);
// The add-on file's location: "/Addons/<name>" in the session's file system; its
// folder "/Addons" (created on demand) holds "Documentation" and "QVW_Library".
// ErrParam for a null pointer. Service "ACAPI_GetOwnLocation".
[[nodiscard]] GSErrCode ACAPI_GetOwnLocation(IO::Location* location);
// Keeps the add-on loaded between calls.
void ACAPI_KeepInMemory(bool keep);
// Writes one line (UTF-8) to the host's report, which the session journals as service
// "KV_WriteReport": for what the add-on must tell without a dialog, such as a fault it
// stopped. APIERR_BADPARS for a null text; the report keeps no more than kKV_ReportLineMax bytes.
constexpr std::size_t kKV_ReportLineMax = 1000;
GSErrCode KV_WriteReport(const char* text);
