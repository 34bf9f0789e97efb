// What the readers ask of the host: the chosen file's bytes, the process window,
// and the survey points made from what was read, in one undo step.
#pragma once
#include "BaseFile.h"
#include "ImportLines.h"

#include "IO/File.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Opens and closes the host's process window around a reading.
void InitPrgForImport(short& phases);
void CloseImportProgress();

// Whether a reading failed on its header, not on its bytes: only a grid has one
// (its own overload, found beside its reader).
inline bool ImportFailedHeader(BaseFileCls const&) { return false; }

// The host's process window as a reader's progress; each phase counts from 0. The bar
// moves in visible steps: the host is given the value when it reaches the next of
// kBarMarks marks of the phase, and at its end (every value of a phase of up to kBarMarks
// steps), and asked for a cancel once after each move; a step costs no host call.
class HostImportProgress : public ImportProgress {
public:
    void Phase(QM_String const& title, int maximum) override;
    void Step() override;
    bool Cancelled() override;

    static constexpr Int32 kBarMarks = 1000;

private:
    Int32 value_ = 0;
    Int32 maximum_ = 0;
    Int32 stride_ = 1;
    Int32 nextShown_ = 1;
    bool askCancel_ = true;
    bool cancelled_ = false;
};

// The rows the settings dialogs look at come from the file's first bytes.
constexpr std::uint64_t kImportHeadBytes = std::uint64_t(1) << 20;

// The chosen file while a reading runs.
class ImportFile {
public:
    // Opens the file for reading and takes its length; false on any refusal or
    // a file larger than an import can hold.
    [[nodiscard]] bool Open(QM_Location const& location);
    // The first bytes, for the dialogs' detection and preview.
    [[nodiscard]] bool ReadHead(std::string& head);
    // The whole file in kImportChunks reads, one progress step each. A short
    // last read (end of file) is a good read; any other status fails.
    [[nodiscard]] bool ReadAll(std::string& bytes, ImportProgress* progress);
    void Close();
    std::uint64_t Length() const { return length_; }
    IO::File* Get() const { return file_.get(); }

private:
    std::unique_ptr<IO::File> file_;
    std::uint64_t length_ = 0;
};

// Why a reading made nothing, for the message the user sees.
enum class ImportFailure { None, File, Header };

// The reading of a point file with the user's settings step in it: the file is
// opened and measured, `settings(head)` runs on its first bytes (true: the user
// cancelled, then `cancelled` is set), then the whole file is read in the process
// window and handed to the reader's `ReadBytes`. A refusal of the host or bytes
// the reader cannot take leave nothing read and show message 8 (34 for a
// malformed grid header); the result says which.
template <class Reader, class Settings>
ImportFailure ImportReadFile(Reader& reader, Settings&& settings, bool& cancelled);

// Message 8, or 34 for a malformed header.
void ImportShowFailure(ImportFailure failure);

// Creates one survey point per point (inside the limited area when that is
// set) in one undo step, moved by gOffset. A refusal of the host stops the
// creation and rolls the whole step back; the result is then false.
[[nodiscard]] bool ImportCreatePoints(BaseFileCls& reader, SurveyFilePoints const& points,
                                      bool overwriteCode);

template <class Reader, class Settings>
ImportFailure ImportReadFile(Reader& reader, Settings&& settings, bool& cancelled)
{
    cancelled = false;
    reader.read = 0;
    reader.imported = 0;
    reader.extent.Empty();
    ImportFile file;
    std::string bytes;
    if (!file.Open(reader.file) || !file.ReadHead(bytes)) {
        file.Close();
        ImportShowFailure(ImportFailure::File);
        return ImportFailure::File;
    }
    reader.length = file.Length();
    reader.position = 0;
    if (settings(const_cast<std::string const&>(bytes))) {
        cancelled = true;
        file.Close();
        return ImportFailure::None;
    }
    short phases = 5;
    InitPrgForImport(phases);
    HostImportProgress progress;
    const bool got = file.ReadAll(bytes, &progress);
    file.Close();
    ImportFailure failure = ImportFailure::None;
    if (got) {
        reader.progress = &progress;
        kvinput::Failure why;
        if (!reader.ReadBytes(bytes, why))
            failure = ImportFailedHeader(reader) ? ImportFailure::Header : ImportFailure::File;
        reader.progress = nullptr;
    } else {
        failure = ImportFailure::File;
    }
    CloseImportProgress();
    if (failure != ImportFailure::None) {
        reader.Reset();
        reader.read = 0;
        reader.imported = 0;
        reader.extent.Empty();
        ImportShowFailure(failure);
    }
    return failure;
}
