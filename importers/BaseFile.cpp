// The root of the survey-file readers, the distance filter and the choice of the file.
#include "BaseFile.h"

#include "ImportLines.h"

#include "QM_Dialogs.h"
#include "QM_Language.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <utility>

void SurveyFilePtsCls::Reset()
{
    points.clear();
    kept.clear();
}

void SurveyFilePtsCls::SetPoint(SurveyFilePoint const& point, long const& index)
{
    points[std::size_t(index)] = point;
    kept[std::size_t(index)] = true;
}

void SurveyFilePtsCls::AddPoint(SurveyFilePoint const& point)
{
    points.push_back(point);
    kept.push_back(true);
}

double ImportUnitFactor(short unit)
{
    switch (unit) {
    case 1: return 0.01;
    case 2: return 0.001;
    case 3: return 0.3048;
    case 4: return 0.0254;
    default: return 1.0;
    }
}

namespace {

// Sorts the points and drops every point that an earlier kept point (in sorted
// order) lies within d of, in x and in y. Kept points of the last d in x are
// held ordered by y, so each point asks one range instead of walking its
// neighbours: the result is that of the pairwise walk, in O(n log n).
// The sort is stable, so equal points stay in reading order; it stays within
// the list even though the tolerance of SortByX is not transitive.
bool Thin(std::vector<SurveyFilePoint>& pts, double d)
{
    std::stable_sort(pts.begin(), pts.end(), [](SurveyFilePoint const& a, SurveyFilePoint const& b) {
        return SurveyFilePoint::SortByX(const_cast<SurveyFilePoint*>(&a), const_cast<SurveyFilePoint*>(&b), nullptr);
    });
    std::vector<bool> keep(pts.size(), true);
    std::deque<std::size_t> window;                   // kept points in sorted order
    std::multiset<std::pair<double, std::size_t>> byY;  // the same points by y
    bool dropped = false;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        SurveyFilePoint const& q = pts[i];
        while (!window.empty() && q.x - pts[window.front()].x > d) {
            byY.erase(byY.find({pts[window.front()].y, window.front()}));
            window.pop_front();
        }
        auto near = byY.lower_bound({q.y - d, 0});
        bool hit = false;
        for (; near != byY.end() && near->first <= q.y + d; ++near) {
            if (std::fabs(pts[near->second].x - q.x) <= d) {
                hit = true;
                break;
            }
        }
        if (hit) {
            keep[i] = false;
            dropped = true;
            continue;
        }
        window.push_back(i);
        byY.insert({q.y, i});
    }
    if (dropped) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (keep[i]) {
                if (out != i)
                    pts[out] = std::move(pts[i]);
                ++out;
            }
        pts.resize(out);
    }
    return dropped;
}

}  // namespace

void ImportFilter(std::vector<SurveyFilePtsCls>& blocks, double d, std::vector<SurveyFilePoint>& points,
                  ImportExtent& extent, ImportProgress* progress)
{
    const std::size_t nBlocks = blocks.size();
    if (progress)
        progress->Phase(ImportText(228), int(nBlocks >= 2 ? nBlocks + 1 : nBlocks));
    std::size_t total = 0;
    for (auto const& b : blocks)
        total += b.points.size();
    points.clear();
    points.reserve(total);
    const bool filter = !(std::fabs(d) < kImportNoFilter);
    bool dropped = false;
    for (auto& b : blocks) {
        if (filter)
            dropped = Thin(b.points, d) || dropped;
        for (auto& p : b.points)
            points.push_back(std::move(p));
        b.Reset();
        if (filter && progress)
            progress->Step();
    }
    blocks.clear();
    // The pass over the merged list meets the points near the blocks' borders.
    if (filter && nBlocks >= 2)
        dropped = Thin(points, d) || dropped;
    if (dropped) {
        extent.Empty();
        for (auto const& p : points)
            extent.Take(p.x, p.y);
    }
    if (progress)
        progress->Step();
}

BaseFileCls::BaseFileCls()
{
    ResetBase();
}

BaseFileCls::~BaseFileCls()
{
    openFile = nullptr;
    pointDefaults.Reset();
}

void BaseFileCls::Reset()
{
    ResetBase();
}

void BaseFileCls::ResetBase()
{
    kind = -1;
    openFile = nullptr;
    length = 0;
    position = 0;
    pointDefaults.Reset();
    distance = 0.1;
    extent.Empty();
    offsetX = 0;
    offsetY = 0;
    limited = false;
    area = ImportExtent{0, 0, 0, 0};
    read = 0;
    imported = 0;
    importAgain = false;
}

void BaseFileCls::SetPointData(PointData& data)
{
    pointDefaults = data;
}

char const* BaseFileCls::KindExtension(short kind)
{
    switch (kind) {
    case 0: return "TXT";
    case 1: return "ASC";
    case 2: return "DXF";
    case 3: return "SOS";
    default: return "";
    }
}

bool BaseFileCls::HasExtension(QM_String const& path, char const* extension)
{
    const Int32 dot = path.LastIndexOf('.');
    const Int32 slash = std::max(path.LastIndexOf('/'), path.LastIndexOf('\\'));
    QM_String found;
    if (dot >= 0 && dot > slash && UInt32(dot) + 1 < path.length)
        found = path.Substring(UInt32(dot) + 1);
    const QM_String wanted(extension);
    if (found.length != wanted.length)
        return false;
    return QM_String::CompareIgnoreCase(found, 0, wanted, 0, found.length) == 0;
}

bool BaseFileCls::AskForFile(bool& cancelled)
{
    cancelled = false;
    char const* filter = "";
    switch (kind) {
    case 0: filter = "Text Files (*.txt)"; break;
    case 1: filter = "ASC Files (*.asc)"; break;
    case 2: filter = "DXF Files (*.dxf)"; break;
    case 3: filter = "SOSI Files (*.sos)"; break;
    default: break;
    }
    const QM_Long textType = ('T' << 24) | ('E' << 16) | ('X' << 8) | 'T';
    if (!QM_Dialog::OpenFile(file, filter, KindExtension(kind), textType, ImportText(2), nullptr)) {
        cancelled = true;
        return true;
    }
    return HasExtension(file.path, KindExtension(kind));
}
