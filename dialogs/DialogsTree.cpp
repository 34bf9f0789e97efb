// The tree settings pair and the tree's 2D symbol pair.
#include "DialogsTree.h"

#include "EntryPoints.h"
#include "Errors.h"
#include "QM_Dialogs.h"
#include "QM_Fonts.h"
#include "QM_General.h"
#include "QM_Image.h"
#include "QM_LibPart.h"
#include "QM_Params.h"
#include "QM_StringUnits.h"
#include "Tree.h"

#include "API/HostErrors.h"
#include "API/UserInterface.h"

#include <array>
#include <limits>

namespace {

constexpr short kExtendedDialog = 32525;
constexpr short kCompactDialog = 32564;
constexpr short kExtendedTypeDialog = 32526;
constexpr short kCompactTypeDialog = 32565;

// Texts of list 32540.
constexpr QM_Long kGeometryText = 113;
constexpr QM_Long kDiameterText = 114;
constexpr QM_Long kBranchesText = 115;
constexpr QM_Long kComplexityText = 116;
constexpr QM_Long kMaterialsText = 117;
constexpr QM_Long kSymbolText = 118;
constexpr QM_Long kPensText = 124;
constexpr QM_Long kShadowsText = 125;
constexpr QM_Long kSymbolTextText = 126;
constexpr QM_Long kShowTextText = 127;
constexpr QM_Long kStylesText = 145;
constexpr QM_Long kFirstTrunkStyle = 146;   // 146 to 148, then "Custom" 149
constexpr QM_Long kCustomText = 149;
constexpr QM_Long kFirstLeavesStyle = 150;  // 150 to 153, then "Custom" 149
constexpr QM_Long kDoubleText = 154;
constexpr QM_Long kTrunkText = 155;
constexpr QM_Long kLeavesText = 156;
constexpr QM_Long kTreeTitle = 157;
constexpr QM_Long kLoadText = 158;
constexpr QM_Long kSaveText = 159;
constexpr QM_Long kPartFileText = 164;
constexpr QM_Long kTypeTitle = 25;  // list 32550

constexpr short kSymbolPictures = 32660;  // + symbol type
// The counts include the closing "Custom" entry. Popup positions start at 1, so the position of
// the custom entry equals the count: 4 for the trunk, 5 for the leaves. Adding a style means
// changing the count, the custom position and the part table together.
constexpr short kTrunkEntries = 4;
constexpr short kLeavesEntries = 5;
constexpr short kCustomTrunkEntry = 4;
constexpr short kCustomLeavesEntry = 5;
// A leaf type in the record counts from 0 and uses -1 for custom, while the popup counts from 1.
// The trunk style needs no such value, because the record holds the popup position itself.
constexpr short kCustomLeafType = -1;
constexpr short kStyle2LeavesEntry = 3;
constexpr char const* kTrunkParts[] = {"YT_Trunk_01", "YT_Trunk_02", "YT_Trunk_03"};
constexpr char const* kLeavesParts[] = {"YT_Leaves_00", "YT_Leaves_01", "YT_Leaves_02", "YT_Leaves_01"};
constexpr char const* kTreePartName = "YT_TREE";
constexpr char const* kSettingsSubType = "YT_Settings_SubType";
constexpr char const* kSpacers[] = {"YT_TREE_sp0", "YT_TREE_sp1", "YT_TREE_sp2", "YT_TREE_sp3"};
constexpr Int16 kSpacerFlag = 0x80;

// The allowed pairs of branches and depth; the hanging form keeps to depth 2 and 7 branches.
constexpr QM_Long kHangingDepth = 2;
constexpr QM_Long kHangingBranches = 7;
constexpr double kHangingSteepest = -15.0;
constexpr double kLowestRising = 20.0;

// The initialisers are positional, so both layouts must list their item numbers in the member
// order of TreeDlgItems. A number that stands twice gives two members the same dialog item.
constexpr TreeDlgItems kExtendedItems = {
    6, 6, 8, 10, 11, 12, 13,              // geometry
    15, 15, 18, 19,                       // branches
    20, 20, 23, 24,                       // depth
    25, 25, 26, 27, 28, 29, 30, 31,       // styles
    32, 33, 34, 35, 36,
    37, 37, 38, 40, 39, 41,               // materials
    42, 42, 43, 44,                       // 2D symbol
    45, 45, 48, 49, 51, 52};              // settings, layer, switch
constexpr TreeDlgItems kCompactItems = {
    5, 6, 8, 10, 11, 12, 13,
    15, 16, 19, 20,
    21, 22, 25, 26,
    27, 28, 29, 30, 31, 32, 33, 34,
    35, 36, 37, 38, 39,
    40, 41, 42, 44, 43, 45,
    46, 47, 48, 49,
    50, 51, 54, 55, 58, 59};

using K = DlgKind;

// The values both layouts show as plain items; branches, depth and the two styles follow
// their own rules.
constexpr DlgItem kExtendedValues[] = {
    {kExtendedItems.height, 24, K::Real},         {kExtendedItems.angle, 25, K::Real},
    {kExtendedItems.diameter, 26, K::Length},     {kExtendedItems.resolution, 21, K::Integer},
    {kExtendedItems.doubled, 6, K::Check},        {kExtendedItems.trunkMaterial, 4, K::Material},
    {kExtendedItems.leafMaterial, 5, K::Material}, {kExtendedItems.layer, 7, K::Layer}};
// Same fields and kinds as in the extended table; the item numbers alone differ. The middle number
// is the field's index in the record's field list, so a value added to one layout needs its row in
// the other too.
constexpr DlgItem kCompactValues[] = {
    {kCompactItems.height, 24, K::Real},          {kCompactItems.angle, 25, K::Real},
    {kCompactItems.diameter, 26, K::Length},      {kCompactItems.resolution, 21, K::Integer},
    {kCompactItems.doubled, 6, K::Check},         {kCompactItems.trunkMaterial, 4, K::Material},
    {kCompactItems.leafMaterial, 5, K::Material}, {kCompactItems.layer, 7, K::Layer}};

// Positional like the tree's item lists: the two layouts must keep the same member order, and a
// repeated number makes two members share one item.
constexpr TreeTypeDlgItems kExtendedTypeItems = {3,  9,  9,  10, 11, 13, 14, 15, 16, 17, 18, 19,
                                                 19, 21, 23, 24, 24, 25, 26, 27, 29, 32, 33, 34};
constexpr TreeTypeDlgItems kCompactTypeItems = {3,  9,  10, 11, 12, 14, 15, 16, 17, 18, 19, 20,
                                                21, 23, 25, 26, 27, 28, 29, 30, 32, 35, 36, 37};

// The symbol's pens are fields in pairs: the number typed and the pen in its control. The
// symbol type and the font follow their own rules.
constexpr std::array<DlgItem, 15> TypeValues(TreeTypeDlgItems const& at)
{
    // Building both tables from one list keeps the layouts on the same 15 fields. The other two
    // entries of kTypeFields, 8 and 30, are the symbol type and the font, which Fill and Read move
    // by hand.
    return {{{at.crownNumber, 13, K::Integer},   {at.crownPen, 9, K::PenPicker},
             {at.outlineNumber, 14, K::Integer}, {at.outlinePen, 10, K::PenPicker},
             {at.shadowNumber, 15, K::Integer},  {at.shadowPen, 11, K::PenPicker},
             {at.shadow2Number, 16, K::Integer}, {at.shadow2Pen, 12, K::PenPicker},
             {at.shadow, 17, K::Check},          {at.direction, 27, K::Real},
             {at.showText, 18, K::Check},        {at.text, 29, K::Text},
             {at.size, 28, K::Real},             {at.textPen, 19, K::PenPicker},
             {at.textPenNumber, 20, K::Integer}}};
}
// Items() hands out a pointer into these arrays, so they need static lifetime and must not become
// locals.
constexpr auto kExtendedTypeValues = TypeValues(kExtendedTypeItems);
constexpr auto kCompactTypeValues = TypeValues(kCompactTypeItems);
// The symbol types run from 1 to 6 and belong to six radio items with consecutive numbers,
// starting at firstRadio.
constexpr short kSymbolTypes = 6;
// The fields the 2D pair edits.
constexpr short kTypeFields[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 27, 28, 29, 30};

// Clamps to the 32 bits a dialog item takes. A count of 3,000,000,000 becomes 2,147,483,647, where
// a plain cast would wrap it to a negative number.
Int32 Item32(QM_Long v)
{
    constexpr QM_Long kLow = std::numeric_limits<Int32>::min(), kHigh = std::numeric_limits<Int32>::max();
    return Int32(std::max<QM_Long>(kLow, std::min<QM_Long>(v, kHigh)));
}

}  // namespace

// --- The tree settings pair ---------------------------------------------------------------------

bool TreeDlgValues::Show(void* rec, short resID, DGDialCallBack callback)
{
    // Without a record there is nothing to edit or to write back to, so the call ends with false
    // before a dialog opens.
    if (!rec)
        return false;
    Begin(rec);
    return DlgRunModal(*this, resID, callback);
}

// Puts the working copy into the items, both on opening and after a loaded settings part. It
// relies on Fill having set the value table and filled the popups. Part names and previews are not
// covered: SetCustomTrunk and SetCustomLeave must follow, since they go by the popup selections
// made here.
void TreeDlgValues::SetValues(TreeDlgItems const& at)
{
    const short d = dialogId;
    DlgLoad(d, values, work);
    DGSetItemValLong(d, at.branchSlider, Item32(work.branches));
    DGSetItemValLong(d, at.branchField, Item32(work.branches));
    // The hanging form has depth 2 whatever the record holds.
    const QM_Long depth = work.angle < 0 ? kHangingDepth : work.depth;
    DGSetItemValLong(d, at.depthSlider, Item32(depth));
    DGSetItemValLong(d, at.depthField, Item32(depth));
    DGPopUpSelectItem(d, at.trunkPopup, work.style);
    // Leaf types 0 to 3 become entries 1 to 4. Custom needs its own case: -1 plus 1 would give 0,
    // which is no entry, instead of 5.
    const short leaves = work.leafType == kCustomLeafType ? kCustomLeavesEntry : short(work.leafType + 1);
    DGPopUpSelectItem(d, at.leavesPopup, leaves);
    // The picture's resource number is the base plus the symbol type, so type 2 shows picture
    // 32662. It is taken from the add-on's own resources.
    DGSetItemImage(d, at.symbolPicture, ACAPI_GetOwnResModule(), short(kSymbolPictures + work.symbolType));
}

// Prepares a freshly opened layout. The order matters: the item list and value table come first
// because the later steps use them, popups are filled and controls bound before SetValues sets
// them, and the two part refreshes come last because they read the popup selections.
void TreeDlgValues::Fill(TreeDlgItems const& at, DlgTable shown)
{
    items = &at;
    values = shown;
    const short d = dialogId;
    DlgSetButtonTexts(d);
    DGSetDialogTitle(d, DlgText(kDlgTextStrings, kTreeTitle));
    const std::pair<short, QM_Long> texts[] = {
        {at.geometryTitle, kGeometryText}, {at.diameterText, kDiameterText},   {at.branchesTitle, kBranchesText},
        {at.depthTitle, kComplexityText},  {at.stylesTitle, kStylesText},      {at.trunkText, kTrunkText},
        {at.leavesText, kLeavesText},      {at.doubled, kDoubleText},          {at.materialsTitle, kMaterialsText},
        {at.trunkMaterialText, kTrunkText}, {at.leavesMaterialText, kLeavesText}, {at.symbolTitle, kSymbolText},
        {at.settingsTitle, kTreeTitle},    {at.load, kLoadText},               {at.save, kSaveText}};
    // The texts are set in list order, so where two entries name the same item the later text is
    // the one that stays.
    for (auto const& [item, text] : texts)
        DGSetItemText(d, item, DlgText(kDlgTextStrings, text));
    // Starting from an empty popup keeps the entries at positions 1 to 4, whatever the dialog
    // resource brought along; the style numbers depend on these positions.
    DGPopUpDeleteItem(d, at.trunkPopup, DG_ALL_ITEMS);
    for (short i = 0; i < kTrunkEntries; ++i) {
        DGPopUpInsertItem(d, at.trunkPopup, DG_LIST_BOTTOM);
        // Steps 0 to 2 take texts 146 to 148. The last step, 3, would run into the first leaves
        // style at 149 plus 1 if the list grew, so the custom text is picked by position and not
        // by counting on.
        DGPopUpSetItemText(d, at.trunkPopup, DG_LIST_BOTTOM,
                           DlgText(kDlgTextStrings, i + 1 < kTrunkEntries ? kFirstTrunkStyle + i : kCustomText));
    }
    DGPopUpDeleteItem(d, at.leavesPopup, DG_ALL_ITEMS);
    // Same scheme as the trunk: steps 0 to 3 give texts 150 to 153, and step 4 gives the custom
    // text 149, which does not follow on from them.
    for (short i = 0; i < kLeavesEntries; ++i) {
        DGPopUpInsertItem(d, at.leavesPopup, DG_LIST_BOTTOM);
        DGPopUpSetItemText(d, at.leavesPopup, DG_LIST_BOTTOM,
                           DlgText(kDlgTextStrings, i + 1 < kLeavesEntries ? kFirstLeavesStyle + i : kCustomText));
    }
    DlgBindControl(d, at.trunkMaterial, APIUserControlType_Material);
    DlgBindControl(d, at.leafMaterial, APIUserControlType_Material);
    DlgBindControl(d, at.layer, APIUserControlType_Layer);
    SetValues(at);
    SetCustomTrunk();
    SetCustomLeave();
}

// Brings the working copy up to date with the items and leaves the caller's record alone; Detect
// does the comparing. The symbol type is not read, because the 2D pair writes it straight into the
// working copy.
void TreeDlgValues::Read(TreeDlgItems const& at)
{
    const short d = dialogId;
    DlgStore(d, values, work);
    work.branches = DGGetItemValLong(d, at.branchField);
    // Slider and field are separate members of the record, so each is read from its own item even
    // though SetBranches and SetDepth keep them equal.
    work.branchesSlider = DGGetItemValLong(d, at.branchSlider);
    work.depth = DGGetItemValLong(d, at.depthField);
    work.depthSlider = DGGetItemValLong(d, at.depthSlider);
    work.style = DGPopUpGetSelected(d, at.trunkPopup);
    const short leaves = DGPopUpGetSelected(d, at.leavesPopup);
    // The reverse of SetValues: entry 5 gives -1, entry 1 gives 0 and entry 4 gives 3. With no
    // selection, entry 0 also ends as -1, which agrees with SetCustomPart treating it as custom.
    work.leafType = leaves == kCustomLeavesEntry ? kCustomLeafType : short(leaves - 1);
    // The custom names stay those of the working copy: the name fields hold 30 characters, and
    // a longer name read back from them would name no part.
}

// Compares the working copy with the caller's record field by field, and both updates the record
// and raises the flag where they differ. Flags are never cleared here, so those raised earlier by
// the 2D pair survive. Read must have run first, or the comparison uses old values.
void TreeDlgValues::Detect()
{
    for (auto const& f : DlgFields<TreeData>::list)
        if (DlgCopyIfDiffers(*record, work, f))
            changed[f.index] = true;
}

void TreeDlgValues::SetCustomTrunk() { SetCustomPart(true); }
void TreeDlgValues::SetCustomLeave() { SetCustomPart(false); }

// Makes the name, the choose button and the preview follow the popup. A listed style shows its
// fixed part, and the custom entry shows the name in the working copy. The working copy itself is
// not changed, so a custom name is still there after the user tries a listed style and comes back.
void TreeDlgValues::SetCustomPart(bool trunk)
{
    // The item list is set by Fill; before that there is no layout to address.
    if (!items)
        return;
    TreeDlgItems const& at = *items;
    const short choose = trunk ? at.trunkChoose : at.leavesChoose;
    const short customEntry = trunk ? kCustomTrunkEntry : kCustomLeavesEntry;
    // Disabled first and enabled again in the custom branch, so the button is live just where
    // choosing a part has an effect.
    DGSetItemEnable(dialogId, choose, false);
    const short entry = DGPopUpGetSelected(dialogId, trunk ? at.trunkPopup : at.leavesPopup);
    QM_String name;
    // Trunk entries 1 to 3 map to table slots 0 to 2, leaves entries 1 to 4 to slots 0 to 3. The
    // lower bound matters as well: with no selection the entry is 0, which would index slot -1.
    if (entry >= 1 && entry < customEntry) {
        name = QM_String(trunk ? kTrunkParts[entry - 1] : kLeavesParts[entry - 1]);
    } else {
        name = trunk ? work.customTrunk : work.customLeaves;
        DGSetItemEnable(dialogId, choose, true);
    }
    DGSetItemText(dialogId, trunk ? at.trunkName : at.leavesName, QM_ToUniString(name));
    (trunk ? trunkPreviewIndex : leavesPreviewIndex) = QM_LibPart::Index(name, APILib_ObjectID);
    // The redraw comes after the new index is stored, because Update draws from that index when
    // the item asks to be painted.
    DGRedrawItem(dialogId, trunk ? at.trunkPreview : at.leavesPreview);
}

// Sets both members and both items, so slider and field cannot drift apart. It does not check the
// limits against the depth; that lets Change use it to correct a pair without one correction
// setting off another.
void TreeDlgValues::SetBranches(TreeDlgItems const& at, QM_Long n)
{
    work.branches = work.branchesSlider = n;
    DGSetItemValLong(dialogId, at.branchSlider, Item32(n));
    DGSetItemValLong(dialogId, at.branchField, Item32(n));
}

void TreeDlgValues::SetDepth(TreeDlgItems const& at, QM_Long c)
{
    work.depth = work.depthSlider = c;
    DGSetItemValLong(dialogId, at.depthSlider, Item32(c));
    DGSetItemValLong(dialogId, at.depthField, Item32(c));
}

// Lets the user pick a library part for the trunk or the leaves. The name is a reference into the
// working copy, so it is assigned only once the choice has proved usable; a cancel or a failure
// leaves name and preview as they were.
void TreeDlgValues::Choose(TreeDlgItems const& at, bool trunk)
{
    QM_String& name = trunk ? work.customTrunk : work.customLeaves;
    // The current part's index goes in with the call and the chosen one comes back in the same
    // variable.
    QM_Long index = QM_LibPart::Index(name, APILib_ObjectID);
    const GSErrCode err = QM_Dialog::ObjectSettings(&index, nullptr, API_ObjectID,
                                                    trunk ? kTreeTrunkVariation : kTreeLeavesVariation, true);
    if (err == APIERR_CANCEL)
        return;
    QM_String chosen;
    // The checks run left to right: the name is looked up only for a successful call with an index
    // of at least 1. A cancel has already left without a message, since it is no error.
    if (err != NoError || index < 1 || !QM_LibPart::DocuName(index, chosen)) {
        Errors(Err_ObjectSettings, -1);
        return;
    }
    name = chosen;
    DGSetItemText(dialogId, trunk ? at.trunkName : at.leavesName, QM_ToUniString(chosen));
    (trunk ? trunkPreviewIndex : leavesPreviewIndex) = index;
    DGRedrawItem(dialogId, trunk ? at.trunkPreview : at.leavesPreview);
}

// A result of 0 leaves the dialog open, which is what choosing, loading, saving and the symbol
// button need. Switch, cancel and OK return what their helpers decide.
short TreeDlgValues::Click(TreeDlgItems const& at, short item)
{
    if (item == at.trunkChoose || item == at.leavesChoose) {
        Choose(at, item == at.trunkChoose);
    } else if (item == at.symbolButton) {
        // The 2D pair works on this dialog's working copy, not on the caller's record, so
        // cancelling the tree dialog later also drops the symbol changes. The current flags travel
        // in and out with it, so that flags raised earlier are kept.
        TreeDataChg flags;
        std::copy(std::begin(changed), std::end(changed), flags.flags);
        DlgHandleExitTreeType(work, flags);
        std::copy(std::begin(flags.flags), std::end(flags.flags), changed);
        DGSetItemImage(dialogId, at.symbolPicture, ACAPI_GetOwnResModule(), short(kSymbolPictures + work.symbolType));
    } else if (item == at.load) {
        // LoadTree replaces values in the working copy alone, so the items have to be set again.
        // SetValues goes first, as the other two read the popups it selects.
        if (LoadTree()) {
            SetValues(at);
            SetCustomTrunk();
            SetCustomLeave();
        }
    } else if (item == at.save) {
        // Values typed since the dialog opened are still only in the items; without this read the
        // saved part would hold old ones.
        Read(at);
        SaveTree();
    } else {
        if (item == at.switchItem) {
            // The layout is about to close, so its items are read into the working copy first.
            // Cancel skips this.
            Read(at);
            return DlgSwitchClick(*this);
        }
        if (item == kDlgItemCancel)
            return DlgCancelClick(*this);
        if (item == kDlgItemOK)
            return DlgOKClick(*this, at.layer);
    }
    return 0;
}

// Keeps the values consistent while the user edits. Up to 3 branches allow any depth, 4 allow
// depth 4, 5 to 7 allow depth 3, and 8 or more allow depth 2. The value just edited wins and the
// other one gives way, so both branches below must express the same limits.
void TreeDlgValues::Change(TreeDlgItems const& at, short item)
{
    const short d = dialogId;
    if (item == at.branchSlider || item == at.branchField) {
        // Read from whichever of the two was moved; SetBranches then brings the other into line.
        // With 6 branches and depth 5, for example, the depth drops to 3.
        const QM_Long n = DGGetItemValLong(d, item);
        SetBranches(at, n);
        const QM_Long c = DGGetItemValLong(d, at.depthField);
        if (n >= 5 && n <= 7 && c >= 4)
            SetDepth(at, 3);
        else if (n >= 8 && c >= 3)
            SetDepth(at, 2);
        else if (n == 4 && c >= 5)
            SetDepth(at, 4);
    } else if (item == at.depthSlider || item == at.depthField) {
        // A negative angle marks the hanging form, where any depth entered goes back to 2. The
        // angle is taken from its item because the working copy may still hold the value from
        // before the last edit.
        if (DGGetItemValDouble(d, at.angle) < 0) {
            SetDepth(at, kHangingDepth);
            return;
        }
        const QM_Long c = DGGetItemValLong(d, item);
        SetDepth(at, c);
        const QM_Long n = DGGetItemValLong(d, at.branchField);
        // The same limits seen from the depth: going to depth 4 with 6 branches cuts them to 4,
        // and going to depth 3 with 9 branches cuts them to 7.
        if (c >= 5 && n >= 4)
            SetBranches(at, 3);
        else if (c == 4 && n >= 5)
            SetBranches(at, 4);
        else if (c == 3 && n >= 8)
            SetBranches(at, 7);
    } else if (item == at.angle) {
        // Angles between -15 and 20 are not kept: -5 becomes -15 and 10 becomes 20, while -40 and
        // 30 stay. A negative angle also sets depth 2, 7 branches and the third leaves style,
        // whose name and preview SetCustomLeave then refreshes.
        const double angle = DGGetItemValDouble(d, at.angle);
        if (angle < 0) {
            SetDepth(at, kHangingDepth);
            SetBranches(at, kHangingBranches);
            DGPopUpSelectItem(d, at.leavesPopup, kStyle2LeavesEntry);
            SetCustomLeave();
            if (angle > kHangingSteepest)
                DGSetItemValDouble(d, at.angle, kHangingSteepest);
        } else if (angle < kLowestRising) {
            DGSetItemValDouble(d, at.angle, kLowestRising);
        }
    } else if (item == at.trunkPopup) {
        SetCustomTrunk();
    } else if (item == at.leavesPopup) {
        SetCustomLeave();
    }
}

// Paints the two previews from the indexes stored by SetCustomPart and Choose. An index below 1
// means that no part was found, and nothing is drawn for it.
void TreeDlgValues::Update(TreeDlgItems const& at, short item, DGMessageData data)
{
    auto* update = reinterpret_cast<DGUserUpdateData*>(data);
    if (item == at.trunkPreview || item == at.leavesPreview) {
        const QM_Long index = item == at.trunkPreview ? trunkPreviewIndex : leavesPreviewIndex;
        if (index >= 1)
            (void)QM_Image::DlgPreview(update, index, false);
    }
}

// --- Saving and loading settings parts ------------------------------------------------------------

bool TreeDlgValues::SaveTreeName(QM_Location& location)
{
    // Offers a single file type, the library part with extension gsm. A false result ends SaveTree
    // without an error message.
    QM_List<QM_Dialog_SaveOnActiveLibrariesType> types;
    QM_Dialog_SaveOnActiveLibrariesType type;
    type.description = QM_FromUniString(DlgText(kDlgTextStrings, kPartFileText));
    type.extension = QM_String("gsm");
    if (!types.Append(type))
        return false;
    return QM_Dialog::SaveOnActiveLibraries(location, types, nullptr);
}

// Writes the working copy into the parameter section of the template's section list, in place, so
// that the part created from this list carries the values. False means the list has no usable
// parameter section.
bool TreeDlgValues::SaveTreeParams(QM_List<QM_LibPartSection>& sections)
{
    QM_LibPartSection* pard = nullptr;
    // The loop ends at the first parameter section, because a found section makes the second
    // condition fail.
    for (QM_Long i = 0; i < sections.count && !pard; ++i)
        if ((*sections.handle)[i].IsParameters())
            pard = &(*sections.handle)[i];
    // The section list holds the host's own parameter records for the parameter section.
    if (!pard || !pard->data)
        return false;
    auto* records = reinterpret_cast<API_AddParType**>(pard->data);
    QM_Params params;
    params.Bind(records);
    TreeWriteParams(params, work, true);
    for (char const* spacer : kSpacers) {
        const QM_Long at = params.GetParamIndex(spacer);
        // A spacer the template lacks is skipped by the range check. The flag is added with OR so
        // that the parameter's other flags remain.
        if (at >= 0 && at < params.nParams)
            (*records)[at].flags = Int16((*records)[at].flags | kSpacerFlag);
    }
    // The records belong to the section list, which still needs them for creating the part, so
    // they are detached before params goes out of scope.
    params.Bind(nullptr);
    return true;
}

// Creates a settings part as a copy of the tree part with new parameter values and another parent.
// The template and the parent subtype are looked up before the user is asked for a file, so nobody
// picks a name for a part that cannot be made.
void TreeDlgValues::SaveTree()
{
    QM_Long tree = -1;
    if (!QM_General::GetLPIdxFullLib(QM_String(kTreePartName), tree, true, QM_String(), APILib_ObjectID))
        return;
    QM_String parent;
    if (!QM_LibPart::OwnUnID(QM_String(kSettingsSubType), APILib_ObjectID, parent)) {
        Errors(Err_Subtype, -1);
        return;
    }
    QM_Location location;
    if (!SaveTreeName(location))
        return;
    QM_List<QM_LibPartSection> sections;
    // SaveTreeParams runs only if the sections could be fetched; a failure of either one, like a
    // failed creation, ends in the same error message.
    bool ok = QM_LibPart::Sections(tree, sections, nullptr) && SaveTreeParams(sections);
    if (ok) {
        // The template's ancestry goes out of the list because the new part gets its parent from
        // the subtype's ID passed to Create.
        QM_LibPart::SectionRemove(sections, kQM_SectAncestry);
        ok = QM_LibPart::Create(tree, location, sections, true, false, QM_String(), parent, true, nullptr, nullptr,
                                nullptr, true, nullptr, nullptr, nullptr);
    }
    if (!ok)
        Errors(Err_ObjectCreate, -1);
}

// Reads a settings part chosen by the user into the working copy. True tells Click to refresh the
// items; false means the working copy was not touched, either after a cancel, which stays silent,
// or after a reported error.
bool TreeDlgValues::LoadTree()
{
    QM_Long index = -1;
    const GSErrCode err = QM_Dialog::ObjectSettings(&index, nullptr, API_ObjectID, kTreeSettingsVariation, true);
    if (err == APIERR_CANCEL)
        return false;
    API_AddParType** handle = nullptr;
    if (err != NoError || index < 1 || !QM_LibPart::Params(index, &handle, nullptr, nullptr, nullptr) || !handle) {
        // A failure can come after the parameters were handed over, so the handle is disposed of
        // on this path too.
        ACAPI_DisposeAddParHdl(&handle);
        Errors(Err_ObjectSettings, -1);
        return false;
    }
    QM_Params p;
    p.Bind(handle);
    TreeReadParams(p, work);
    // Detached before the handle is freed, so that p does not keep hold of memory that is gone.
    p.Bind(nullptr);
    ACAPI_DisposeAddParHdl(&handle);
    return true;
}

// --- Layouts ------------------------------------------------------------------------------------

bool TreeDlg::ShowDialog(void* rec) { return Show(rec, kExtendedDialog, QM_GuardDialog<TreeDlg_CallBack>); }

void TreeDlg::SetItems()
{
    DlgSetBanner(dialogId, 5, gIsACNorvegian || gIsACAustrian);
    Fill(kExtendedItems, kExtendedValues);
}

DlgTable TreeDlg::Items() { return kExtendedValues; }

void TreeDlg::ReadItems() { Read(kExtendedItems); }

// Unlike ReadItems, this also carries the changes into the caller's record and flags them; Detect
// depends on the read before it.
void TreeDlg::GetItems()
{
    Read(kExtendedItems);
    Detect();
}

short TreeDlg::MsgClick(short item) { return Click(kExtendedItems, item); }
void TreeDlg::MsgChange(short item) { Change(kExtendedItems, item); }

void TreeDlg::MsgUpdate(short item, DGMessageData data)
{
    // Item 3 is a picture of this layout alone, so it is caught here and the rest goes to the
    // shared previews.
    if (item == 3)
        DlgDrawPicture(data);
    else
        Update(kExtendedItems, item, data);
}

short TreeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<TreeDlg>(message, dialID, item, userData, data);
}

bool CTreeDlg::ShowDialog(void* rec) { return Show(rec, kCompactDialog, QM_GuardDialog<CTreeDlg_CallBack>); }

void CTreeDlg::SetItems()
{
    DGSetItemText(dialogId, kDlgItemHeader, DlgHeaderText());
    Fill(kCompactItems, kCompactValues);
}

DlgTable CTreeDlg::Items() { return kCompactValues; }

void CTreeDlg::ReadItems() { Read(kCompactItems); }

void CTreeDlg::GetItems()
{
    Read(kCompactItems);
    Detect();
}

short CTreeDlg::MsgClick(short item) { return Click(kCompactItems, item); }
void CTreeDlg::MsgChange(short item) { Change(kCompactItems, item); }
void CTreeDlg::MsgUpdate(short item, DGMessageData data) { Update(kCompactItems, item, data); }

short CTreeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CTreeDlg>(message, dialID, item, userData, data);
}

// --- The 2D symbol pair ---------------------------------------------------------------------------

bool TreeTypeDlgValues::Show(short resID, DGDialCallBack callback)
{
    // The record is not an argument here: the owner sets it before showing. The working copy is
    // taken anew at each showing, so after a switch the layout starts from the values carried
    // over. The flags are left as they are.
    if (!record)
        return false;
    work = *record;
    return DlgRunModal(*this, resID, callback);
}

void TreeTypeDlgValues::Fill(TreeTypeDlgItems const& at, DlgTable shown)
{
    items = &at;
    values = shown;
    const short d = dialogId;
    DlgSetStdTexts(d, kTypeTitle);
    for (auto const& [item, text] : {std::pair<short, QM_Long>{at.pensTitle, kPensText},
                                     {at.shadowsTitle, kShadowsText},
                                     {at.textTitle, kSymbolTextText},
                                     {at.showText, kShowTextText}})
        DGSetItemText(d, item, DlgText(kDlgTextStrings, text));
    DlgBindControl(d, at.crownPen, APIUserControlType_PenWithBackground);
    DlgBindControl(d, at.outlinePen, APIUserControlType_Pen);
    DlgBindControl(d, at.shadowPen, APIUserControlType_PenWithBackground);
    DlgBindControl(d, at.shadow2Pen, APIUserControlType_PenWithBackground);
    DlgBindControl(d, at.textPen, APIUserControlType_PenWithBackground);
    TreeData const& r = *record;
    // A symbol type outside 1 to 6 would check an item that is not one of the radios. In that case
    // none is set, and Read then leaves the type as it was.
    if (r.symbolType >= 1 && r.symbolType <= kSymbolTypes)
        DGSetCheckBoxState(d, short(at.firstRadio + r.symbolType - 1), true);
    Load(values);
    QM_Fonts::SetDlgPopUp(d, at.font, r.font);
}

void TreeTypeDlgValues::Read(TreeTypeDlgItems const& at)
{
    const short d = dialogId;
    // Radio item 0 of the row stands for type 1. If none is checked, the working copy keeps its
    // type.
    for (short k = 0; k < kSymbolTypes; ++k)
        if (DGGetCheckBoxState(d, short(at.firstRadio + k)))
            work.symbolType = k + 1;
    Store(values);
    // Position 0 means no font is selected, for instance when the record's font is not in the
    // list; the stored name is then kept and not overwritten.
    const short font = DGPopUpGetSelected(d, at.font);
    if (font > 0)
        work.font = QM_FromUniString(DGPopUpGetItemText(d, at.font, font));
}

void TreeTypeDlgValues::Detect()
{
    // Limited to the fields this pair edits, so the flags of the tree's other fields are not
    // touched here. An index without a field entry is passed over.
    for (short index : kTypeFields)
        if (auto const* f = DlgFindField<TreeData>(index); f && DlgCopyIfDiffers(*record, work, *f))
            changed[index] = true;
}

short TreeTypeDlgValues::Click(TreeTypeDlgItems const& at, short item)
{
    // The items are read before the layout is left, since the switch carries the working copy
    // over. OK just returns its item number; reading and comparing are the job of GetItems.
    if (item == at.switchItem) {
        Read(at);
        return DlgSwitchClick(*this);
    }
    if (item == kDlgItemCancel)
        return DlgCancelClick(*this);
    if (item == kDlgItemOK)
        return kDlgItemOK;
    return 0;
}

// Passes a typed pen number on to its pen control. Number and pen are separate fields, such as 13
// and 9 for the crown, so an edit that reached one of them alone would be stored as two different
// pens.
void TreeTypeDlgValues::Change(TreeTypeDlgItems const& at, short item)
{
    const std::pair<short, short> pairs[] = {{at.crownNumber, at.crownPen},
                                             {at.outlineNumber, at.outlinePen},
                                             {at.shadowNumber, at.shadowPen},
                                             {at.shadow2Number, at.shadow2Pen},
                                             {at.textPenNumber, at.textPen}};
    for (auto const& [number, control] : pairs)
        if (item == number)
            DGSetItemValLong(dialogId, control, DGGetItemValLong(dialogId, number));
}

// The opposite direction to Change: a pen picked in the control goes into the number field. The
// two pair lists must stay the same.
void TreeTypeDlgValues::Track(TreeTypeDlgItems const& at, short item)
{
    const std::pair<short, short> pairs[] = {{at.crownNumber, at.crownPen},
                                             {at.outlineNumber, at.outlinePen},
                                             {at.shadowNumber, at.shadowPen},
                                             {at.shadow2Number, at.shadow2Pen},
                                             {at.textPenNumber, at.textPen}};
    for (auto const& [number, control] : pairs)
        if (item == control)
            DGSetItemValLong(dialogId, number, DGGetItemValLong(dialogId, control));
}

bool TreeTypeDlg::ShowDialog() { return Show(kExtendedTypeDialog, QM_GuardDialog<TreeTypeDlg_CallBack>); }
DlgTable TreeTypeDlg::Items() { return {kExtendedTypeValues.data(), kExtendedTypeValues.size()}; }
void TreeTypeDlg::SetItems() { Fill(kExtendedTypeItems, Items()); }
void TreeTypeDlg::ReadItems() { Read(kExtendedTypeItems); }
void TreeTypeDlg::GetItems()
{
    Read(kExtendedTypeItems);
    Detect();
}
short TreeTypeDlg::MsgClick(short item) { return Click(kExtendedTypeItems, item); }
void TreeTypeDlg::MsgChange(short item) { Change(kExtendedTypeItems, item); }
void TreeTypeDlg::MsgTrack(short item) { Track(kExtendedTypeItems, item); }

short TreeTypeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<TreeTypeDlg>(message, dialID, item, userData, data);
}

bool CTreeTypeDlg::ShowDialog() { return Show(kCompactTypeDialog, QM_GuardDialog<CTreeTypeDlg_CallBack>); }
DlgTable CTreeTypeDlg::Items() { return {kCompactTypeValues.data(), kCompactTypeValues.size()}; }
void CTreeTypeDlg::SetItems() { Fill(kCompactTypeItems, Items()); }
void CTreeTypeDlg::ReadItems() { Read(kCompactTypeItems); }
void CTreeTypeDlg::GetItems()
{
    Read(kCompactTypeItems);
    Detect();
}
short CTreeTypeDlg::MsgClick(short item) { return Click(kCompactTypeItems, item); }
void CTreeTypeDlg::MsgChange(short item) { Change(kCompactTypeItems, item); }
void CTreeTypeDlg::MsgTrack(short item) { Track(kCompactTypeItems, item); }

short CTreeTypeDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
{
    return DlgCallBack<CTreeTypeDlg>(message, dialID, item, userData, data);
}

// Runs the 2D symbol pair on a tree record, letting the user move between the layouts until one is
// confirmed or cancelled. This function passes values and flags back only after a confirmation.
void DlgHandleExitTreeType(TreeData& record, TreeDataChg& flags)
{
    CTreeTypeDlg compact;
    TreeTypeDlg extended;
    compact.record = &record;
    extended.record = &record;
    // Both layouts start with the caller's flags, so whichever is confirmed returns the earlier
    // ones together with its own.
    std::copy(std::begin(flags.flags), std::end(flags.flags), compact.changed);
    std::copy(std::begin(flags.flags), std::end(flags.flags), extended.changed);
    // After a switch the other layout works on the one left: its record is that working copy.
    TreeData carried;
    // Matches the compact layout being the first one shown; the switch handler keeps it up to
    // date, and it decides below whose values count.
    bool onCompact = true;
    const bool confirmed = DlgSwitchLoop(
        compact, extended, [&](bool c) { return c ? compact.ShowDialog() : extended.ShowDialog(); },
        [&](bool fromCompact) {
            TreeTypeDlgValues& from = fromCompact ? static_cast<TreeTypeDlgValues&>(compact) : extended;
            TreeTypeDlgValues& to = fromCompact ? static_cast<TreeTypeDlgValues&>(extended) : compact;
            // The carried copy lives outside the handler because the next layout's record points
            // to it until the loop ends. Switching back is fine too, as each layout edits its own
            // working copy and not the carried one.
            carried = from.work;
            to.record = &carried;
            std::copy(std::begin(from.changed), std::end(from.changed), to.changed);
            onCompact = !fromCompact;
        });
    if (!confirmed)
        return;
    TreeTypeDlgValues& shown = onCompact ? static_cast<TreeTypeDlgValues&>(compact) : extended;
    std::copy(std::begin(shown.changed), std::end(shown.changed), flags.flags);
    // Still pointing to the caller's record means no switch took place, and Detect has already
    // written the values there. After a switch Detect wrote to the carried copy instead, so the
    // record has to be filled below.
    if (shown.record == &record)
        return;
    // A value changed in a layout left was carried at the switch and differs from the record
    // only here; it is flagged like one changed in the layout confirmed.
    const TreeData original = record;
    record = shown.work;
    for (short index : kTypeFields)
        if (auto const* f = DlgFindField<TreeData>(index); f && DlgFieldDiffers(original, record, *f))
            flags.flags[index] = true;
}
