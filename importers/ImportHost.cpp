// The host side of the survey imports: the file's bytes, the process window and the creation.
#include "ImportHost.h"

#include "Defs.h"
#include "Errors.h"
#include "FeatureFlows.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Point.h"
#include "QM_Elements.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "Utils.h"

#include "API/Database.h"
#include "API/Elements.h"
#include "API/HostErrors.h"
#include "API/UserInterface.h"

#include <algorithm>

namespace {

// Points created in one phase of the process window.
constexpr std::size_t kCreatePhasePoints = 100000;
// Point numbers run from 0 to 99999 and then start again.
constexpr QM_Long kImportNumberWrap = 100000;
// New points are selected in runs of this many: one host call per run, not per point.
constexpr Int32 kSelectRun = 1024;

// The explicit byte count means the text needs no closing NUL, so a view into the middle of a
// larger buffer converts correctly.
QM_String FromUtf8(std::string_view bytes)
{
    // A length of 0 would have the bytes read up to a NUL that a text need not hold.
    if (bytes.empty())
        return QM_String();
    return QM_String(bytes.data(), unsigned(bytes.size()), QM_String::UTF8);
}

// `text` takes the UTF-8 bytes; a short ASCII text (a point's code) reuses its buffer.
void AssignUtf8(QM_String& text, std::string_view bytes)
{
    // One unit more than kShort leaves room for the closing zero when all 64 places are filled.
    constexpr std::size_t kShort = 64;
    unsigned short units[kShort + 1];
    std::size_t n = 0;
    for (; n < bytes.size() && n < kShort; ++n) {
        const unsigned char c = static_cast<unsigned char>(bytes[n]);
        // Stopping early leaves n below the size, which is what sends the text to the full
        // conversion below. A NUL has to go that way too, since the unit buffer is read up to its
        // first zero.
        if (c == 0 || c >= 0x80)
            break;
        units[n] = c;
    }
    // Also reached by plain ASCII that is too long: 64 bytes end the loop with n equal to the size
    // and stay here, 65 bytes leave n at 64 and are converted.
    if (n < bytes.size()) {
        text = FromUtf8(bytes);
        return;
    }
    if (n == 0) {
        text.SetToNullString();
        return;
    }
    units[n] = 0;
    text = units;
}

}  // namespace

void InitPrgForImport(short& phases) { InitPrg(phases); }

void CloseImportProgress() { (void)ACAPI_Interface_CloseProcessWindow(); }

void ImportShowFailure(ImportFailure failure)
{
    switch (failure) {
    case ImportFailure::None: return;
    case ImportFailure::File: Errors(Err_FileRead, -1); return;
    case ImportFailure::Header: Errors(Err_FileNotReadable, -1); return;
    }
}

void HostImportProgress::Phase(QM_String const& title, int maximum)
{
    // The host call gets copies, so the counting below rests on the caller's own maximum.
    QM_String text = title;
    int max = maximum;
    SetPrgPhase(text, max);
    value_ = 0;
    maximum_ = maximum;
    // For 100000 steps the stride is 100, for 2500 it is 2; for 20 the division gives 0, raised to
    // 1 so that the next mark always lies ahead of the value.
    stride_ = std::max<Int32>(1, maximum / kBarMarks);
    nextShown_ = stride_;
    askCancel_ = true;
}

void HostImportProgress::Step()
{
    ++value_;
    // The second test lets the last step through when the maximum is no multiple of the stride, so
    // the bar reaches its end.
    if (value_ < nextShown_ && value_ < maximum_)
        return;
    nextShown_ = value_ + stride_;
    askCancel_ = true;
    (void)ACAPI_Interface_SetProcessValue(&value_);  // the bar only shows how far the work is
}

bool HostImportProgress::Cancelled()
{
    // Between two moves of the bar the last answer is returned, so a loop may ask at each step at
    // little cost.
    if (askCancel_) {
        askCancel_ = false;
        cancelled_ = ACAPI_Interface_IsProcessCanceled() == APIERR_CANCEL;
    }
    return cancelled_;
}

bool ImportFile::Open(QM_Location const& location)
{
    file_ = std::make_unique<IO::File>(IO::Location(location));
    if (file_->GetStatus() != NoError || file_->Open(IO::File::ReadMode) != NoError) {
        file_.reset();
        return false;
    }
    UInt64 n = 0;
    // The length is checked before any buffer is sized from it, and length_ is set only once every
    // check has passed.
    if (file_->GetDataLength(&n) != NoError || n > kImportMaxFileBytes || file_->SetPosition(0) != NoError) {
        Close();
        return false;
    }
    length_ = n;
    return true;
}

bool ImportFile::ReadHead(std::string& head)
{
    head.assign(std::size_t(std::min(length_, kImportHeadBytes)), '\0');
    UInt64 got = 0;
    if (!file_ || file_->SetPosition(0) != NoError)
        return false;
    const GSErrCode err = head.empty() ? NoError : file_->ReadBin(head.data(), head.size(), &got);
    if (err != NoError && err != ErrIOEndOfFile)
        return false;
    // Cut to what was really read, so the dialogs see no zero bytes from the filling above.
    head.resize(std::size_t(got));
    return file_->SetPosition(0) == NoError;
}

bool ImportFile::ReadAll(std::string& bytes, ImportProgress* progress)
{
    bytes.clear();
    if (!file_ || file_->SetPosition(0) != NoError)
        return false;
    // Rounded up, so that the reads cover the whole length: with 20 chunks, 1001 bytes give 51 a
    // read, 19 full ones and a last of 32. With 5 bytes the first five reads take one each and the
    // rest want 0, yet still make their progress step.
    const std::uint64_t chunk = (length_ + kImportChunks - 1) / kImportChunks;
    bytes.resize(std::size_t(length_));
    if (progress)
        progress->Phase(ImportText(166), kImportChunks);
    std::uint64_t at = 0;
    for (int i = 0; i < kImportChunks; ++i) {
        const std::uint64_t want = std::min(chunk, length_ - at);
        UInt64 got = 0;
        const GSErrCode err = want == 0 ? NoError : file_->ReadBin(bytes.data() + at, want, &got);
        if (err != NoError && err != ErrIOEndOfFile) {
            bytes.clear();
            return false;
        }
        at += got;
        if (progress)
            progress->Step();
    }
    bytes.resize(std::size_t(at));
    return true;
}

// May be called with no file open, as after a refused Open. The length stays as it was.
void ImportFile::Close()
{
    if (file_)
        (void)file_->Close();  // read only: nothing is lost when the close fails
    file_.reset();
}

bool ImportCreatePoints(BaseFileCls& reader, SurveyFilePoints const& points, bool overwriteCode)
{
    API_Element hotspot{};
    hotspot.header.typeID = API_HotspotID;
    if (ACAPI_Element_GetDefaults(&hotspot, nullptr) != NoError)
        return false;
    PointData const& defaults = reader.pointDefaults;
    hotspot.header.floorInd = CurrentStory();
    hotspot.hotspot().pen = defaults.pen;
    hotspot.header.layer = defaults.layer;
    hotspot.hotspot().height = 0;
    // Set before the first point is made; it stays set only when the command succeeds and made at
    // least one point.
    gIsCreating = true;

    const std::size_t n = points.size();
    // Rounded up: 250000 points take three phases, the last of 50000.
    short phases = short((n + kCreatePhasePoints - 1) / kCreatePhasePoints);
    // Counted in a local copy, so a creation that is rolled back uses up no numbers in the user's
    // settings.
    QM_Long number = defaults.number;
    std::size_t made = 0;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&]() -> GSErrCode {
        InitPrg(phases);
        HostImportProgress progress;
        GSErrCode failure = NoError;
        // One neig block serves every run of selections.
        HandleGuard neigBlock(BMAllocateHandle(GSSize(kSelectRun * sizeof(API_Neig)), ALLOCATE_CLEAR, 0));
        if (!neigBlock.h)
            failure = APIERR_MEMFULL;
        auto** neig = reinterpret_cast<API_Neig**>(neigBlock.h);
        Int32 pending = 0;  // points made and not yet selected
        // The count is reset before the call, so the block can be filled again from its start. An
        // empty run counts as success.
        auto selectPending = [&] {
            const Int32 count = pending;
            pending = 0;
            return count == 0 || ACAPI_Element_Select(neig, count, true) == NoError;
        };
        UserData rec;
        UserDataWriter writer;
        if (failure == NoError && !writer.Open())
            failure = APIERR_GENERAL;
        for (std::size_t first = 0; first < n && failure == NoError; first += kCreatePhasePoints) {
            const std::size_t size = std::min(kCreatePhasePoints, n - first);
            progress.Phase(ImportPhaseTitle(168, size), int(size));
            for (std::size_t k = first; k < first + size; ++k) {
                // Stepped before the area test, so points left out still move the bar and the
                // phase ends full.
                progress.Step();
                SurveyFilePoint const& p = points[k];
                // Compared in the file's own coordinates, before the offset is taken off; a point
                // on the border is inside.
                if (reader.limited && (p.x < reader.area.xmin || p.x > reader.area.xmax || p.y < reader.area.ymin ||
                                       p.y > reader.area.ymax))
                    continue;
                hotspot.hotspot().pos = {p.x - gOffset.x, p.y - gOffset.y};
                failure = QM_Element::Create(hotspot, nullptr, false);
                if (failure != NoError)
                    break;
                ++made;
                // A point that yields no neig does not advance the count: its slot is used again
                // and the point stays unselected. The full run is flushed at once, which keeps the
                // index below kSelectRun.
                if (QM_Element::HeaderToNeig((*neig)[pending], hotspot.header) && ++pending == kSelectRun &&
                    !selectPending()) {
                    failure = APIERR_GENERAL;
                    break;
                }
                (void)ACAPI_Element_AttachObserver(hotspot.header.guid);
                bool linked = false;
                // With overwriting, each point gets the default code and a running number, and its
                // own code is not used; only height and comment come from the file. Otherwise its
                // own code is kept and no number is given.
                if (overwriteCode) {
                    // The record's other fields stay empty from its construction.
                    rec.name = defaults.code;
                    rec.z = p.z;
                    rec.withNumber = true;
                    rec.number = number;
                    AssignUtf8(rec.comment, p.comment);
                    linked = rec.LinkEntity(Entity_Point, hotspot.header, writer);
                } else {
                    linked = UserData::LinkPoint(hotspot.header, writer, p.z, p.code, p.comment);
                }
                if (!linked) {
                    failure = APIERR_GENERAL;
                    break;
                }
                // After 99999 comes 0. Points outside the area never get here, so they leave no
                // gaps.
                if (overwriteCode)
                    number = (number + 1) % kImportNumberWrap;
            }
            // Selects the rest of the phase: 100000 points make 97 full runs and leave 672.
            if (failure == NoError && !selectPending())
                failure = APIERR_GENERAL;
        }
        (void)ACAPI_Interface_CloseProcessWindow();
        // A refusal rolls the step back: no part of an import stays.
        return failure;
    });
    if (err != NoError || made == 0)
        gIsCreating = false;
    // The settings follow only a creation that held; the number kept is the one after the last
    // used, where the next import goes on.
    if (err == NoError) {
        if (gMain.pointData.pen != defaults.pen)
            gMain.pointData.pen = defaults.pen;
        if (gMain.pointData.layer != defaults.layer)
            gMain.pointData.layer = defaults.layer;
        if (overwriteCode) {
            gMain.pointData.code = defaults.code;
            gMain.pointData.number = number;
        }
    }
    (void)ACAPI_Automate_Rebuild(true);
    (void)ACAPI_Automate_Zoom(nullptr);
    // True also when every point lay outside the area and none was made.
    return err == NoError;
}
