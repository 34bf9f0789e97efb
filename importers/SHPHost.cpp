// The shapefile import's host side: the file choice, the .shp and .dbf bytes read through the
// host's file object, and the terrain import's survey points and constraints in one undo step.
#include "ProjectData.h"
#include "SHPFile.h"

#include "Errors.h"
#include "FeatureFlows.h"
#include "ImportHost.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Point.h"
#include "Utils.h"
#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_Language.h"
#include "QM_Selection.h"

#include "API/ElementEdit.h"
#include "API/HostErrors.h"
#include "API/UserInterface.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Brings file bytes from the host to the host-free parsers, then turns the parsed shapes into
// hotspots and lines. The terrain import runs in two calls: SHAPEMeshRead fills `geometry`, the
// table, `entities` and `loadData`, and SHAPEMeshCreate uses them once the settings in `loadData`
// are final. The inner readers return a code or false without a message, and their callers report
// it. Results also pass through the globals gOffset, gShapeH and gIsCreating, which the undo step
// does not restore, so the code resets the last two by hand.
constexpr short kErrorStrings = 32520;  // + language
constexpr QM_Long kErrorTitle = 54;
constexpr QM_Long kMustEndShp = 69;
constexpr short kTitleStrings = 32550;  // + language
constexpr QM_Long kPleaseWait = 4;

QM_String WaitTitle() { return QM_Resource_GetString(short(kTitleStrings + gQM_Language), kPleaseWait); }

// The whole of a chosen file, read in the process window; false when the host refuses it.
bool ReadWholeFile(QM_Location const& location, std::string& bytes, std::uint64_t& length)
{
    // Sets `length` before the bytes are read and closes the file whether or not the read
    // succeeds.
    ImportFile input;
    if (!input.Open(location))
        return false;
    length = input.Length();
    const bool got = input.ReadAll(bytes, nullptr);
    input.Close();
    return got;
}

}  // namespace

bool GISCls::AskForSHPFile()
{
    // Four characters packed into one integer, the first in the highest byte: 'TEXT' becomes
    // 0x54455854.
    const QM_Long textType = ('T' << 24) | ('E' << 16) | ('X' << 8) | 'T';
    // The loop ends on a cancelled dialog or a name with the right extension; any other choice
    // shows the alert and asks again.
    for (;;) {
        if (!QM_Dialog::OpenFile(file, "SHAPE Files", "shp", textType, ImportText(2), nullptr))
            return false;
        if (BaseFileCls::HasExtension(file.path, "shp"))
            return true;
        const short errors = short(kErrorStrings + gQM_Language);
        QM_Dialog::ShowAlert(-1, QM_Resource_GetString(errors, kErrorTitle), QM_Resource_GetString(errors, kMustEndShp),
                             QM_String(""));
    }
}

short GISCls::ReadFileCode()
{
    std::string bytes;
    std::uint64_t n = 0;
    // The file is read before the progress window opens, so this early return has no window to
    // close.
    if (!ReadWholeFile(file, bytes, n))
        return Err_FileRead;
    short phases = 1;
    InitPrgForImport(phases);
    HostImportProgress host;
    // `progress` points at a local object, so it must be null again before the function returns.
    progress = &host;
    kvinput::Failure why;
    const short code = ReadBytes(bytes, why);
    progress = nullptr;
    CloseImportProgress();
    return code;
}

bool GISCls::ReadSHPFile()
{
    const short code = ReadFileCode();
    if (code != Err_None)
        Errors(CodeErrs(code), -1);
    return code == Err_None;
}

bool ShapeCls::ReadTable()
{
    // Works on a copy of the location, so geometry.file still names the .shp file that is read
    // afterwards: roads.shp gives roads.dbf.
    QM_Location table = geometry.file;
    table.SetLastNameExtension(QM_String("dbf"));
    std::string bytes;
    std::uint64_t n = 0;
    kvinput::Failure why;
    return ReadWholeFile(table, bytes, n) && ReadDBFBytes(bytes, why);
}

bool ShapeCls::LoadDBFFile()
{
    if (ReadTable())
        return true;
    Errors(Err_FileRead, -1);
    return false;
}

bool ShapeCls::SHAPEMeshRead()
{
    if (!gMain.SwitchToPlan(false))
        return false;
    // The order matters: the choice sets geometry.file, from which the table's name is derived.
    // The table comes before the geometry, so a missing .dbf ends the import before any shape is
    // read.
    if (!geometry.AskForSHPFile() || !LoadDBFFile() || !geometry.ReadSHPFile())
        return false;
    DataToGISStructure(true);
    CheckPolys();
    ComputeExtent(true);
    PrepareLoadData();
    return true;
}

bool ShapeCls::SHAPEMeshCreate()
{
    gOffset.x = loadData.offset[0];
    gOffset.y = loadData.offset[1];
    // heightField is an index from 0, with -1 for no field, so the switch alone is not enough.
    if (loadData.heightsFromDBF && loadData.heightField >= 0)
        HeightsFromDBF();
    short phases = 4;
    InitPrgForImport(phases);
    HostImportProgress host;
    progress = &host;
    FilterPolys();
    FilterPoints();
    progress = nullptr;
    CloseImportProgress();
    SetPointData(gMain.pointData);
    constraintSettings = gMain.constraintData;
    // A refusal of the host rolls the whole step back; the user is told.
    const bool made = CreatePointsConstraints();
    if (!made)
        Errors(Err_ObjectModifyCreate, -1);
    (void)ACAPI_Automate_Zoom(nullptr);
    return made;
}

bool ShapeCls::CreatePointsConstraints()
{
    // Both lists start empty so that a second run does not add to the first. Constraints hold
    // indexes into meshCoords, so they are extracted last, when filtering and cutting can no
    // longer shift a coordinate.
    meshCoords.clear();
    constraints.clear();
    ExtractPoints();
    ApplyZFilter();
    MoveCutCoords(gOffset.x, gOffset.y);
    ExtractConstraints();

    API_Element hotspot{};
    hotspot.header.typeID = API_HotspotID;
    API_Element line{};
    line.header.typeID = API_LineID;
    // The defaults fill the whole element, so they are fetched before the floor, pen and layer are
    // set; fetched later they would overwrite them.
    if (ACAPI_Element_GetDefaults(&hotspot, nullptr) != NoError || ACAPI_Element_GetDefaults(&line, nullptr) != NoError)
        return false;
    hotspot.header.floorInd = CurrentStory();
    line.header.floorInd = hotspot.header.floorInd;
    hotspot.hotspot().pen = pointDefaults.pen;
    hotspot.header.layer = pointDefaults.layer;
    hotspot.hotspot().height = 0;
    line.header.layer = constraintSettings.layer;
    line.line().linePen = constraintSettings.pen;
    line.line().ltypeInd = constraintSettings.lineType;

    // Undo does not cover this global, so its value is kept for the failure path.
    const double lowestBefore = gShapeH;
    bool made = false;
    gIsCreating = true;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&]() -> GSErrCode {
        short phases = 2;
        InitPrg(phases);
        HostImportProgress host;
        host.Phase(WaitTitle(), int(std::min<std::size_t>(meshCoords.size(), INT_MAX)));
        GSErrCode failure = NoError;
        for (SHPMeshCoord const& c : meshCoords) {
            host.Step();
            hotspot.hotspot().pos = {c.x, c.y};
            if ((failure = QM_Element::Create(hotspot, nullptr, false)) != NoError)
                break;
            made = true;
            // Keeps the running minimum: starting from 10, heights 12.5, 9 and 11 leave 9.
            if (c.z < gShapeH)
                gShapeH = c.z;
            UserData rec;
            rec.z = c.z;
            rec.withNumber = false;
            // The order is fixed by the operators: select, then attach the observer, whose result
            // is ignored, then link the record. A failed selection skips the other two.
            if (!QM_Selection::SelectPriv(hotspot.header, true) ||
                (void(ACAPI_Element_AttachObserver(hotspot.header.guid)), !rec.LinkEntity(Entity_Point, hotspot.header))) {
                failure = APIERR_GENERAL;
                break;
            }
        }
        if (failure == NoError)
            host.Phase(WaitTitle(), int(std::min<std::size_t>(constraints.size(), INT_MAX)));
        for (std::size_t k = 0; failure == NoError && k < constraints.size(); ++k) {
            host.Step();
            // The line takes x and y from the two coordinates; the heights stay with the points'
            // records.
            SHPMeshCoord const& a = meshCoords[std::size_t(constraints[k].first)];
            SHPMeshCoord const& b = meshCoords[std::size_t(constraints[k].second)];
            line.line().begC = {a.x, a.y};
            line.line().endC = {b.x, b.y};
            if ((failure = QM_Element::Create(line, nullptr, false)) != NoError)
                break;
            made = true;
            UserData rec;
            if (!QM_Selection::SelectPriv(line.header, true) ||
                (void(ACAPI_Element_AttachObserver(line.header.guid)), !rec.LinkEntity(Entity_Constraint, line.header)))
                failure = APIERR_GENERAL;
        }
        (void)ACAPI_Interface_CloseProcessWindow();
        // A refusal rolls the step back: no part of the import stays.
        return failure;
    });
    // After a successful creation the flag stays set. With no coordinates at all it is cleared,
    // yet the function still returns true because nothing was refused.
    if (err != NoError || !made)
        gIsCreating = false;
    if (err != NoError)
        gShapeH = lowestBefore;
    return err == NoError;
}
