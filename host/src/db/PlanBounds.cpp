// The extent of elements in plan and the zoom that fits a window to them.
#include "db/PlanBounds.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "Project.h"
#include "Session.h"

namespace kvhost::db {

std::size_t LevelPointCount(const API_MeshType& mesh, const StoredMemo& m)
{
    const std::size_t counted = std::size_t(std::max(mesh.levelLines.nCoords, Int32(0)));
    return std::min(counted, m.meshLevelCoords ? m.meshLevelCoords->size() : 0);
}

void AddPlanBounds(const ElemData& e, Bounds& b)
{
    const API_Element& el = e.elem;
    switch (el.header.typeID) {
    case API_HotspotID: b.Add(el.hotspot().pos.x, el.hotspot().pos.y); break;
    case API_LineID: b.Add(el.line().begC.x, el.line().begC.y); b.Add(el.line().endC.x, el.line().endC.y); break;
    case API_ArcID:
    case API_CircleID: {
        const double r = el.arc().r;
        b.Add(el.arc().origC.x - r, el.arc().origC.y - r);
        b.Add(el.arc().origC.x + r, el.arc().origC.y + r);
        break;
    }
    case API_ObjectID:
    case API_LampID: b.Add(el.object().pos.x, el.object().pos.y); break;
    case API_TextID: b.Add(el.text().loc.x, el.text().loc.y); break;
    default: break;
    }
    const StoredMemo& memo = e.Memo();
    if (memo.coords)
        for (std::size_t i = 1; i < memo.coords->size(); ++i)
            b.Add((*memo.coords)[i].x, (*memo.coords)[i].y);
    if (el.header.typeID == API_MeshID && memo.meshLevelCoords)
        for (std::size_t i = 0; i < LevelPointCount(el.mesh(), memo); ++i)
            b.Add((*memo.meshLevelCoords)[i].c.x, (*memo.meshLevelCoords)[i].c.y);
}

}  // namespace kvhost::db
