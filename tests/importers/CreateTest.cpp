// Survey points made from a reading: positions, link records, numbering, the limited
// area, one undo step, and every refusal of the host rolling the whole import back.
#include "CollectorProbe.h"
#include "ImportHost.h"

#include "../terrain/TerrainFixtures.h"
#include "FaultLoop.h"
#include "ObjectLP.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using terraintest::ReadPoints;

SurveyFilePoint P(double x, double y, double z, std::string code = "", std::string comment = "")
{
    SurveyFilePoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.code = std::move(code);
    p.comment = std::move(comment);
    return p;
}

void Defaults(BaseFileCls& r)
{
    r.pointDefaults.pen = 9;
    r.pointDefaults.layer = 1;
    r.pointDefaults.code = "K";
    r.pointDefaults.number = 99999;
}

std::size_t Count(std::string const& service)
{
    return kvhost::Session::Current()->GetJournal().Count(service);
}

TEST(ImportCreate, PointsAtTheirPlacesWithTheirRecordsInOneStep)
{
    terraintest::TerrainSession s;
    gOffset = {100, 200};
    BaseFileCls r;
    Defaults(r);
    const SurveyFilePoints pts = {P(110, 220, 5.5, "\xC3\x98st", "first"), P(130, 240, -1, "B")};
    const auto rebuilds = kvhost::RebuildCount();
    kvtest::CollectorProbe probe;
    ASSERT_TRUE(ImportCreatePoints(r, pts, false));
    const auto made = ReadPoints();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].pos.x, 10);
    EXPECT_EQ(made[0].pos.y, 20);
    EXPECT_EQ(made[0].code, "\xC3\x98st");
    EXPECT_EQ(made[0].comment, "first");
    EXPECT_EQ(made[0].z, 5.5);
    EXPECT_EQ(made[0].pen, 9);
    EXPECT_EQ(made[1].code, "B");  // the file's codes as they stand, no number added
    EXPECT_EQ(made[1].comment, "");  // nothing of the point before it
    EXPECT_EQ(made[1].z, -1);
    EXPECT_EQ(kvhost::UndoStepName(), "External command");
    EXPECT_EQ(kvhost::SelectedGuids().size(), 2u);
    EXPECT_EQ(gMain.pointData.pen, 9);
    EXPECT_EQ(gMain.pointData.number, 1);  // the built-in defaults: not taken without overwrite
    EXPECT_EQ(kvhost::RebuildCount(), rebuilds + 1);
    EXPECT_EQ(Count("ACAPI_Automate_Zoom"), 1u);
    ASSERT_GT(probe.Batches(), 0);
    EXPECT_TRUE(probe.First().creating);  // until the notification of the new elements ends
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(ReadPoints().empty());
    gOffset = {0, 0};
}

TEST(ImportCreate, OverwrittenCodesRunOnFrom99999ThroughZero)
{
    terraintest::TerrainSession s;
    BaseFileCls r;
    Defaults(r);
    ASSERT_TRUE(ImportCreatePoints(r, {P(1, 1, 0, "A"), P(2, 2, 0, "B"), P(3, 3, 0, "C")}, true));
    const auto made = ReadPoints();
    ASSERT_EQ(made.size(), 3u);
    std::vector<QM_Long> numbers;
    for (auto const& p : made) {
        numbers.push_back(p.number);
        EXPECT_EQ(p.code, "K");
    }
    EXPECT_EQ(numbers, (std::vector<QM_Long>{99999, 0, 1}));
    EXPECT_EQ(gMain.pointData.number, 2);
    EXPECT_EQ(kvtest::Utf8(gMain.pointData.code), "K");
}

TEST(ImportCreate, TheLimitedAreaHoldsItsBounds)
{
    terraintest::TerrainSession s;
    BaseFileCls r;
    Defaults(r);
    r.limited = true;
    r.area = ImportExtent{0, 0, 10, 10};
    ASSERT_TRUE(ImportCreatePoints(r, {P(0, 0, 1), P(10, 10, 2), P(10.001, 5, 3), P(5, -0.001, 4)}, false));
    const auto made = ReadPoints();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].z, 1);
    EXPECT_EQ(made[1].z, 2);
}

TEST(ImportCreate, NothingInTheAreaMakesNothingAndStillRebuildsAndZooms)
{
    terraintest::TerrainSession s;
    BaseFileCls r;
    Defaults(r);
    r.limited = true;
    r.area = ImportExtent{0, 0, 1, 1};
    const auto rebuilds = kvhost::RebuildCount();
    EXPECT_TRUE(ImportCreatePoints(r, {P(5, 5, 0)}, false));
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_FALSE(gIsCreating);
    EXPECT_EQ(kvhost::RebuildCount(), rebuilds + 1);
    EXPECT_EQ(Count("ACAPI_Automate_Zoom"), 1u);
}

// Points are selected in runs: every point made is selected, in the order made, across the
// ends of the runs, and a refused selection of the last, short run takes the whole import back.
TEST(ImportCreate, EveryPointMadeIsSelectedAcrossTheRunsOfSelection)
{
    SurveyFilePoints pts;
    for (int k = 0; k < 2500; ++k)
        pts.push_back(P(k % 50, k / 50, k));
    for (const bool refuseLast : {false, true}) {
        SCOPED_TRACE(refuseLast ? "the last run refused" : "all accepted");
        terraintest::TerrainSession s;
        BaseFileCls r;
        Defaults(r);
        if (refuseLast)
            s.FailNext("ACAPI_Element_Select", APIERR_GENERAL, 2);
        const bool made = ImportCreatePoints(r, pts, false);
        if (refuseLast) {
            EXPECT_FALSE(made);
            EXPECT_TRUE(ReadPoints().empty());
            EXPECT_TRUE(kvhost::SelectedGuids().empty());
            continue;
        }
        ASSERT_TRUE(made);
        const auto points = ReadPoints();
        ASSERT_EQ(points.size(), pts.size());
        std::vector<API_Guid> order;
        for (auto const& p : points)
            order.push_back(p.guid);
        EXPECT_EQ(kvhost::SelectedGuids(), order);
        EXPECT_EQ(points.back().z, 2499);
    }
}

TEST(ImportCreate, EveryRefusalRollsTheWholeImportBack)
{
    terraintest::TerrainSession s;
    BaseFileCls r;
    // The calls an import does without: the process window, the story (its own
    // fallback), the observer, and the views' rebuild and zoom after the step.
    const std::set<std::string> optional = {
        "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetNextProcessPhase",
        "ACAPI_Interface_SetProcessValue",   "ACAPI_Interface_CloseProcessWindow",
        "ACAPI_Environment_GetStorySettings", "ACAPI_Element_AttachObserver",
        "ACAPI_Automate_Rebuild",            "ACAPI_Automate_Zoom",
        // the phase titles, and the front window, which the selection and the records
        // look at only to choose their way
        "ACAPI_Resource_GetLocUStr",         "ACAPI_Database_GetFrontWindow",
    };
    // The import's own calls are refused; what the event collector does after the step is
    // not the import's.
    kvtest::CollectorOff off;
    Main before;
    kvtest::FaultLoop loop;
    loop.prepare = [&] {
        gMain = Main();
        gMain.pointData.Default();
        before = gMain;
        Defaults(r);
        gIsCreating = false;
    };
    loop.operation = [&] { return ImportCreatePoints(r, {P(1, 1, 0, "A"), P(2, 2, 0, "B")}, true); };
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int) { return optional.count(run.service) > 0; };
    loop.countersMove = true;
    loop.check = [&](kvtest::FaultRun const& run) {
        if (run.ok) {
            EXPECT_EQ(ReadPoints().size(), 2u) << run.service;
            EXPECT_TRUE(kvhost::Undo()) << run.service;
            return;
        }
        EXPECT_TRUE(ReadPoints().empty()) << run.service;
        EXPECT_FALSE(gIsCreating) << run.service;
        EXPECT_EQ(gMain.pointData.number, before.pointData.number) << run.service;
        EXPECT_EQ(kvtest::Utf8(gMain.pointData.code), kvtest::Utf8(before.pointData.code)) << run.service;
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(result.completed);
    EXPECT_GT(result.failures, 0);
}

}  // namespace
