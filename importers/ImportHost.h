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

// The host's process window as a reader's progress; each phase counts from 0.
class HostImportProgress : public ImportProgress {
public:
    void Phase(QM_String const& title, int maximum) override;
    void Step() override;
    bool Cancelled() override;

private:
    Int32 value_ = 0;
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

// Creates one survey point per point (inside the limited area when that is
// set) in one undo step, moved by gOffset. A refusal of the host stops the
// creation and rolls the whole step back; the result is then false.
[[nodiscard]] bool ImportCreatePoints(BaseFileCls& reader, std::vector<SurveyFilePoint> const& points,
                                      bool overwriteCode);
