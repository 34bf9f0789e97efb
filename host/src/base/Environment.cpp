// The add-on's registration state and environment queries.
#include "API/Environment.h"

#include "API/HostErrors.h"
#include "Session.h"

#include <cstring>
#include <new>
#include <string_view>

namespace {
constexpr GSResModule kOwnResModule = 1;
}  // namespace

GSResModule ACAPI_GetOwnResModule() { return kOwnResModule; }

// Works without an open session, giving 0, and does not ask for an injected failure; the overload
// below does ask.
Int32 ACAPI_GetReleaseNumber()
{
    kvhost::Session* s = kvhost::Session::Current();
    return s ? s->Options().releaseNumber : 0;
}

GSErrCode ACAPI_GetReleaseNumber(API_ServerApplicationInfo* info)
{
    if (auto code = kvhost::InjectedFailure("ACAPI_GetReleaseNumber"))
        return *code;
    if (!info)
        return APIERR_BADPARS;
    // The cast keeps 16 bits, so releaseNumber must lie in 0 to 65535 for both overloads to agree.
    info->mainVersion = UInt16(kvhost::CurrentSession().Options().releaseNumber);
    info->releaseVersion = 0;
    info->buildNum = 0;
    return NoError;
}

GSErrCode ACAPI_Environment_ApplicationInfo(API_ApplicationInfo* info)
{
    if (auto code = kvhost::InjectedFailure("ACAPI_Environment_ApplicationInfo"))
        return *code;
    if (!info)
        return APIERR_BADPARS;
    info->languageCode = GS::UniString::FromUTF8(kvhost::CurrentSession().Options().languageCode);
    return NoError;
}

// The flag is only journalled, not stored, and without an open session Record drops even that.
void ACAPI_KeepInMemory(bool keep)
{
    kvhost::Record("ACAPI_KeepInMemory", keep ? "true" : "false");
}

GSErrCode KV_WriteReport(const char* text)
{
    if (auto code = kvhost::InjectedFailure("KV_WriteReport"))
        return *code;
    if (!text)
        return APIERR_BADPARS;
    // Record copies the text into the journal, which can run out of memory; the exception becomes
    // an error code here so that it does not leave the API call.
    try {
        // strnlen stops at kKV_ReportLineMax, so a longer line is cut there and a text with no
        // terminator within that length is not read further.
        kvhost::Record("KV_WriteReport", std::string_view(text, strnlen(text, kKV_ReportLineMax)));
    } catch (const std::bad_alloc&) {
        return APIERR_MEMFULL;
    }
    return NoError;
}
