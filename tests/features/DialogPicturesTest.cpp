// The settings dialogs' pictures and icons as the user meets each layout: those of the layout
// and those the dialog sets when it opens (the banner, the pictures of the record's state).
#include "DialogsBasin.h"
#include "DialogsBridge.h"
#include "DialogsBuilding.h"
#include "DialogsCamera.h"
#include "DialogsContour.h"
#include "DialogsMarker.h"
#include "DialogsObstacle.h"
#include "DialogsOutline.h"
#include "DialogsPoints.h"
#include "DialogsRoad.h"
#include "DialogsSettings.h"
#include "DialogsSlope.h"
#include "DialogsSmall.h"
#include "DialogsTerrain.h"
#include "DialogsTree.h"
#include "RoadFixtures.h"

#include "LayoutPictures.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace roadtest;

// Opens settings dialogs one after another, has a scripted user check the pictures of the layout
// that appears and then cancels it. Openings is the table behind the first test: a layout number,
// a function that opens the dialog and the pictures that depend on the record. The script for a
// layout has to be queued before the dialog opens, because ShowDialog returns after the user has
// answered. The second test varies the tree and building records directly and checks how the
// pictures follow.
struct Opening {
    const char* name;
    short layout;
    std::function<void()> open;    // opens the layout; the user cancels it
    std::map<short, short> shown;  // pictures the record's state gives
};

// The functions run when a test calls them, not while the table is built, so they read gMain as it
// is at that moment. An empty last member means that no picture depends on the record's state.
std::vector<Opening> Openings()
{
    return {
        {"point, compact",
         32555,
         [] {
             CPtDlg d;
             // The dialog gets a local copy of the record, here and in the entries below, so
             // whatever it writes through the pointer stays out of gMain and cannot influence the
             // next entry.
             PointData r = gMain.pointData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"point, extended",
         32508,
         [] {
             PointDlg d;
             PointData r = gMain.pointData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"constraint, compact",
         32545,
         [] {
             CConstrDlg d;
             ConstraintData r = gMain.constraintData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"constraint, extended",
         32509,
         [] {
             ConstraintDlg d;
             ConstraintData r = gMain.constraintData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"outline, compact",
         32546,
         [] {
             COutDlg d;
             OutlineData r = gMain.outlineData;
             // ShowDialog returns false when the user cancels; a true here would mean that the
             // dialog took the scripted cancel for an OK.
             EXPECT_FALSE(d.ShowDialog(true, false, &r, 1, 0, true));
         },
         {}},
        {"outline, extended",
         32502,
         [] {
             OutlineDlg d;
             OutlineData r = gMain.outlineData;
             EXPECT_FALSE(d.ShowDialog(true, false, &r, 1, 0, true));
         },
         {}},
        {"contour lines, compact",
         32549,
         [] {
             CCLDlg d;
             ContourLineData r = gMain.contourLineData;
             // The height limits are passed by address, so they need variables of their own that
             // outlive the call.
             double low = 0, high = 10;
             EXPECT_FALSE(d.ShowDialog(&r, &low, &high, false));
         },
         {}},
        {"contour lines, extended",
         32506,
         [] {
             ContourLineDlg d;
             ContourLineData r = gMain.contourLineData;
             double low = 0, high = 10;
             EXPECT_FALSE(d.ShowDialog(&r, &low, &high, false));
         },
         {}},
        {"contour-line elements, compact",
         32566,
         [] {
             CCLElemsDlg d;
             ContourLineElemsData r = gMain.contourLineElems;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"contour-line elements, extended",
         32507,
         [] {
             ContourLineElemsDlg d;
             ContourLineElemsData r = gMain.contourLineElems;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"slope ranges, compact",
         32548,
         [] {
             CSlopeDlg d;
             SlopeRangeData r = gMain.slopeRangeData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"slope ranges, extended",
         32537,
         [] {
             SlopeRangeDlg d;
             SlopeRangeData r = gMain.slopeRangeData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"spot heights, compact",
         32551,
         [] {
             CMarkDlg d;
             MarkerData r = gMain.markerData;
             EXPECT_FALSE(d.ShowDialog(&r, true, false, true));
         },
         {}},
        // Created with the map of spot heights off: its two steps are greyed.
        {"spot heights, extended",
         32518,
         [] {
             MarkerDlg d;
             MarkerData r = gMain.markerData;
             // The copy is changed, not gMain, so the compact entry above and later entries still
             // see the stored setting. The two pictures listed for this entry depend on this
             // value.
             r.net = 0;
             EXPECT_FALSE(d.ShowDialog(&r, true, false, true));
         },
         {{40, 32645}, {42, 32644}}},
        {"terrain, compact",
         32547,
         [] {
             CTerrainDlg d;
             TerrainData r = gMain.terrainData;
             ContourLineData contour = gMain.contourLineData;
             double lowest = 0, highest = 10;
             // The compact terrain dialog takes three more pointers than the extended one: the two
             // heights and this depth.
             short depth = 0;
             EXPECT_FALSE(d.ShowDialog(&r, &contour, 1, -1, &lowest, &highest, &depth));
         },
         {}},
        {"terrain, extended",
         32503,
         [] {
             TerrainDlg d;
             TerrainData r = gMain.terrainData;
             ContourLineData contour = gMain.contourLineData;
             EXPECT_FALSE(d.ShowDialog(&r, &contour, 1, -1));
         },
         {}},
        {"general settings, extended",
         32521,
         [] {
             // No record is passed here, so there is no local copy to protect gMain; the entry
             // relies on the cancel alone.
             SettingsDlg d;
             EXPECT_FALSE(d.ShowDialog());
         },
         {}},
        {"camera, compact",
         32558,
         [] {
             CCameraDlg d;
             double length = 10;
             EXPECT_FALSE(d.ShowDialog(&length));
         },
         {}},
        {"camera, extended",
         32522,
         [] {
             CameraDlg d;
             double length = 10;
             EXPECT_FALSE(d.ShowDialog(&length));
         },
         {}},
        {"mesh conversion",
         32527,
         [] {
             ConvertMeshDlg d;
             EXPECT_FALSE(d.ShowDialog());
         },
         {}},
        {"cross section, compact",
         32556,
         [] {
             CSectDlg d;
             SectionData r = gMain.sectionData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"cross section, extended",
         32520,
         [] {
             SectionDlg d;
             SectionData r = gMain.sectionData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"basin, compact",
         32559,
         [] {
             CBasinDlg d;
             Basin::BasinData r = gMain.basinData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"basin, extended",
         32516,
         [] {
             BasinDlg d;
             Basin::BasinData r = gMain.basinData;
             EXPECT_FALSE(d.ShowDialog(&r));
         },
         {}},
        {"retaining wall, compact",
         32560,
         [] {
             CObstacleDlg d;
             ObstacleData r = gMain.obstacleData;
             EXPECT_FALSE(d.ShowDialog(&r, false));
         },
         {}},
        {"retaining wall, extended",
         32517,
         [] {
             ObstacleDlg d;
             ObstacleData r = gMain.obstacleData;
             EXPECT_FALSE(d.ShowDialog(&r, false));
         },
         {}},
        {"bridge",
         32579,
         [] {
             // The bridge has a single entry, while most objects above have a compact and an
             // extended one.
             CBridgeDlg d;
             BridgeData r = gMain.bridgeData;
             EXPECT_FALSE(d.ShowDialog(&r, false));
         },
         {}},
    };
}

TEST_F(RoadScenario, EachLayoutShowsItsPicturesWhenItOpens)
{
    // The loop keeps the returned vector alive until it ends, so the reference to an entry stays
    // valid inside the queued check as well.
    for (const Opening& o : Openings()) {
        // Names the entry in a failure message, which would otherwise point at the same shared
        // lines for any layout.
        SCOPED_TRACE(o.name);
        // The check runs while the dialog is open and before the cancel. It captures by reference,
        // which works because the dialog is opened within the same pass of the loop.
        user->Dialog(o.layout).Check([&](short d) { kvtest::ExpectPictures(d, o.layout, o.shown); }).Cancel();
        o.open();
        // A dialog that never appeared would leave its script in the queue, where the next entry
        // would meet it. Checking for zero pins the failure to the entry that caused it.
        EXPECT_EQ(user->Pending(), 0u);
    }
}

// The tree's 2D symbol picture follows the record's symbol type; the roof pictures of a
// building without a sloped roof are the greyed ones.
TEST_F(RoadScenario, StatePicturesFollowTheRecord)
{
    // Three symbol types are tried so that a fixed picture cannot pass by chance.
    for (QM_Long type : {1, 4, 6}) {
        TreeData r;
        r.symbolType = type;
        // The picture number is the type added to a base: type 1 gives 32661, type 4 gives 32664
        // and type 6 gives 32666. These still fit in a short, whose largest value is 32767.
        const short picture = short(32660 + type);
        user->Dialog(32564).Check([&](short d) { kvtest::ExpectPictures(d, 32564, {{48, picture}}); }).Cancel();
        CTreeDlg compact;
        EXPECT_FALSE(compact.ShowDialog(&r));
        // The same picture is expected in the extended layout, but under key 43 instead of 48. The
        // record is reused after the compact dialog, so the cancel must have left its symbol type
        // alone.
        user->Dialog(32525).Check([&](short d) { kvtest::ExpectPictures(d, 32525, {{43, picture}}); }).Cancel();
        TreeDlg extended;
        EXPECT_FALSE(extended.ShowDialog(&r));
    }
    // A copy with the roof switched off, shared by both building dialogs below. The second one
    // expects the same state, so cancelling the first must not change showRoof.
    BuildingData flat = gMain.buildingData;
    flat.showRoof = 0;
    double lowest = 0, range = 1;
    user->Dialog(32561)
        .Check([](short d) {
            // The three pictures are given in full because they replace the layout's own for this
            // record.
            kvtest::ExpectPictures(d, 32561, {{15, 32638}, {17, 32640}, {19, 32639}});
        })
        .Cancel();
    CBuildDlg compact;
    EXPECT_FALSE(compact.ShowDialog(&flat, &lowest, &range, true, false, false, false));
    // The return has to come before the next script is queued; otherwise a dialog that is never
    // opened would stay pending.
    if (kv::kCompactDialogsOnly)
        return;  // the extended building layout is the macOS variant's
    user->Dialog(32513)
        .Check([](short d) {
            // The pictures match those of the compact layout, while two of the three keys differ:
            // 11 and 13 here, 15 and 17 there.
            kvtest::ExpectPictures(d, 32513, {{11, 32638}, {13, 32640}, {19, 32639}});
        })
        .Cancel();
    BuildingDlg extended;
    EXPECT_FALSE(extended.ShowDialog(&flat, &lowest, &range, true, false, false, false));
}

}  // namespace
