// The closing report: element counts by type and library part, and mesh volumes
// with and without the solid operators.
#include "ModelReport.h"

#include "Session.h"
#include "db/Store.h"
#include "lib/LibraryManager.h"
#include "model3d/ElementModels.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace kvhost {

// Counts the project's elements and measures its floor-plan meshes, then turns both into plain
// text. ModelReport() drives the rest: it calls ElementTallies() and MeshVolumes(), each of which
// walks the stored elements afresh and returns rows by value. A mesh whose model fails carries its
// error code in its own row, so one failure does not stop the report.
std::vector<ElementTally> ElementTallies()
{
    std::map<std::string, int> byType;
    std::map<std::pair<std::string, std::string>, int> byPart;
    db::GetProject().elements.ForEach([&](const db::ElemPtr& e) {
        const API_ElemTypeID type = e->elem.header.typeID;
        const db::TypeInfo* info = db::FindType(type);
        const std::string name = info ? info->name : "type " + std::to_string(Int32(type));
        ++byType[name];
        if (type == API_ObjectID || type == API_LampID) {
            const lib::LibItem* item = lib::Item(e->elem.object().libInd);
            ++byPart[{name, item ? item->name : "(no library part)"}];
        }
    });
    std::vector<ElementTally> out;
    for (const auto& [type, count] : byType) {
        // The empty part marks the type's total row, which ModelReport() indents less than the
        // part rows that follow it.
        out.push_back({type, "", count});
        // Pairs sort by type first and the empty string sorts before other names, so this lands on
        // the type's first part and stops at the next type.
        for (auto it = byPart.lower_bound({type, ""}); it != byPart.end() && it->first.first == type; ++it)
            out.push_back({type, it->first.second, it->second});
    }
    return out;
}

void FailOperationsOn(const API_Guid& guid) { model3d::FailOperationsOn(guid); }

std::vector<MeshVolume> MeshVolumes()
{
    std::vector<MeshVolume> out;
    db::GetProject().elements.ForEach([&](const db::ElemPtr& e) {
        if (e->elem.header.typeID != API_MeshID || e->db.type != APIWind_FloorPlanID)
            return;
        MeshVolume v;
        v.guid = e->elem.header.guid;
        v.idText = e->infoString.ToUTF8();
        model3d::ModelPtr with, without;
        v.error = model3d::ModelOf(v.guid, with);
        // The second model is built only after the first succeeds, so the error kept is the first
        // one met.
        if (v.error == NoError)
            v.error = model3d::TerrainModelOf(v.guid, without);
        if (v.error == NoError) {
            v.withOperators = with->Volume();
            v.withoutOperators = without->Volume();
        }
        out.push_back(std::move(v));
    });
    return out;
}

namespace {

std::string Cubic(double v)
{
    char buf[48];
    // Adding 0.0 turns a negative zero into plain zero, which would otherwise print as -0.000000.
    std::snprintf(buf, sizeof buf, "%.6f m3", v + 0.0);
    return buf;
}

std::string HexCode(GSErrCode code)
{
    char buf[16];
    // The cast makes a negative code print as its bit pattern: -1 gives 0xFFFFFFFF.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(code));
    return buf;
}

}  // namespace

std::string ModelReport()
{
    std::string out = "elements:\n";
    for (const ElementTally& t : ElementTallies())
        out += (t.part.empty() ? "  " + t.type : "    " + t.part) + ": " + std::to_string(t.count) + "\n";
    out += "mesh volumes (with the solid operators, without them):\n";
    int n = 0;
    for (const MeshVolume& v : MeshVolumes()) {
        out += "  mesh " + std::to_string(++n) + (v.idText.empty() ? "" : " \"" + v.idText + "\"") + ": ";
        out += v.error != NoError ? "cannot be computed (" + HexCode(v.error) + ")\n"
                                  : Cubic(v.withOperators) + ", " + Cubic(v.withoutOperators) + "\n";
    }
    return out;
}

}  // namespace kvhost
