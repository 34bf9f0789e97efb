// Helpers of the IO tests: locations from UTF-8 text, whole-file writes and reads.
#pragma once
#include "API/HostErrors.h"
#include "IO/File.h"
#include "IO/Folder.h"
#include "IO/Location.h"

#include <string>

namespace iotest {

inline IO::Location Loc(const char* utf8) { return IO::Location(GS::UniString::FromUTF8(utf8)); }
inline IO::Name N(const char* utf8) { return IO::Name(GS::UniString::FromUTF8(utf8)); }

inline std::string PathOf(const IO::Location& l)
{
    GS::UniString p;
    return l.ToPath(&p) == NoError ? p.ToUTF8() : std::string("<invalid>");
}

// Writes `bytes` as the whole content; the first failing call's code.
inline GSErrCode WriteWhole(const IO::Location& l, const std::string& bytes)
{
    IO::File f(l, IO::OnNotFound::Create);
    if (f.GetStatus() != NoError)
        return f.GetStatus();
    if (GSErrCode e = f.Open(IO::File::WriteEmptyMode))
        return e;
    if (GSErrCode e = f.WriteBin(bytes.data(), bytes.size()))
        return e;
    return f.Close();
}

inline GSErrCode ReadWhole(const IO::Location& l, std::string* bytes)
{
    IO::File f(l);
    if (f.GetStatus() != NoError)
        return f.GetStatus();
    if (GSErrCode e = f.Open(IO::File::ReadMode))
        return e;
    UInt64 n = 0;
    if (GSErrCode e = f.GetDataLength(&n))
        return e;
    bytes->assign(std::size_t(n), '\0');
    if (GSErrCode e = f.ReadBin(bytes->data(), n))
        return e;
    return f.Close();
}

}  // namespace iotest
