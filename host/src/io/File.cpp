// IO::File over the C library's streams, with the host's open-file table and read-only marks.
#include "IO/File.h"

#include "IOInternal.h"
#include "Session.h"

#include <cerrno>
#include <unistd.h>

namespace IO {

using kvhost::InjectedFailure;
namespace io = kvhost::io;

namespace {
// Reported by GetTypeInfo for a file that has no entry in the session's type table.
constexpr GSType kNoFileType = 0x20202020;  // four spaces

// Existence of a file: NoError, ErrIOFileNotFound, or ErrIOGeneral for a folder.
GSErrCode ProbeFile(const std::filesystem::path& p)
{
    // A nonzero code from Probe goes back unchanged, so callers can tell a missing file from other
    // errors by comparing with ErrIOFileNotFound.
    bool isFolder = false;
    if (GSErrCode e = io::Probe(p, &isFolder))
        return e;
    return isFolder ? ErrIOGeneral : NoError;
}

// The disk path of an existing file at `location`.
GSErrCode ExistingFile(const Location& location, std::filesystem::path* p)
{
    if (!io::Resolve(location, p))
        return ErrIOBadLocation;
    return ProbeFile(*p);
}

// Common start of ReadBin and WriteBin: no bytes moved yet, the injected failure, the buffer.
GSErrCode StartTransfer(const char* service, const void* buffer, UInt64 nBytes, UInt64* moved)
{
    // Clearing the count comes before the failure checks, so a caller that ignores the return code
    // still reads 0 instead of a stale number.
    if (moved)
        *moved = 0;
    if (auto f = InjectedFailure(service))
        return *f;
    // A null buffer is accepted for a zero-byte transfer, which then skips the stream call.
    if (!buffer && nBytes > 0)
        return ErrParam;
    return NoError;
}
}  // namespace

// A constructor cannot return a code, so it leaves its result in status_, which Open consults.
// Nothing is opened or created here, even with a mode other than Fail.
File::File(const Location& location, OnNotFound onNotFound) : location_(location), onNotFound_(onNotFound)
{
    if (auto f = InjectedFailure("IO::File::File")) {
        status_ = *f;
        return;
    }
    std::filesystem::path p;
    if (!io::Resolve(location_, &p)) {
        status_ = ErrIOBadLocation;
        return;
    }
    if (onNotFound_ == OnNotFound::Fail) {
        GSErrCode e = ProbeFile(p);
        // Other probe results, such as ErrIOGeneral for a folder, are not stored; Open probes
        // again and reports them.
        if (e == ErrIOFileNotFound)
            status_ = e;
    }
}

File::~File()
{
    if (IsOpen())
        (void)Close();
}

bool File::Readable() const { return mode_ == ReadMode || mode_ == ReadWriteMode; }
// Append and both plain write modes count as writable but not readable; ReadWriteMode is both.
// Close relies on this to pick the counter that Open raised.
bool File::Writable() const { return mode_ != ReadMode; }

GSErrCode File::Open(UInt32 mode, AccessDeniedTreatment)
{
    if (auto f = InjectedFailure("IO::File::Open"))
        return *f;
    // ErrIOFileNotFound from the constructor is let through because the file may have appeared
    // since; the probe below decides afresh.
    if (status_ != NoError && status_ != ErrIOFileNotFound)
        return status_;  // the object itself was refused
    if (mode > AppendMode)
        return ErrParam;
    if (IsOpen())
        return ErrIOFileAlreadyOpen;
    std::filesystem::path p;
    io::IOState* st = io::State();
    if (!st || !io::Resolve(location_, &p))
        return ErrIOBadLocation;
    const std::string key = io::Key(location_);
    const bool writing = mode != ReadMode;

    GSErrCode e = ProbeFile(p);
    // Creation needs both a writing mode and an onNotFound_ other than Fail. Reading a missing
    // file fails whatever onNotFound_ says.
    if (e == ErrIOFileNotFound && (!writing || onNotFound_ == OnNotFound::Fail))
        return e;
    if (e != NoError && e != ErrIOFileNotFound)
        return e;
    const bool missing = e == ErrIOFileNotFound;
    if (writing && io::IsReadOnly(key))
        return ErrIOAccessDenied;
    auto it = st->open.find(key);
    // Many readers or a single writer may hold a file. With readers at 2, another ReadMode open
    // passses, while WriteMode gets ErrIOFileAlreadyOpen; with writers at 1, both are refused.
    if (it != st->open.end() && (it->second.writers > 0 || (writing && it->second.readers > 0)))
        return ErrIOFileAlreadyOpen;

    const char* how = "rb";
    switch (mode) {
    case ReadMode: how = "rb"; break;
    // "r+b" keeps the existing bytes and starts at offset 0, but fails on a missing file, hence
    // "w+b" for that case. WriteEmptyMode is the one that truncates an existing file.
    case WriteMode: how = missing ? "w+b" : "r+b"; break;
    case WriteEmptyMode: how = "wb"; break;
    case ReadWriteMode: how = missing ? "w+b" : "r+b"; break;
    case AppendMode: how = "ab"; break;
    }
    // Cleared so that a failure which sets no errno falls back to ErrIOGeneral instead of mapping
    // an older error.
    errno = 0;
    std::FILE* fp = std::fopen(p.c_str(), how);
    if (!fp)
        return errno ? io::MapErrno(errno) : ErrIOGeneral;
    // State and table change only after fopen has succeeded, so a failed open leaves no count
    // behind to block later opens.
    fp_ = fp;
    mode_ = mode;
    // lastOp_ is 0 when no transfer has happened since opening or seeking, 1 after a read and 2
    // after a write.
    lastOp_ = 0;
    session_ = kvhost::Session::Current();
    io::OpenCount& c = st->open[key];
    (writing ? c.writers : c.readers) += 1;
    status_ = NoError;
    return NoError;
}

GSErrCode File::Close()
{
    if (!IsOpen())
        return NoError;
    // An injected failure changes the returned code, not the work: the stream is still closed and
    // the count released.
    std::optional<GSErrCode> injected = InjectedFailure("IO::File::Close");
    const bool ok = std::fclose(fp_) == 0;
    // fclose ends the stream even when it reports an error, so the pointer must be dropped either
    // way.
    fp_ = nullptr;
    // Only the session that opened the file keeps it in its table.
    if (session_ && session_ == kvhost::Session::Current()) {
        io::IOState* st = io::State();
        const std::string key = io::Key(location_);
        auto it = st->open.find(key);
        if (it != st->open.end()) {
            (Writable() ? it->second.writers : it->second.readers) -= 1;
            // The entry goes with its last user, so the table holds just the files in use.
            if (it->second.writers <= 0 && it->second.readers <= 0)
                st->open.erase(it);
        }
    }
    session_ = nullptr;
    if (injected)
        return *injected;
    return ok ? NoError : ErrIOGeneral;
}

GSErrCode File::PrepareFor(bool writing)
{
    if (!IsOpen())
        return ErrIOGeneral;
    if (writing ? !Writable() : !Readable())
        return ErrIOAccessDenied;
    const int op = writing ? 2 : 1;
    // C requires a reposition when an update stream switches between reading and writing. A seek
    // by 0 satisfies it without moving: after ReadBin (lastOp_ 1), WriteBin (op 2) triggers it,
    // while a second ReadBin does not.
    if (lastOp_ != 0 && lastOp_ != op && std::fseek(fp_, 0, SEEK_CUR) != 0)
        return ErrIOGeneral;
    lastOp_ = op;
    return NoError;
}

GSErrCode File::ReadBin(char* dest, UInt64 nBytes, UInt64* read)
{
    if (GSErrCode e = StartTransfer("IO::File::ReadBin", dest, nBytes, read))
        return e;
    if (GSErrCode e = PrepareFor(false))
        return e;
    const std::size_t got = nBytes ? std::fread(dest, 1, std::size_t(nBytes), fp_) : 0;
    if (read)
        *read = got;
    // A short read still delivers its bytes. Asking for 10 with 4 left sets *read to 4 and returns
    // ErrIOEndOfFile; asking for exactly 4 returns NoError.
    if (got < nBytes) {
        if (std::ferror(fp_)) {
            std::clearerr(fp_);
            return ErrIOGeneral;
        }
        // Without this the end-of-file mark could stick and stop a later read from seeing data
        // appended meanwhile.
        std::clearerr(fp_);
        return ErrIOEndOfFile;
    }
    return NoError;
}

GSErrCode File::WriteBin(const char* source, UInt64 nBytes, UInt64* written)
{
    if (GSErrCode e = StartTransfer("IO::File::WriteBin", source, nBytes, written))
        return e;
    if (GSErrCode e = PrepareFor(true))
        return e;
    // The count covers bytes accepted by the stream buffer. A disk error may surface later, at a
    // flush, a seek or Close.
    const std::size_t put = nBytes ? std::fwrite(source, 1, std::size_t(nBytes), fp_) : 0;
    if (written)
        *written = put;
    if (put < nBytes) {
        std::clearerr(fp_);
        return ErrIOGeneral;
    }
    return NoError;
}

GSErrCode File::GetPosition(UInt64* position) const
{
    if (auto f = InjectedFailure("IO::File::GetPosition"))
        return *f;
    if (!position)
        return ErrParam;
    if (!IsOpen())
        return ErrIOGeneral;
    const off_t pos = ftello(fp_);
    if (pos < 0)
        return ErrIOGeneral;
    *position = UInt64(pos);
    return NoError;
}

GSErrCode File::SetPosition(UInt64 position)
{
    // Larger values would turn negative in the cast to Int64. The check precedes Seek, so it also
    // precedes the injected failure.
    if (position > UInt64(INT64_MAX))
        return ErrParam;
    return Seek(Int64(position), FromStart);
}

GSErrCode File::Seek(Int64 offset, SeekOrigin origin)
{
    if (auto f = InjectedFailure("IO::File::SetPosition"))
        return *f;
    if (!IsOpen())
        return ErrIOGeneral;
    int whence = SEEK_SET;
    switch (origin) {
    case FromStart: whence = SEEK_SET; break;
    case FromCurrent: whence = SEEK_CUR; break;
    case FromEnd: whence = SEEK_END; break;
    default: return ErrParam;
    }
    errno = 0;
    // EINVAL covers a target before the start of the file, such as FromCurrent with -5 at offset
    // 3, and is reported as a bad parameter.
    if (fseeko(fp_, off_t(offset), whence) != 0)
        return errno == EINVAL ? ErrParam : ErrIOGeneral;
    // The seek itself permits a change of direction, so PrepareFor need not add another.
    lastOp_ = 0;
    return NoError;
}

GSErrCode File::GetDataLength(UInt64* length) const
{
    if (auto f = InjectedFailure("IO::File::GetDataLength"))
        return *f;
    if (!length)
        return ErrParam;
    // The size is read from disk by path, so bytes still in the stream buffer would be missed
    // without a flush. A closed file can be measured too.
    if (IsOpen() && std::fflush(fp_) != 0)
        return ErrIOGeneral;
    std::filesystem::path p;
    if (GSErrCode e = ExistingFile(location_, &p))
        return e;
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    if (ec)
        return io::MapError(ec);
    *length = UInt64(size);
    return NoError;
}

GSErrCode File::SetDataLength(UInt64 length)
{
    if (auto f = InjectedFailure("IO::File::SetDataLength"))
        return *f;
    if (!IsOpen())
        return ErrIOGeneral;
    if (!Writable())
        return ErrIOAccessDenied;
    if (length > UInt64(INT64_MAX))
        return ErrParam;
    // Pending bytes must reach the file first; flushed after the cut, they could lengthen it
    // again.
    if (std::fflush(fp_) != 0)
        return ErrIOGeneral;
    // Works on the descriptor and leaves the position where it was. Growing the file fills the gap
    // with zero bytes.
    if (ftruncate(fileno(fp_), off_t(length)) != 0)
        return io::MapErrno(errno);
    return NoError;
}

GSErrCode File::GetTypeInfo(GSType* type) const
{
    if (auto f = InjectedFailure("IO::File::GetTypeInfo"))
        return *f;
    if (!type)
        return ErrParam;
    std::filesystem::path p;
    io::IOState* st = io::State();
    if (!st)
        return ErrIOBadLocation;
    if (GSErrCode e = ExistingFile(location_, &p))
        return e;
    auto it = st->types.find(io::Key(location_));
    *type = it == st->types.end() ? kNoFileType : it->second;
    return NoError;
}

GSErrCode File::SetTypeInfo(GSType type)
{
    if (auto f = InjectedFailure("IO::File::SetTypeInfo"))
        return *f;
    std::filesystem::path p;
    io::IOState* st = io::State();
    if (!st)
        return ErrIOBadLocation;
    if (GSErrCode e = ExistingFile(location_, &p))
        return e;
    const std::string key = io::Key(location_);
    if (io::IsReadOnly(key))
        return ErrIOAccessDenied;
    // The type lives in the session's table under the location's key; the file's contents are
    // untouched, and it need not be open.
    st->types[key] = type;
    return NoError;
}

}  // namespace IO
