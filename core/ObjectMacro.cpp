// The terrain macro: the terrain's 3D model saved as a library part in the embedded library,
// its scripts rewritten to scale and place it, stored under a name made from the terrain's
// identifier, and the feature's objects built on it in one undo step.
#include "Object.h"

#include "Main.h"

#include "QM_BuildVariant.h"
#include "QM_Dialogs.h"
#include "QM_DoSaveAC.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_LibPartSection.h"
#include "QM_Library.h"
#include "QM_Selection.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Selection.h"
#include "API/View3D.h"
#include "DG/DG.h"

#include <cmath>

namespace {

constexpr char const* kTemplateName = "tmpCL.gsm";
constexpr char const* kNameTemplate = "CL0000000000000000000000000000000000000000000";
constexpr short kUndoStrings = 32560;
constexpr QM_Long kExternalCommand = 2;
constexpr short kNumberFormat = 3;
// An ADDY number of this many characters or more is cut to one fewer.
constexpr unsigned kAddYLimit = 15;
constexpr GSErrCode kMacroFailed = -7003;
// The top view the terrain is saved in: parallel, angles in degrees.
constexpr double kDegree = 0.017453292519943295;
constexpr double kTopAzimuth = 270;
constexpr double kTopViewAngle = 35;
// The object-saving options of the save command.
constexpr Int32 kSaveObjectMode = 3;

void DeselectAll() { (void)ACAPI_Element_Select(nullptr, 0, false); }  // a selection left does no harm

QM_String NumberText(double value)
{
    return QM_Dialog::DoubleToStringUnit(DGGetUnit(), value, kNumberFormat).Replace(',', '.');
}

// The first line holding `pattern`, in any case, replaced by `line`; none: nothing changes.
void ReplaceFirst(QM_List<QM_String>& lines, char const* pattern, QM_String const& line)
{
    const QM_String p(pattern);
    for (QM_Long i = 0; i < lines.count; ++i)
        if ((*lines.handle)[i].IndexOfIgnoreCase(p) >= 0) {
            (*lines.handle)[i] = line;
            return;
        }
}

}  // namespace

void BaseCls::CreateLPName(QM_String& name)
{
    const QM_String id = userData.GetTerrainIDNoSep();
    const QM_String base(kNameTemplate);
    const unsigned keep = id.length >= base.length ? 0 : base.length - id.length;
    name = base.Substring(0, keep) + id;
}

bool BaseCls::CreateLPTmp2DSect()
{
    const QM_Long index = QM_LibPart::Index(kTemplateName, APILib_ObjectID);
    if (index < 0)
        return false;
    QM_List<QM_String> lines;
    lines.AddData(QM_String("PROJECT2 3, 270, 2\n"), -1);
    return QM_LibPart::SectionUpd_Text(index, kQM_Sect2DScript, lines, nullptr, 0, nullptr);
}

bool BaseCls::CreateLPTmp3DSect(QM_String& name)
{
    const QM_Long index = QM_LibPart::Index(kTemplateName, APILib_ObjectID);
    if (index < 0)
        return false;
    QM_LibPartSection section;
    if (!QM_LibPart::Section(index, kQM_Sect3DScript, section, nullptr, nullptr))
        return false;
    QM_List<QM_String> read;
    QM_LibPart::SectionData(section, read, false);

    const QM_String tmpl(kTemplateName);
    for (QM_Long i = 0; i < read.count; ++i) {
        QM_String& line = (*read.handle)[i];
        const Int32 at = line.IndexOf(tmpl);
        if (at >= 0) {
            line = line.Substring(0, unsigned(at)) + name + ".gsm" + line.Substring(unsigned(at) + tmpl.length);
            break;
        }
    }
    QM_List<QM_String> lines;
    const QM_String addz("ADDZ");
    for (QM_Long i = 0; i < read.count; ++i)
        if ((*read.handle)[i].IndexOfIgnoreCase(addz) < 0)
            lines.AddData((*read.handle)[i], -1);

    const QM_Box3D& box = terrainBox;
    ReplaceFirst(lines, "MULX", QM_String("MULX A/") + NumberText(std::fabs(box.xMax - box.xMin)));
    ReplaceFirst(lines, "MULY", QM_String("MULY B/") + NumberText(std::fabs(box.yMax - box.yMin)));
    ReplaceFirst(lines, "ADDX", QM_String("ADDX ") + NumberText(-box.xMin));
    QM_String addy = NumberText(-box.yMin);
    if (addy.length >= kAddYLimit)
        addy = addy.Substring(0, kAddYLimit - 1);
    ReplaceFirst(lines, "ADDY", QM_String("ADDY ") + addy);
    ReplaceFirst(lines, "BINARY", QM_String("BINARY 0,1"));
    for (QM_Long i = 0; i < lines.count; ++i)
        (*lines.handle)[i] += "\n";
    return QM_LibPart::SectionUpd_Text(index, kQM_Sect3DScript, lines, nullptr, 0, nullptr);
}

bool BaseCls::CreateLPTmp(QM_String& name, QM_Location& location)
{
    (void)QM_Selection::SelectPriv(terrain.header, true);  // an unselected terrain shows nothing and fails the save
    QM_Location folder;
    if (QM_Library::GetEmbeddedLibraryLocation(folder) != NoError) {
        DeselectAll();
        return false;
    }
    const char separator[2] = {kv::kPathSeparator, 0};
    location.Set(folder.path + separator + kTemplateName);
    if (ACAPI_Automate_ShowSelectionIn3D() != NoError) {
        DeselectAll();
        return false;
    }
    bool projected = false;
    API_3DProjectionInfo before{};
    if (ACAPI_Environment_Get3DProjectionSets(&before) == NoError) {
        API_3DProjectionInfo top = before;
        top.isPersp = false;
        top.azimuth = kTopAzimuth * kDegree;
        top.viewAngle = kTopViewAngle * kDegree;
        if (ACAPI_Environment_Change3DProjectionSets(&top) == NoError) {
            projected = true;
            (void)ACAPI_Automate_Rebuild(true);
            QM_DoSaveAC save;
            save.kind = 3;
            save.object.mode = kSaveObjectMode;
            save.object.flag1 = false;
            save.object.flag2 = true;
            save.object.flag3 = true;
            (void)save.Save(APIFType_GDLObject, location);  // a missing part fails the script steps below
            (void)ACAPI_Environment_Change3DProjectionSets(&before);
        }
    }
    (void)ACAPI_Automate_ShowAllIn3D();
    API_WindowInfo plan{};
    plan.typeID = APIWind_FloorPlanID;
    (void)ACAPI_Automate_ChangeWindow(&plan);  // the scripts below do not depend on the window
    DeselectAll();
    const bool twoD = CreateLPTmp2DSect();
    const bool threeD = CreateLPTmp3DSect(name);
    const bool placeable = QM_LibPart::SetPlaceable(QM_String(kTemplateName), false, nullptr);
    return projected && twoD && threeD && placeable;
}

bool BaseCls::CreateLPFinal(QM_String const& name)
{
    const QM_Long index = QM_LibPart::Index(kTemplateName, APILib_ObjectID);
    if (index < 0)
        return false;
    QM_Location file;
    if (!QM_LibPart::Location(index, file))
        return false;
    QM_Location folder;
    const Int32 at = file.path.LastIndexOf(kv::kPathSeparator);
    folder.Set(at < 0 ? QM_String("") : file.path.Substring(0, unsigned(at)));
    QM_List<QM_LibPartSection> sections;
    if (!QM_LibPart::Sections(index, sections, nullptr))
        return false;
    double a = std::fabs(terrainBox.xMax - terrainBox.xMin);
    double b = std::fabs(terrainBox.yMax - terrainBox.yMin);
    return QM_LibPart::Create(index, folder, sections, true, false, name, QM_String(""), false, nullptr, &a, &b, true,
                              nullptr, nullptr, nullptr);
}

bool BaseCls::CreateLP(short, bool replaceOld, short first, short second, QM_List<CalculationVolume>* volumes,
                       API_Element* element)
{
    DeselectAll();
    API_Element active{};
    API_ElementMemo activeMemo{};
    bool result = false;
    if (gMain.GetActiveObject(active, activeMemo)) {
        QM_String name;
        QM_Location location;
        CreateLPName(name);
        if (CreateLPTmp(name, location) && CreateLPFinal(name)) {
            const GS::UniString undo = QM_ToUniString(QM_Resource_GetString(short(kUndoStrings + gQM_Language),
                                                                            kExternalCommand, true));
            GSErrCode recorded = NoError;
            (void)QM_UndoableCommand(undo, [&] {
                if (!CreateWithMacro(name, first, second, volumes, element))
                    recorded = kMacroFailed;
                if (recorded == NoError)
                    DeleteOld(replaceOld, volumes != nullptr);
                return NoError;
            });
            result = recorded == NoError;
        }
        (void)gMain.RestoreActiveObject(active, activeMemo);
    }
    (void)ACAPI_Automate_Rebuild(true);
    return result;
}
