// The export of terrain points.
#include "ExportPoints.h"

#include "BaseFile.h"
#include "DialogsExport.h"
#include "Mesh.h"
#include "Object.h"

#include "QM_BuildVariant.h"
#include "QM_Dialogs.h"
#include "QM_File.h"
#include "QM_Language.h"
#include "QM_StringUnits.h"

#include "API/Preferences.h"

#include <string>

namespace {

// Base of the text list: the language index is added to it, so with gQM_Language at 2 the texts
// come from list 32542.
constexpr short kTextStrings = 32540;
constexpr QM_Long kSaveTitle = 3;   // "Save as..."
constexpr QM_Long kNoTitle = 4;     // "No Title"
constexpr char const* kLineEnd = kv::kWindowsVariant ? "\r\n" : "\n";

// Gives UTF-8 bytes; for the digits, signs and points of formatted numbers these are the same as
// ASCII.
std::string Ascii(QM_String const& s) { return QM_ToUniString(s).ToUTF8(); }

QM_String Text(QM_Long index) { return QM_Resource_GetString(short(kTextStrings + gQM_Language), index, true); }

}  // namespace

ExportCls::ExportCls() = default;

bool ExportCls::AskForFile(bool& cancelled)
{
    cancelled = false;
    const char* description = kv::kWindowsVariant ? "Text Files" : "Text Files (*.txt)";
    const QM_Long textType = ('T' << 24) | ('E' << 16) | ('X' << 8) | 'T';
    if (!QM_Dialog::SaveFile(file, QM_String(description), QM_String("TXT"), textType, Text(kSaveTitle),
                             Text(kNoTitle))) {
        // A cancel also returns true, so the caller has to test `cancelled` before it uses `file`.
        cancelled = true;
        return true;
    }
    return BaseFileCls::HasExtension(file.path, "TXT");
}

// Both layouts work on this same object, so values entered in one are there after a switch to the
// other. The loop's result is negated: a confirmed dialog comes back as false.
bool ExportCls::DlgHandleExit()
{
    CExpDlg compact;
    ExportDlg extended;
    return !DlgSwitchLoop(
        compact, extended, [&](bool onCompact) { return onCompact ? compact.ShowDialog(this) : extended.ShowDialog(this); },
        [](bool) {});
}

bool ExportCls::WriteFile(API_Element& terrainMesh, bool& cancelled)
{
    cancelled = false;
    // FillData reads the terrain from this member, so it has to be set before that call.
    terrain = terrainMesh;
    if (DlgHandleExit()) {
        cancelled = true;
        return true;
    }
    API_WorkingUnitPrefs units{};
    if (ACAPI_Environment_GetPreferences(&units, APIPrefs_WorkingUnitsID) != NoError)
        return false;
    decimals = units.lengthDecimals;
    QM_List<QM_String> lines;
    // The lines are complete in memory before the file is touched; when FillData fails, nothing is
    // written.
    return FillData(lines) && WriteData(lines);
}

// Both sources leave z relative to the mesh's reference plane, so the closing loop can add the
// mesh level the same way for either. A modelled vertex at 105.5 on a story at 100 with mesh level
// 2 becomes 3.5 and is written as 5.5.
bool ExportCls::FillData(QM_List<QM_String>& lines)
{
    lines.Reset();
    QM_List<API_Coord3D> points;
    const double meshLevel = terrain.mesh().level;
    if (withModifications) {
        Mesh mesh;
        double storyLevel = 0;
        if (!mesh.GetVertexes(terrain, points) || !Mesh::StoryLevel(terrain.header.floorInd, storyLevel))
            return false;
        // The model stands at the story's level and the mesh's: each vertex is taken back to the
        // mesh's reference plane, as the definition points are given.
        for (QM_Long i = 0; i < points.count; ++i)
            (*points.handle)[i].z -= storyLevel + meshLevel;
    } else {
        MemoGuard memo;
        if (ACAPI_Element_GetMemo(terrain.header.guid, &memo.memo,
                                  APIMemoMask_Polygon | APIMemoMask_MeshPolyZ | APIMemoMask_MeshLevel) != NoError)
            return false;
        const Int32 n = terrain.mesh().poly.nCoords;
        // Checked before the loop because it dereferences both handles; with fewer than two
        // coordinates the loop does not run and they may be null.
        if (n >= 2 && (!memo.memo.coords || !memo.memo.meshPolyZ))
            return false;
        // Polygon coordinates count from 1 and the last one repeats the start of its contour. A
        // square with nCoords 5 gives points 1 to 4.
        for (Int32 i = 1; i < n; ++i)
            if (!points.Append({(*memo.memo.coords)[i].x, (*memo.memo.coords)[i].y, (*memo.memo.meshPolyZ)[i]}))
                return false;
        const Int32 levels = terrain.mesh().levelLines.nCoords;
        if (levels > 0 && !memo.memo.meshLevelCoords)
            return false;
        // Unlike the polygon's coordinates, the level points are read from index 0.
        for (Int32 i = 0; i < levels; ++i)
            if (!points.Append((*memo.memo.meshLevelCoords)[i].c))
                return false;
    }
    for (QM_Long i = 0; i < points.count; ++i) {
        const API_Coord3D& p = (*points.handle)[i];
        const double first = xFirst ? p.x : p.y, second = xFirst ? p.y : p.x;
        const std::string line = Ascii(QM_String::DoubleToString(first, int(decimals))) + "\t" +
                                 Ascii(QM_String::DoubleToString(second, int(decimals))) + "\t" +
                                 Ascii(QM_String::DoubleToString(p.z + meshLevel, int(decimals))) + kLineEnd;
        // The line already carries its line end, so WriteData joins the lines without adding a
        // separator.
        if (!lines.Append(QM_String(line.c_str())))
            return false;
    }
    return true;
}

bool ExportCls::WriteData(QM_List<QM_String>& lines)
{
    std::string buffer;
    for (QM_Long i = 0; i < lines.count; ++i)
        buffer += Ascii((*lines.handle)[i]);
    return QM_File::WriteBin(file, buffer.data(), QM_Long(buffer.size()), false, true) == 0;
}

void ExportCls::GetFileName(QM_String& name) const
{
    name = QM_String();
    const QM_String& path = file.path;
    if (path.length == 0)
        return;
    // For C:\out\pts.txt the last separator is at 6, so the name starts at 7. Without a separator
    // the whole path is the name.
    const Int32 slash = path.LastIndexOf(QM_String(kv::kPathSeparator == '\\' ? "\\" : "/"));
    const UInt32 start = slash < 0 ? 0 : UInt32(slash) + 1;
    if (start < path.length)
        name = path.Substring(start);
}
