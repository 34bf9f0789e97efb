// Layers, attribute names, layer states and the previews of pens, line types and fills.
#include "AddonSession.h"
#include "DialogModel.h"
#include "ElementFixtures.h"
#include "QM_AC_Attributes.h"
#include "QM_Language.h"
#include "ScriptedUser.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using kvhost::dg::DrawOp;
using kvtest::Qm;
using kvtest::Utf8;

namespace {

// Reads a layer back from the host, so that the tests check what was stored and not what was
// passed in. The record is cleared first, and only the type and the index are given to select the
// layer.
API_Attribute Layer(short index)
{
    API_Attribute a;
    std::memset(&a, 0, sizeof a);
    a.header.typeID = API_LayerID;
    a.header.index = index;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    return a;
}

// Makes a layer with connection class 3 and returns its index. If a layer of that name already
// exists in the session, it is reset to these flags instead of a second one being made.
short NewLayer(const char* name, UInt32 flags)
{
    short index = 0;
    EXPECT_EQ(NoError, QM_Attribute::CreateLayer(Qm(name), short(flags), 3, &index, nullptr));
    return index;
}

}  // namespace

TEST(CreateLayer, MakesOrResetsTheLayer)
{
    kvtest::AddonSession session;
    // Starts at -1, a value no created layer can have, so the index checked below must have been
    // written by the call.
    short index = -1;
    API_Attribute out;
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("KV_Operators"), APILay_Hidden, 7, &index, &out));
    EXPECT_GT(index, 1);
    EXPECT_EQ(out.header.index, index);
    EXPECT_STREQ(out.header.name, "KV_Operators");
    EXPECT_EQ(Layer(index).layer.conClassId, 7);

    short again = -1;
    // The same name leads to the same index. The flags are replaced and not added to: the layer
    // was hidden before, and afterwards only the locked flag is left. The connection class goes
    // from 7 to 9.
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("KV_Operators"), APILay_Locked, 9, &again, nullptr));
    EXPECT_EQ(again, index);
    EXPECT_EQ(Layer(index).header.flags, APILay_Locked);
    EXPECT_EQ(Layer(index).layer.conClassId, 9);

    // Names in UTF-8, and a name too long for the field is refused.
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("Höhen"), 0, 1, &index, nullptr));
    EXPECT_STREQ(Layer(index).header.name, "Höhen");
    // The preset 5 shows that a refusal sets the index to 0 and does not leave the old value for
    // the caller to use. A name of 255 characters still fits; 256 are refused.
    index = 5;
    EXPECT_EQ(APIERR_BADNAME, QM_Attribute::CreateLayer(Qm(std::string(256, 'x')), 0, 1, &index, nullptr));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(NoError, QM_Attribute::CreateLayer(Qm(std::string(255, 'x')), 0, 1, &index, nullptr));
}

TEST(CreateLayer, RefusalsArePassedOn)
{
    kvtest::AddonSession session;
    short index = 4;
    // No layer "A" exists yet, so this call takes the path that creates one. "B" is made first, so
    // that the second call takes the path that modifies a layer. Both must hand on the host's
    // error and set the index to 0.
    session.FailNext("ACAPI_Attribute_Create", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, QM_Attribute::CreateLayer(Qm("A"), 0, 1, &index, nullptr));
    EXPECT_EQ(index, 0);
    NewLayer("B", 0);
    session.FailNext("ACAPI_Attribute_Modify", APIERR_NOTEDITABLE);
    EXPECT_EQ(APIERR_NOTEDITABLE, QM_Attribute::CreateLayer(Qm("B"), 0, 1, &index, nullptr));
    EXPECT_EQ(index, 0);
}

TEST(CheckLayer, AVisibleLayerNeedsNoDialog)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    // No alert is scripted because none should come: the flag used here neither hides nor locks
    // the layer.
    EXPECT_TRUE(QM_Attribute::CheckLayer(NewLayer("Open", APILay_NotMyCtrl)));
}

TEST(CheckLayer, ShowUnlockOrCancel)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    // The third flag has nothing to do with visibility. It must still be there after button 1 has
    // removed the hidden and locked flags.
    const short hidden = NewLayer("Hidden", APILay_Hidden | APILay_Locked | APILay_ForceToWire);
    user->Alert(1, "The chosen layer is hidden and/or blocked.");
    EXPECT_TRUE(QM_Attribute::CheckLayer(hidden));
    EXPECT_EQ(Layer(hidden).header.flags, APILay_ForceToWire);

    const short locked = NewLayer("Locked", APILay_Locked);
    // Button 2 cancels: the answer is false and the layer stays locked.
    user->Alert(2);
    EXPECT_FALSE(QM_Attribute::CheckLayer(locked));
    EXPECT_EQ(Layer(locked).header.flags, APILay_Locked);

    // The user agrees, but the host refuses the change. The layer is still locked, so the answer
    // has to be false.
    user->Alert(1);
    session.FailNext("ACAPI_Attribute_Modify", APIERR_GENERAL);
    EXPECT_FALSE(QM_Attribute::CheckLayer(locked));
    EXPECT_EQ(Layer(locked).header.flags, APILay_Locked);
}

TEST(CheckLayer, ADeletedLayerIsReported)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    const short gone = NewLayer("Gone", 0);
    // The head is read while the layer still exists, since deleting needs it. The index in gone
    // stays and now points to nothing.
    API_Attr_Head head = Layer(gone).header;
    ASSERT_EQ(NoError, ACAPI_Attribute_Delete(&head));
    // Button 1 only closes this message. Unlike with the hidden layer there is nothing to unlock,
    // so the result is false.
    user->Alert(1, "The former layer of this tool has been deleted. Please choose another layer.");
    EXPECT_FALSE(QM_Attribute::CheckLayer(gone));
}

TEST(GetName, UnicodeOrCText)
{
    kvtest::AddonSession session;
    QM_String name = Qm("x");
    ASSERT_EQ(NoError, QM_Attribute::GetName(2, API_MaterialID, name));
    EXPECT_EQ(Utf8(name), "Grass");
    // The old text is put back so that the failed read can be seen to empty the name rather than
    // leave it.
    name = Qm("x");
    EXPECT_NE(NoError, QM_Attribute::GetName(999, API_MaterialID, name));
    EXPECT_EQ(name.length, 0u);
    session.FailNext("ACAPI_Attribute_Get", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, QM_Attribute::GetName(1, API_PenID, name));

    QM_Attribute held;
    std::memset(&held.attribute, 0, sizeof held.attribute);
    held.attribute.header.typeID = API_MaterialID;
    held.attribute.header.index = 2;
    ASSERT_EQ(NoError, ACAPI_Attribute_Get(&held.attribute));
    EXPECT_EQ(Utf8(held.GetHeaderName()), "Grass");
    // An index of 0 gives an empty name, although nothing else in the record has changed since
    // "Grass" was read from it.
    held.attribute.header.index = 0;
    EXPECT_EQ(held.GetHeaderName().length, 0u);
}

TEST(LayerState, ReplacesTheWholeFlagWord)
{
    kvtest::AddonSession session;
    // 0x0100 lies outside the four flags a state can set. The first case expects 0, so this bit
    // has to go too: the word is overwritten, not merged.
    const short l = NewLayer("State", APILay_Hidden | APILay_Locked | 0x0100);
    struct Case {
        QM_LayerState state;
        // The members of the state stand in the order hidden, locked, not my control, force to
        // wire, as the expected flags show. Each case starts from the flags the one before it
        // left, so flags that are no longer wanted must be cleared as well.
        UInt32 flags;
    } cases[] = {
        {{false, false, false, false}, 0},
        {{true, false, false, false}, APILay_Hidden},
        {{false, true, false, false}, APILay_Locked},
        {{true, true, true, true}, APILay_Hidden | APILay_Locked | APILay_NotMyCtrl | APILay_ForceToWire},
        {{false, false, false, true}, APILay_ForceToWire},
    };
    for (const Case& c : cases) {
        c.state.SetFromName(Qm("State"));
        EXPECT_EQ(Layer(l).header.flags, c.flags);
    }
    // A missing layer and a refused change are not reported and change nothing.
    QM_LayerState{true, true, false, false}.SetFromName(Qm("Nowhere"));
    session.FailNext("ACAPI_Attribute_Modify", APIERR_GENERAL);
    QM_LayerState{true, false, false, false}.SetFromName(Qm("State"));
    // The last case of the loop left this flag, and the refused change must not have touched it.
    EXPECT_EQ(Layer(l).header.flags, APILay_ForceToWire);
}

// --- previews ---------------------------------------------------------------------------------

namespace {

// The sizes here fix the coordinates expected below. The user item is 40 by 30, so its fill runs
// from 0 to 39 and from 0 to 29. The list has one column 200 wide with rows 20 high, so a line
// across the cell ends at 199.
const char* kLayouts = R"([
  {"type": "GDLG", "id": 32601, "size": [300, 120], "items": [
    {"n": 1, "kind": "button", "rect": [200, 90, 80, 24], "text": "OK"},
    {"n": 2, "kind": "useritem", "rect": [10, 10, 40, 30]},
    {"n": 3, "kind": "listbox", "rect": [60, 10, 220, 60], "tabs": [[0, 200]], "rowHeight": 20}
  ]}
])";

class PreviewSession : public kvtest::AddonSession {
public:
    PreviewSession()
    {
        // The test layout is added to the add-on's own resources and the whole list is loaded, so
        // the add-on's dialogs remain available beside dialog 32601.
        nlohmann::json all = nlohmann::json::parse(KV_AddonResources());
        all.push_back({{"file", "test.json"}, {"content", nlohmann::json::parse(kLayouts)}});
        std::string error;
        EXPECT_TRUE(LoadAddonResources(all.dump().c_str(), &error)) << error;
    }
};

// The dialog callback is a plain function and cannot carry captures, so the drawing code of the
// current run is passed to it through these two globals.
std::function<void(DGUserUpdateData*)> gUser;
std::function<void(DGListUpdateData*)> gCell;

short CallBack(short message, short dialID, short item, DGUserData, DGMessageData data)
{
    switch (message) {
    case DG_MSG_INIT:
        // With this flag the first column of the list is drawn by the callback. The inserted row
        // is needed too, because without a row there would be no cell to draw.
        DGListSetTabFieldUpdateFlag(dialID, 3, 1, true);
        DGListInsertItem(dialID, 3, DG_LIST_BOTTOM);
        return 0;
    case DG_MSG_UPDATE:
        if (item == 2 && gUser)
            gUser(reinterpret_cast<DGUserUpdateData*>(data));
        if (item == 3 && gCell)
            gCell(reinterpret_cast<DGListUpdateData*>(data));
        return 0;
    case DG_MSG_CLICK:
        // Returning the clicked item closes the dialog with that number, which is why RunPreview
        // expects 1 after OK.
        return item;
    default:
        return 0;
    }
}

// Runs the dialog once and returns what was drawn into the user item and the list cell.
void RunPreview(std::function<void(DGUserUpdateData*)> user, std::function<void(DGListUpdateData*)> cell,
         std::vector<DrawOp>& userOps, std::vector<DrawOp>& cellOps)
{
    kvtest::ScriptedUser script;
    gUser = std::move(user);
    gCell = std::move(cell);
    // The drawing is read inside the check, while the dialog is still open and before OK is
    // pressed. Both lists are assigned anew, so a run that draws nothing leaves them empty even if
    // the caller uses them again.
    script->Dialog(32601).Check([&](short d) {
        userOps = kvhost::dg::Drawn(d, 2);
        cellOps = kvhost::dg::Drawn(d, 3, 1, 1);
    }).OK();
    EXPECT_EQ(DGModalDialog(0, 32601, 0, &CallBack, 0), 1);
    // The functions hold references to locals of the calling test, so they are dropped before
    // those go out of scope.
    gUser = nullptr;
    gCell = nullptr;
}

// Keeps only the line operations, in drawing order, each as x and y of the start followed by x and
// y of the end.
std::vector<std::vector<float>> Lines(const std::vector<DrawOp>& ops)
{
    std::vector<std::vector<float>> out;
    for (const DrawOp& op : ops)
        if (op.op == "line")
            out.push_back(op.coords);
    return out;
}

API_Attribute LineType(short index)
{
    API_Attribute a;
    std::memset(&a, 0, sizeof a);
    a.header.typeID = API_LinetypeID;
    a.header.index = index;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    return a;
}

// Creates a line type and returns its index. Each dash item is a dash length followed by a gap, in
// the units of the period. The defining scale has an effect only together with the flag for
// scaling with the plan.
short MakeLineType(API_LtypTypeID kind, double height, std::vector<API_DashItems> dashes,
                   std::vector<API_LineItems> items, double period, UInt32 flags = 0, double defineScale = 100)
{
    API_Attribute a;
    std::memset(&a, 0, sizeof a);
    a.header.typeID = API_LinetypeID;
    // The counter gives every line type its own name, as several are made within one session.
    static int n = 0;
    std::snprintf(a.header.name, sizeof a.header.name, "Test line %d", ++n);
    a.header.flags = flags;
    a.linetype.type = kind;
    a.linetype.height = height;
    a.linetype.period = period;
    a.linetype.defineScale = defineScale;
    API_AttributeDef defs{};
    if (!dashes.empty())
        defs.ltype_dashItems = kvtest::HandleOf(dashes);
    if (!items.empty())
        defs.ltype_lineItems = kvtest::HandleOf(items);
    EXPECT_EQ(NoError, ACAPI_Attribute_Create(&a, &defs));
    // The handles made above still belong to this function after the call, so they are released
    // here.
    ACAPI_DisposeAttrDefsHdls(&defs);
    return a.header.index;
}

}  // namespace

TEST(Preview, PenSwatchIsFilledAndFramed)
{
    PreviewSession session;
    std::vector<DrawOp> user, cell;
    API_RGBColor orange{1.0, 0.5, 0.0};
    RunPreview([&](DGUserUpdateData* u) { QM_Attribute::DlgPenPreview(*u, orange, nullptr); },
        [&](DGListUpdateData* c) {
            // The rectangle is given as top, left, bottom, right, while the drawing lists x before
            // y: {2, 3, 10, 30} comes out as 3, 2, 30, 10.
            QM_Rect r{2, 3, 10, 30};
            QM_Attribute::DlgPenPreview(*c, orange, &r);
        },
        user, cell);
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].op, "fillRect");
    EXPECT_EQ(user[0].coords, (std::vector<float>{0, 0, 39, 29}));
    EXPECT_EQ(user[0].fore.red, 255);
    // 0.5 is cut off and not rounded, which gives 127.
    EXPECT_EQ(user[0].fore.green, 127);
    EXPECT_EQ(user[0].fore.blue, 0);
    EXPECT_EQ(user[1].op, "frameRect");
    EXPECT_EQ(user[1].fore.red, 0);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(cell[0].coords, (std::vector<float>{3, 2, 30, 10}));
}

TEST(Preview, DlgPreviewChoosesByAttributeType)
{
    PreviewSession session;
    std::vector<DrawOp> user, cell;
    API_Attribute fill;
    std::memset(&fill, 0, sizeof fill);
    fill.header.typeID = API_FilltypeID;
    fill.header.index = 3;
    ASSERT_EQ(NoError, ACAPI_Attribute_Get(&fill));
    RunPreview(nullptr, [&](DGListUpdateData* c) { QM_Attribute::DlgPreview(*c, fill, nullptr); }, user, cell);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_TRUE(cell[0].patterned);
    EXPECT_EQ(cell[0].pattern, std::vector<UInt8>(fill.filltype.bitPat.patt, fill.filltype.bitPat.patt + 8));
    EXPECT_EQ(cell[1].op, "frameRect");

    API_Attribute material;
    std::memset(&material, 0, sizeof material);
    material.header.typeID = API_MaterialID;
    RunPreview(nullptr, [&](DGListUpdateData* c) { QM_Attribute::DlgPreview(*c, material, nullptr); }, user, cell);
    // A material has no preview here, so not even a frame is drawn.
    EXPECT_TRUE(cell.empty());

    API_Attribute solid = LineType(1);
    RunPreview(nullptr, [&](DGListUpdateData* c) { QM_Attribute::DlgPreview(*c, solid, nullptr); }, user, cell);
    ASSERT_EQ(Lines(cell).size(), 1u);
    EXPECT_EQ(Lines(cell)[0], (std::vector<float>{0, 9, 199, 9}));  // cell 200 x 20
}

TEST(Preview, ShortDashesStayOnePixelLong)
{
    PreviewSession session;
    const short dashed = MakeLineType(APILine_DashedLine, 0, {{0.1, 2.0}}, {}, 2.1);
    API_Attribute lt = LineType(dashed);
    std::vector<DrawOp> user, cell;
    RunPreview(nullptr, [&](DGListUpdateData* c) {
        // 20 wide and 10 high, so the line runs at y = 5 in place of the 9 used in a full cell.
        QM_Rect r{0, 0, 10, 20};
        QM_Attribute::DlgLineTypePreview(*c, lt.linetype, &r);
    }, user, cell);
    const auto lines = Lines(cell);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
        EXPECT_GE(l[2] - l[0], 1.0f);
        EXPECT_EQ(l[1], 5.0f);
    }
    // s = 2.822: dash 0.28 px from 0, gap 5.64 px: the next dash starts at snap(5.926) = 6.
    EXPECT_EQ(lines[0], (std::vector<float>{0, 5, 1, 5}));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1][0], 6.0f);
}

TEST(Preview, HighLineTypesAreShrunk)
{
    PreviewSession session;
    // Height 5.644: s = 1.411 pixels per unit; dashes of 10 units become 14.11 pixels.
    const short dashed = MakeLineType(APILine_DashedLine, 5.644, {{10.0, 10.0}}, {}, 20);
    API_Attribute lt = LineType(dashed);
    std::vector<DrawOp> user, cell;
    RunPreview(nullptr, [&](DGListUpdateData* c) { QM_Attribute::DlgLineTypePreview(*c, lt.linetype, nullptr); }, user,
        cell);
    const auto lines = Lines(cell);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<float>{0, 9, 14, 9}));
    EXPECT_EQ(lines[1][0], 28.0f);  // snap(28.22)
    EXPECT_EQ(lines[1][2], 42.0f);  // snap(42.33)
    // Dashes start every 28.22 pixels. The eighth starts at 197.54 and would end at 211.65, so it
    // is cut at 199.
    EXPECT_EQ(lines.back()[2], 199.0f);  // the last dash ends at the right edge

    // Scaling with the plan: k = 1000 / 500 = 2, H·k = 11.288, s = 2 · 7.963684 / 11.288.
    const short scaled = MakeLineType(APILine_DashedLine, 5.644, {{10.0, 10.0}}, {}, 20, APILine_ScaleWithPlan, 500);
    API_Attribute lt2 = LineType(scaled);
    RunPreview(nullptr, [&](DGListUpdateData* c) { QM_Attribute::DlgLineTypePreview(*c, lt2.linetype, nullptr); }, user,
        cell);
    ASSERT_FALSE(Lines(cell).empty());
    // The factor 2 is cancelled by the shrinking: 2 · 7.963684 / 11.288 is 1.411 again, so the
    // first dash is the same 14 pixels long as without scaling.
    EXPECT_EQ(Lines(cell)[0], (std::vector<float>{0, 9, 14, 9}));
    // A defining scale of 0 cannot scale: drawn as without the flag.
    const short zero = MakeLineType(APILine_DashedLine, 5.644, {{10.0, 10.0}}, {}, 20, APILine_ScaleWithPlan, 0);
    API_Attribute lt3 = LineType(zero);
    RunPreview(nullptr, [&](DGListUpdateData* c) { QM_Attribute::DlgLineTypePreview(*c, lt3.linetype, nullptr); }, user,
        cell);
    ASSERT_FALSE(Lines(cell).empty());
    EXPECT_EQ(Lines(cell)[0], (std::vector<float>{0, 9, 14, 9}));
}

TEST(Preview, SymbolLinesAreClippedAtTheRightEdge)
{
    PreviewSession session;
    // One period holds a separator tick, a slanted line and a circle, so each kind of item is
    // drawn by the same call.
    API_LineItems tick{};
    tick.itemType = APILine_SeparatorItem;
    tick.itemPos = 0;
    API_LineItems slant{};
    slant.itemType = APILine_LineItem;
    slant.itemBegC = {0, 0};
    slant.itemEndC = {4, 2};
    API_LineItems circle{};
    circle.itemType = APILine_CircItem;
    circle.itemCenter = {1, 0};
    circle.itemRadius = 0.5;
    const short symbol = MakeLineType(APILine_SymbolLine, 1.0, {}, {tick, slant, circle}, 3.0);
    API_Attribute lt = LineType(symbol);
    std::vector<DrawOp> user, cell;
    RunPreview(nullptr, [&](DGListUpdateData* c) {
        QM_Rect r{0, 0, 10, 20};
        QM_Attribute::DlgLineTypePreview(*c, lt.linetype, &r);
    }, user, cell);
    // s = 2.822; periods start at 0, 8.466 and 16.932.
    const auto lines = Lines(cell);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (std::vector<float>{0, 9, 0, 1}));  // tick ±4 px about y0 = 5
    // The end (4, 2) becomes 11.288 and 5 + 5.644 = 10.644, both snapped to 11. That is below the
    // rectangle's bottom at 10: only the right edge cuts.
    EXPECT_EQ(lines[1], (std::vector<float>{0, 5, 11, 11}));
    for (const auto& l : lines) {
        EXPECT_LE(l[0], 20.0f);
        EXPECT_LE(l[2], 20.0f);
    }
    // The third period's slant (17 to 28) is cut at x = 20.
    bool cut = false;
    for (const auto& l : lines)
        cut = cut || (l[0] == 17.0f && l[2] == 20.0f);
    EXPECT_TRUE(cut);
    int arcs = 0;
    for (const DrawOp& op : cell)
        arcs += op.op == "arc";
    // Lines are shortened at the edge, but a circle that does not fit is left out whole. The
    // second one ends at 8.466 + 4.233 = 12.699 and is still drawn.
    EXPECT_EQ(arcs, 2);  // the third circle would reach past x = 20 (snap(21.165))
}

TEST(Preview, ARefusedDefinitionDrawsNothing)
{
    PreviewSession session;
    API_Attribute solid = LineType(1);
    std::vector<DrawOp> user, cell;
    RunPreview(nullptr, [&](DGListUpdateData* c) {
        // The failure is set up inside the callback, directly before the preview, so that no
        // earlier call made while the dialog opens can use it up.
        kvhost::CurrentSession().FailNext("ACAPI_Attribute_GetDef", APIERR_GENERAL);
        QM_Attribute::DlgLineTypePreview(*c, solid.linetype, nullptr);
    }, user, cell);
    EXPECT_TRUE(cell.empty());
}
