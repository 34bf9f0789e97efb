// Coloured areas on a terrain: the painter made from fills, extended by later fills in its own
// frame, areas marked for deletion, edited, renewed and copied; its dialog's list, row editors
// and drawn cells, and its plan drawing.
#include "PaintFixtures.h"

#include "Drawing.h"
#include "Project.h"

#include "API/Attributes.h"
#include "QM_Language.h"
#include "LayoutPictures.h"

#include <algorithm>

namespace {

using namespace painttest;

TEST_F(PaintScenario, TwoFillsMakeOnePainterWithTwoAreasAndAPreviewInOneStep)
{
    // This terrain has no contour preview, so painting has to make two objects, the painter and
    // the preview, and a single undo must take both away.
    MakeTerrain(false);
    ASSERT_TRUE(ContourObjects().empty());
    // The fills are made before the undo depth is taken, so that only the painting is counted.
    const API_Element first = FillOf(kTriangle, 4, 5), second = FillOf(kPentagon, 6, 7);
    // Both rows are starred because no painter exists yet. Only row 2 gets a typed level
    // difference; row 1 keeps the default, which tells the two values apart further down.
    user->Dialog(kCompact)
        .Check([](short d) { ExpectRows(d, kCList, {{"1*", "5", "6"}, {"2*", "7", "8"}}); })
        .ClickRow(kCList, 2)
        .Type(short(kCFirstEditor + 8), "0.5")
        .OK();
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(Paint({first, second}), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "the painter and the preview are one step";
    EXPECT_EQ(ContourObjects().size(), 1u) << "the terrain had no preview";
    EXPECT_DOUBLE_EQ(gMain.GetDbl(Entity_Global, 8), 0.5) << "the last area's level difference is the next default";

    const std::vector<API_Guid> painters = Painters();
    ASSERT_EQ(painters.size(), 1u);
    const Painter p = Read(painters[0]);
    EXPECT_NEAR(p.element.object().pos.x, kCorner.x, 1e-12);
    EXPECT_NEAR(p.element.object().pos.y, kCorner.y, 1e-12);
    EXPECT_FALSE(p.macro.empty());
    // The terrain's box: 20 by 20 from its lowest corner, up to the plane's height at (15, 10).
    EXPECT_NEAR(p.a, 20, 1e-9);
    EXPECT_NEAR(p.b, 20, 1e-9);
    EXPECT_NEAR(p.origin.x, kCorner.x, 1e-12);
    EXPECT_NEAR(p.origin.y, kCorner.y, 1e-12);
    EXPECT_NEAR(p.high, kPlane(15, 10), 1e-9);
    // Only an upper bound is checked: the lowest level may lie below the terrain's lowest corner,
    // but not above it.
    EXPECT_LE(p.low, kPlane(-5, -10) + 1e-9);
    // A painter tied to its terrain reads 0 here; a copy that has lost its terrain reads -1.
    EXPECT_EQ(p.terrainID, 0);
    ASSERT_EQ(p.areas.size(), 2u);
    EXPECT_EQ(p.areas[0].pattern, 4);
    EXPECT_EQ(p.areas[0].pen, 5);
    EXPECT_EQ(p.areas[0].patternPen, 6);
    EXPECT_EQ(p.areas[0].material, 3);
    EXPECT_EQ(p.areas[1].pattern, 6);
    // Row 1 was not edited and has the 0.25 set by the fixture, while row 2 has the 0.5 typed into
    // it.
    EXPECT_DOUBLE_EQ(p.areas[0].heightDifference, 0.25);
    EXPECT_DOUBLE_EQ(p.areas[1].heightDifference, 0.5);
    // The painter was just placed and not turned, so going to plan only adds its position: the
    // stored node (5, 10) at (-5, -10) gives (0, 0).
    ExpectPoints(PlanPoints(p, p.areas[0]), Closed(kTriangle), "first area");
    ExpectPoints(PlanPoints(p, p.areas[1]), Closed(kPentagon), "second area");
    // Relative to the box's corner.
    EXPECT_NEAR((*p.areas[0].nodes.handle)[0].coord.x, kTriangle[0].x - kCorner.x, 1e-12);
    EXPECT_NEAR((*p.areas[0].nodes.handle)[0].coord.y, kTriangle[0].y - kCorner.y, 1e-12);

    // Areas of 4 and 6 points: 2 x 18, the first row padded with two zero points.
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(painters[0], &memo, APIMemoMask_AddPars));
    bool found = false;
    // The handle carries no count of its entries; its size in bytes divided by the size of one
    // entry gives it.
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        const API_AddParType& par = (*memo.params)[i];
        if (std::string(par.name) != "coordinates")
            continue;
        found = true;
        ASSERT_EQ(par.dim1, 2);
        ASSERT_EQ(par.dim2, 18);
        // The cells run row by row with three numbers a point. The first area's 4 points fill
        // cells 0 to 11, leaving 12 to 17 as padding, and the second row starts at cell 18, so its
        // last point's status is cell 18 + 17 = 35.
        const double* cells = reinterpret_cast<const double*>(*par.value.array);
        for (int k = 12; k < 18; ++k)
            EXPECT_EQ(cells[k], 0.0) << k;
        EXPECT_EQ(cells[18 + 17], -1.0) << "the second area's last point ends its contour";
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_TRUE(found);

    // One undo is enough for both objects, which confirms the single step counted above.
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(Painters().empty());
    EXPECT_TRUE(ContourObjects().empty());
}

TEST_F(PaintScenario, AnotherFillExtendsTheMovedTurnedPainterInItsOwnFrame)
{
    // Here the terrain has its preview from the start, so painting must leave that object alone
    // instead of making another.
    MakeTerrain(true);
    const std::vector<API_Guid> preview = ContourObjects();
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5)}), Err_None);
    EXPECT_EQ(ContourObjects(), preview) << "the terrain's preview is kept as it is";
    const std::vector<API_Guid> painters = Painters();
    ASSERT_EQ(painters.size(), 1u);
    // A turn, a move and a mirror about the y axis together give the painter a frame in which
    // position, angle and reflection all count. Nodes stored as plain differences from its
    // position would land in the wrong place.
    ASSERT_EQ(NoError, kvhost::UserRotate(painters, {1, 1}, 0.4));
    ASSERT_EQ(NoError, kvhost::UserDrag(painters, 2, -1));
    ASSERT_EQ(NoError, kvhost::UserMirror(painters, {0, 0}, {0, 1}));
    // Taken after the moves and before the extension: the existing area is no longer where its
    // fill was drawn, so it has to be compared with this reading and not with kTriangle.
    const Painter moved = Read(painters[0]);
    const std::size_t contours = ContourObjects().size();

    // Only the offset is changed while adding: the other fields stay as the painter has them.
    user->Dialog(kCompact)
        .Check([](short d) { ExpectRows(d, kCList, {{"1", "5", "6"}, {"2*", "7", "8"}}); })
        .TypeReal(kCOffset, 0.2)
        .OK();
    ASSERT_EQ(Paint({FillOf(kPentagon, 6, 7)}), Err_None);
    ASSERT_EQ(Painters(), painters) << "the painter is extended, not replaced";
    EXPECT_EQ(ContourObjects().size(), contours);
    const Painter p = Read(painters[0]);
    ASSERT_EQ(p.areas.size(), 2u);
    EXPECT_EQ(p.areas[0].pattern, 4) << "the existing area keeps its attributes";
    ExpectPoints(PlanPoints(p, p.areas[0]), PlanPoints(moved, moved.areas[0]), "the existing area");
    // The new fill was drawn in plan and must be turned back into the painter's frame when stored;
    // PlanPoints applies the frame forwards and should return the drawn points.
    ExpectPoints(PlanPoints(p, p.areas[1]), Closed(kPentagon), "the new area, in place");
    EXPECT_DOUBLE_EQ(p.data.offset, 0.2);
    // These two fields were not touched in the dialog, so they must equal what the painter had
    // before, not the global defaults.
    EXPECT_EQ(p.data.show2D, moved.data.show2D);
    EXPECT_EQ(p.data.resolution, moved.data.resolution);
}

// Row 1 marked, row 3 (a new area) clicked in the mark column: the first area is gone, the
// new one is kept; a click outside the mark column only selects.
TEST_F(PaintScenario, MarkedAreasVanishAndNewRowsAreNeverMarked)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5), FillOf(kPentagon, 6, 7)}), Err_None);
    // Rows are counted from 1 in the clicks and from 0 in the list. An icon of 0 means the cell
    // has no mark at all, which differs from a cleared mark.
    auto icon = [](short d, short row) { return kvhost::dg::FindItem(d, kCList)->rows[std::size_t(row - 1)].icons[16]; };
    user->Dialog(kCompact)
        .Check([&](short d) {
            EXPECT_EQ(icon(d, 1), kMarkClear);
            EXPECT_EQ(icon(d, 3), 0) << "a new area has no mark";
        })
        .ClickRowAt(kCList, 2, kDeleteColumn)
        .ClickRowAt(kCList, 2, kDeleteColumn)
        .ClickRowAt(kCList, 1, 3)
        .ClickRowAt(kCList, 1, kDeleteColumn)
        .ClickRowAt(kCList, 3, kDeleteColumn)
        .Check([&](short d) {
            // Row 1 was clicked in column 3 and then once in the mark column. Had the first click
            // toggled too, the mark would be clear again here.
            EXPECT_EQ(icon(d, 1), kMarkSet);
            EXPECT_EQ(icon(d, 2), kMarkClear) << "two clicks mark and clear";
            EXPECT_EQ(icon(d, 3), 0);
        })
        .OK();
    ASSERT_EQ(Paint({FillOf(kSquare, 8, 9)}), Err_None);
    const Painter p = Read(Painters()[0]);
    ASSERT_EQ(p.areas.size(), 2u);
    // The rows had patterns 4, 6 and 8. Dropping the first moves the others up, so the pentagon is
    // now at index 0 and the new square at index 1.
    EXPECT_EQ(p.areas[0].pattern, 6);
    EXPECT_EQ(p.areas[1].pattern, 8);
    ExpectPoints(PlanPoints(p, p.areas[1]), Closed(kSquare), "the new area");
}

TEST_F(PaintScenario, EditingSeveralPaintersChangesTheirSettingsAndLeavesTheirAreas)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5), FillOf(kPentagon, 6, 7)}), Err_None);
    const API_Guid original = Painters()[0];
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({original}, 30, 0, &copies));
    ASSERT_EQ(copies.size(), 1u);
    // With two painters the list is disabled and the row editors stay hidden, so only the common
    // settings can be changed and each painter keeps its own areas.
    user->Dialog(kCompact)
        .ExpectEnabled(kCList, false)
        .ExpectVisible(kCFirstEditor, false)
        .TypeReal(kCOffset, 0.3)
        .OK();
    // Taken after the copying, which is not part of what is counted: changing both painters has to
    // be one step.
    const std::size_t depth = kvhost::UndoDepth();
    const Int32 rebuilds = kvhost::RebuildCount();
    ASSERT_EQ(Edit({original, copies[0]}), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_GT(kvhost::RebuildCount(), rebuilds) << "a rebuild follows the change, also on the floor plan";
    for (const API_Guid& g : {original, copies[0]}) {
        const Painter p = Read(g);
        EXPECT_DOUBLE_EQ(p.data.offset, 0.3);
        ASSERT_EQ(p.areas.size(), 2u);
        EXPECT_EQ(p.areas[1].pattern, 6);
    }
    // Cancel also returns Err_None, so the unchanged undo depth is what shows that nothing was
    // written.
    user->Dialog(kCompact).Cancel();
    ASSERT_EQ(Edit({original}), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "Cancel changes nothing";
}

TEST_F(PaintScenario, ACopyLosesItsTerrainAndMacroButKeepsItsAreas)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5)}), Err_None);
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy(Painters(), 30, 0, &copies));
    ASSERT_EQ(copies.size(), 1u);
    QM_List<API_Elem_Head> heads;
    // The notification is called by hand with the copy's header, as the host would send it.
    heads.AddData(Get(copies[0]).header, -1);
    PaintNotifyCls notify;
    bool done = false;
    // The host sends element events inside the transaction that made the copy.
    ASSERT_EQ(NoError, kvtest::InCommand([&] {
        done = notify.DoIt(APINotifyElement_Copy, heads);
        return NoError;
    }));
    EXPECT_TRUE(done);
    const Painter copy = Read(copies[0]);
    // The macro's name is empty and the terrain's number -1, where a painter fresh from the tool
    // has a name and 0. The copy can then no longer act on the original's terrain.
    EXPECT_EQ(copy.macro, "");
    EXPECT_EQ(copy.terrainID, -1);
    ASSERT_EQ(copy.areas.size(), 1u);
    BaseIDLP lp(Entity_Paint);
    API_Guid on = APINULLGuid;
    API_Element e = copy.element;
    (void)lp.GetAttachTerrain(Entity_Paint, e.header, on, false);
    // The call's result is dropped; what counts is that no terrain comes back for the copy.
    EXPECT_EQ(on, APINULLGuid);
}

TEST_F(PaintScenario, AnUpdateRenewsThePreviewAndSaysNothing)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5)}), Err_None);
    // Kept to compare identities: there is one preview before and after, so only a different guid
    // shows that it was made anew.
    const std::vector<API_Guid> before = ContourObjects();
    PaintCls paint;
    API_Element painter = Get(Painters()[0]);
    // No dialog is scripted, because an update has to run without asking anything.
    EXPECT_EQ(paint.Update(painter), Err_None);
    // Cleared here because Update is called directly and not through the fixture's Paint, which
    // does this itself.
    gIsCreating = false;
    ASSERT_EQ(ContourObjects().size(), 1u);
    EXPECT_NE(ContourObjects(), before) << "the preview was made again";
}

// Shown in 2D, each area is a fill with its own pattern and pens, in place in plan.
TEST_F(PaintScenario, ThePainterDrawsEachAreaAsAFill)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5), FillOf(kPentagon, 6, 7)}), Err_None);
    std::vector<kvhost::PrimItem> prims;
    ASSERT_TRUE(kvhost::DrawElement(Painters()[0], prims));
    std::vector<const kvhost::PrimItem*> polys;
    std::vector<API_PrimHatchBorder> borders;
    for (const kvhost::PrimItem& p : prims) {
        // An area's outline and its pattern and pens come in different primitives. They are
        // gathered separately and matched by order, so polys[1] and borders[1] both belong to the
        // pentagon.
        if (p.prim.header.typeID == API_PrimPolyID)
            polys.push_back(&p);
        if (p.prim.header.typeID == API_PrimCtrl_HatchBorderBeginID)
            borders.push_back(p.border);
    }
    ASSERT_EQ(polys.size(), 2u);
    ASSERT_EQ(borders.size(), 2u);
    EXPECT_EQ(borders[0].fillInd, 4);
    EXPECT_EQ(borders[0].contPen, 5);
    EXPECT_EQ(borders[1].fillPen, 8);
    // The host's coordinate arrays count from 1, so the first entry is skipped; the 6 points of
    // the closed pentagon remain.
    const std::vector<API_Coord> drawn(polys[1]->coords.begin() + 1, polys[1]->coords.end());
    ExpectPoints(drawn, Closed(kPentagon), "the second fill");
}

}  // namespace

namespace {

using namespace painttest;

// Selecting a row places the editors on its cells with its values; a pen typed into the
// contour pen's number sets its control, the number text and the swatch of that row; a
// background pen of 0 is drawn as an empty black square, a pen the project lacks not at all.
TEST_F(PaintScenario, TheSelectedRowIsEditedInPlace)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5), FillOf(kPentagon, 6, 7)}), Err_None);
    // The number field and the pen control are two items, 28 and 29, showing one value: typing
    // into the first has to move the second as well.
    const short contourNumber = kCFirstEditor + 2, contourControl = kCFirstEditor + 3;
    user->Dialog(kCompact)
        .ExpectVisible(contourNumber, false)
        .ClickRow(kCList, 2)
        .ExpectVisible(contourNumber, true)
        .ExpectLong(contourNumber, 7)
        .ExpectLong(contourControl, 7)
        .ExpectLong(kCFirstEditor + 4, 8)
        .Check([&](short d) {
            const kvhost::dg::Item* list = kvhost::dg::FindItem(d, kCList);
            ASSERT_NE(list, nullptr);
            // Gives the list column an editor is laid over: the contour pen's number covers column
            // 8, whose text is texts[7], and the level difference covers column 16.
            EXPECT_EQ(list->itemsOnTab.at(contourNumber), 8);
            EXPECT_EQ(list->itemsOnTab.at(kCFirstEditor + 8), 16);
        })
        .TypeLong(contourNumber, 4)
        .ExpectLong(contourControl, 4)
        .Check([&](short d) {
            const kvhost::dg::Item* list = kvhost::dg::FindItem(d, kCList);
            EXPECT_EQ(list->rows[1].texts[7].ToUTF8(), "4");
            EXPECT_EQ(list->rows[0].texts[7].ToUTF8(), "5") << "the other row is left alone";
            // The drawn cells are asked for by row and column, both from 1: column 13 is the
            // background pen, 7 the contour pen's swatch and 10 the fill pen's.
            const auto& empty = kvhost::dg::Drawn(d, kCList, 2, 13);
            EXPECT_TRUE(std::any_of(empty.begin(), empty.end(), [](const auto& o) { return o.op == "frameRect"; }))
                << "no background pen: an empty frame";
            EXPECT_FALSE(kvhost::dg::Drawn(d, kCList, 2, 7).empty()) << "the contour pen's swatch";
            EXPECT_TRUE(kvhost::dg::Drawn(d, kCList, 2, 10).empty()) << "pen 8 is not in the project: nothing drawn";
        })
        .OK();
    ASSERT_EQ(Edit(Painters()), Err_None);
    const Painter p = Read(Painters()[0]);
    ASSERT_EQ(p.areas.size(), 2u);
    // The painter is read back because the checks above see only the dialog: the typed 4 must
    // reach the second area and leave the first one's 5.
    EXPECT_EQ(p.areas[0].pen, 5);
    EXPECT_EQ(p.areas[1].pen, 4);
}

}  // namespace

namespace {

using namespace painttest;

// The palette's command: selected fills become areas of the first terrain, in selection order;
// a selected painter is edited; with nothing selected the defaults are edited. One undo step
// each, and Cancel changes nothing.
TEST_F(PaintScenario, TheCommandPaintsSelectedFillsEditsSelectedPaintersOrEditsTheDefaults)
{
    MakeTerrain(true);
    // The pentagon is made and selected first, so pattern 6 has to come before 4 in the painter.
    const API_Element first = FillOf(kPentagon, 6, 7), second = FillOf(kTriangle, 4, 5);
    kvhost::UserSelect({first.header.guid, second.header.guid}, true);
    user->Dialog(kCompact).OK();
    std::size_t depth = kvhost::UndoDepth();
    // No terrain or list is handed over: the command works from the selection and finds the
    // terrain itself.
    gMain.Paints();
    gIsCreating = false;
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    ASSERT_EQ(Painters().size(), 1u);
    Painter p = Read(Painters()[0]);
    ASSERT_EQ(p.areas.size(), 2u);
    EXPECT_EQ(p.areas[0].pattern, 6) << "selection order";
    EXPECT_EQ(p.areas[1].pattern, 4);

    // The fills are still selected and have to be dropped before the painter is selected, or the
    // command would have fills to paint again.
    kvhost::UserSelect({}, false);
    kvhost::UserSelect(Painters(), true);
    user->Dialog(kCompact).ClickRowAt(kCList, 2, kDeleteColumn).OK();
    depth = kvhost::UndoDepth();
    gMain.Paints();
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    p = Read(Painters()[0]);
    ASSERT_EQ(p.areas.size(), 1u) << "the marked area is gone";
    // Row 2 was the triangle, so the pentagon's pattern 6 is what remains.
    EXPECT_EQ(p.areas[0].pattern, 6);

    // The painter is still selected, so this opens the same editing dialog again; the depth stays
    // at the one step of the edit before.
    user->Dialog(kCompact).Cancel();
    gMain.Paints();
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);

    kvhost::UserSelect({}, false);
    // With nothing selected there are no areas to list, so the list is disabled and the offset
    // goes to the global record only.
    user->Dialog(kCompact).ExpectEnabled(kCList, false).TypeReal(kCOffset, 0.4).OK();
    gMain.Paints();
    EXPECT_DOUBLE_EQ(gMain.paintData.offset, 0.4);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1) << "the defaults are no change of the project";
}

}  // namespace

namespace {

using namespace painttest;

TEST_F(PaintScenario, CancelMakesNoPainter)
{
    MakeTerrain(true);
    const API_Element fill = FillOf(kTriangle, 4, 5);
    user->Dialog(kCompact).Cancel();
    const std::size_t depth = kvhost::UndoDepth();
    // Cancelling is not an error: the code is Err_None, and the undo depth and the missing painter
    // show that nothing was made.
    EXPECT_EQ(Paint({fill}), Err_None);
    EXPECT_EQ(kvhost::UndoDepth(), depth);
    EXPECT_TRUE(Painters().empty());
}

// A refusal of the host: its code, and no painter made or changed.
TEST_F(PaintScenario, RefusalsLeaveThePaintersAsTheyWere)
{
    MakeTerrain(true);
    user->Dialog(kCompact).OK();
    ASSERT_EQ(Paint({FillOf(kTriangle, 4, 5)}), Err_None);
    const API_Guid painter = Painters()[0];
    // The host service that is made to fail, and the code the tool has to return for it.
    struct Case {
        const char* service;
        CodeErrs code;
    };
    // Extending the painter: the story switch before anything, the change of its parameters.
    for (const Case& c : {Case{"ACAPI_Environment_GoToStory", Err_Database},
                          Case{"ACAPI_Element_ChangeParameters", Err_ObjectModifyCreate}}) {
        const API_Element fill = FillOf(kSquare, 8, 9);
        // The story switch fails before the dialog opens. An answer scripted for that case would
        // stay unused and be taken by the next one.
        if (c.code != Err_Database)
            user->Dialog(kCompact).OK();
        // Armed only after the fill exists, so that the failure hits the tool and not the making
        // of the fill.
        session.FailNext(c.service, APIERR_GENERAL);
        EXPECT_EQ(Paint({fill}), c.code) << c.service;
        session.ClearFailures();
        ASSERT_EQ(Painters(), std::vector<API_Guid>{painter}) << c.service;
        EXPECT_EQ(Read(painter).areas.size(), 1u) << c.service;
    }
    // Placing a painter on a terrain without one.
    ASSERT_TRUE(kvhost::Undo());
    // The fills made in the loop are undo steps too, so the number of undos is not fixed: they go
    // on until the painter is gone.
    while (!Painters().empty())
        ASSERT_TRUE(kvhost::Undo());
    // Made before the failure is armed, since creating the fill would use it up and the painter
    // would then be placed.
    const API_Element fill = FillOf(kTriangle, 4, 5);
    user->Dialog(kCompact).OK();
    session.FailNext("ACAPI_Element_Create", APIERR_GENERAL);
    EXPECT_EQ(Paint({fill}), Err_ObjectModifyCreate);
    session.ClearFailures();
    EXPECT_TRUE(Painters().empty());
}

}  // namespace

namespace {

using namespace painttest;

// Both layouts carry the dialog's title in the chosen language.
TEST_F(PaintScenario, BothLayoutsAreTitledInTheChosenLanguage)
{
    // The order has to follow the values of QM_LanguageIndex from 0, because the position in this
    // list is cast to the language.
    const std::vector<std::string> titles = {"Impostazioni area colorata", "Coloured Area settings",
                                             "Réglages de la zone colorée", "Farbflächeneinstellungen",
                                             "Ajustes del área coloreada", "着色エリアの設定",
                                             "Параметры цветной области"};
    // The language is global and is put back after the loop; the loop uses only EXPECT checks, so
    // a failed one does not skip that.
    const QM_LanguageIndex before = gQM_Language;
    for (std::size_t language = 0; language < titles.size(); ++language) {
        gQM_Language = QM_LanguageIndex(language);
        user->Dialog(kCompact).ExpectTitle(titles[language]).Cancel();
        // Nothing is selected, so the command opens the dialog on the defaults, in the compact
        // layout. The extended one is reached below by showing PaintDlg directly.
        gMain.Paints();
        user->Dialog(kExtended).ExpectTitle(titles[language]).Cancel();
        PaintDlg extended;
        extended.SetData(nullptr, nullptr, false);
        // A copy is handed to the dialog, so the global defaults are not what it works on.
        // ShowDialog returns false on Cancel.
        PaintData record = gMain.paintData;
        EXPECT_FALSE(extended.ShowDialog(&record)) << language;
        // Both scripted answers must have been used up; one left over would mean that a layout did
        // not open and would disturb the next language.
        EXPECT_EQ(user->Pending(), 0u) << language;
    }
    gQM_Language = before;
}

// Each layout's pictures as the user meets them: the layout's own and the banner.
TEST_F(PaintScenario, EveryPictureShowsItsImage)
{
    // The pictures are checked while the dialog is open, before Cancel closes it; as with the
    // titles, the command shows the compact layout and PaintDlg the extended one.
    user->Dialog(kCompact).Check([](short d) { kvtest::ExpectPictures(d, kCompact); }).Cancel();
    gMain.Paints();
    user->Dialog(kExtended).Check([](short d) { kvtest::ExpectPictures(d, kExtended); }).Cancel();
    PaintDlg extended;
    extended.SetData(nullptr, nullptr, false);
    PaintData record = gMain.paintData;
    EXPECT_FALSE(extended.ShowDialog(&record));
}

}  // namespace
