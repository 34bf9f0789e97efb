// Trees: placement by clicks, the edit of selected trees and the tree settings exchange.
#include "Tree.h"

#include "Defs.h"
#include "DialogsTree.h"
#include "Errors.h"
#include "Mesh.h"

#include "QM_AC_Attributes.h"
#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_GraphicInput.h"
#include "QM_LibPart.h"
#include "QM_Poly.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Model3D.h"

#include <cmath>
#include <limits>
#include <variant>

namespace {

TreeData tDati;
bool sFirstTree = false;
TreeDataChg treeDataChg;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// A click counts as on the terrain only strictly inside its outline.
constexpr double kInsideTolerance = 1e-7;
// The side of the square whose first corner samples the terrain under a click.
constexpr double kSampleSide = 0.5;
constexpr short kVertexCode = 15;
constexpr short kContourEnd = -1;
constexpr Int16 kNoStory = -32768;

using TreeMember = std::variant<std::monostate, QM_Long TreeData::*, short TreeData::*, double TreeData::*,
                                QM_String TreeData::*>;

// One flag's parameter: the field written from (a pair's first copy), the field read into,
// and whether the field holds degrees of a parameter in radians.
struct TreeParam {
    char const* name;  // null: no parameter (the layer)
    TreeMember write;
    TreeMember read;
    bool angle;
};

// By flag index.
const TreeParam kTreeParams[kTreeFlags] = {
    {"enne_rami", &TreeData::branches, &TreeData::branches, false},
    {"enne_rami", &TreeData::branches, {}, false},
    {"enne_cicli", &TreeData::depth, &TreeData::depth, false},
    {"enne_cicli", &TreeData::depth, {}, false},
    {"mat", &TreeData::trunkMaterial, &TreeData::trunkMaterial, false},
    {"mat_foglie", &TreeData::leafMaterial, &TreeData::leafMaterial, false},
    {"doppio", &TreeData::doubled, &TreeData::doubled, false},
    {nullptr, {}, {}, false},
    {"tipo_simbolo", &TreeData::symbolType, &TreeData::symbolType, false},
    {"penna_chioma", &TreeData::crownPen, &TreeData::crownPen, false},
    {"penna_bordo", &TreeData::outlinePen, &TreeData::outlinePen, false},
    {"penna_ombra", &TreeData::shadowPen, &TreeData::shadowPen, false},
    {"penna_ombra_2", &TreeData::shadowPen2, &TreeData::shadowPen2, false},
    {"penna_chioma", &TreeData::crownPen, &TreeData::crownPenNumber, false},
    {"penna_bordo", &TreeData::outlinePen, &TreeData::outlinePenNumber, false},
    {"penna_ombra", &TreeData::shadowPen, &TreeData::shadowPenNumber, false},
    {"penna_ombra_2", &TreeData::shadowPen2, &TreeData::shadowPen2Number, false},
    {"sole", &TreeData::sun, &TreeData::sun, false},
    {"D", &TreeData::showText, &TreeData::showText, false},
    {"penna_font", &TreeData::textPen, &TreeData::textPen, false},
    {"penna_font", &TreeData::textPen, &TreeData::textPenNumber, false},
    {"risoluzione", &TreeData::resolution, &TreeData::resolution, false},
    {"stile", &TreeData::style, &TreeData::style, false},
    {"tipo_foglia", &TreeData::leafType, &TreeData::leafType, false},
    {"ZZYZX", &TreeData::height, &TreeData::height, false},
    {"angolo", &TreeData::angle, &TreeData::angle, true},
    {"tronco", &TreeData::trunk, &TreeData::trunk, false},
    {"verso_ombra", &TreeData::shadowDirection, &TreeData::shadowDirection, true},
    {"F", &TreeData::textSize, &TreeData::textSize, false},
    {"nome", &TreeData::text, &TreeData::text, false},
    {"E", &TreeData::font, &TreeData::font, false},
    {"ramo_custom", &TreeData::customTrunk, &TreeData::customTrunk, false},
    {"foglia_custom", &TreeData::customLeaves, &TreeData::customLeaves, false},
};

constexpr short kFlagLayer = 7;
// The flags whose change grows every edited tree anew.
constexpr short kRegrowFlags[] = {0, 1, 2, 3, 25};
constexpr short kCountFlags[] = {0, 2};
// Written at every creation: the appearance (the counts go with the skeleton).
constexpr short kCreationWrites[] = {9,  10, 11, 12, 24, 26, 4,  5,  6,  8,  17, 25,
                                     27, 18, 29, 28, 19, 30, 21, 22, 31, 23, 32};

// A number read from a part, truncated toward zero and kept inside the field's type.
template <class Int>
Int Truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(v);
    if (t <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (t >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return Int(t);
}

void ReadParam(QM_Params& params, TreeParam const& p, TreeData& into)
{
    const QM_String name(p.name);
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, QM_String TreeData::*>)
                into.*member = params.GetTextParam(name);
            else if constexpr (std::is_same_v<M, double TreeData::*>)
                into.*member = params.GetRealParam(name) * (p.angle ? kRadToDeg : 1.0);
            else if constexpr (std::is_same_v<M, QM_Long TreeData::*>)
                into.*member = Truncated<QM_Long>(params.GetRealParam(name));
            else if constexpr (std::is_same_v<M, short TreeData::*>)
                into.*member = Truncated<short>(params.GetRealParam(name));
        },
        p.read);
}

// A parameter missing from the list or of another kind is left as it is.
void WriteParam(QM_Params& params, TreeParam const& p, TreeData const& from)
{
    const QM_String name(p.name);
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, QM_String TreeData::*>)
                (void)params.SetTextParam(name, from.*member);
            else if constexpr (std::is_same_v<M, double TreeData::*>)
                (void)params.SetRealParam(name, from.*member * (p.angle ? kDegToRad : 1.0));
            else if constexpr (!std::is_same_v<M, std::monostate>)
                (void)params.SetRealParam(name, double(from.*member));
        },
        p.write);
}

// A new random skeleton of the settings' counts and angle; false when they are refused or a
// parameter cannot take it.
bool Regrow(QM_Params& params)
{
    TreeSkeleton skeleton;
    return TreeGrow(tDati.branches, tDati.depth, tDati.angle, skeleton) &&
           TreeWriteSkeleton(params, skeleton, tDati.branches, tDati.depth, tDati.angle);
}

Int16 CurrentStoryOrNone()
{
    API_StoryInfo info{};
    if (ACAPI_Environment_GetStorySettings(&info) != NoError)
        return kNoStory;
    HandleGuard guard{reinterpret_cast<GSHandle>(info.data)};
    return info.actStory;
}

// The tree settings exchange on tDati itself: a switch leaves the values of the layout left in
// tDati, so that a cancel afterwards keeps them; true when cancelled.
bool DlgHandleExit()
{
    CTreeDlg compact;
    TreeDlg extended;
    const TreeData original = tDati;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) { return onCompact ? compact.ShowDialog(&tDati) : extended.ShowDialog(&tDati); },
        [&](bool fromCompact) { tDati = fromCompact ? compact.work : extended.work; });
    if (!confirmed)
        return true;
    // A field changed in the layout left was carried into tDati at the switch; it is flagged
    // like one changed in the layout confirmed.
    bool differs[kTreeFlags] = {};
    DlgFlagChanges(original, tDati, differs);
    for (short k = 0; k < kTreeFlags; ++k)
        treeDataChg.flags[k] = differs[k] || compact.changed[k] || extended.changed[k];
    return false;
}

}  // namespace

TreeData& TreeSettings() { return tDati; }
TreeDataChg& TreeSettingsChanged() { return treeDataChg; }

void TreeResetState()
{
    tDati = TreeData();
    sFirstTree = false;
    treeDataChg = TreeDataChg();
}

void TreeReadParams(QM_Params& params, TreeData& settings)
{
    for (TreeParam const& p : kTreeParams)
        if (p.name && !std::holds_alternative<std::monostate>(p.read))
            ReadParam(params, p, settings);
}

void TreeWriteParams(QM_Params& params, TreeData const& settings, bool counts)
{
    if (counts)
        for (short flag : kCountFlags)
            WriteParam(params, kTreeParams[flag], settings);
    for (short flag : kCreationWrites)
        WriteParam(params, kTreeParams[flag], settings);
}

void InizializzaDialogoTree(QM_Params& params, TreeData* settings, API_Element& object)
{
    if (!settings)
        return;
    TreeReadParams(params, *settings);
    settings->layer = object.header.layer;
}

void Tree(API_Element* terrain)
{
    QM_Long libInd = -1;
    if (!QM_General::GetLPIdxFullLib(QM_String(kTreePart), libInd, true, QM_String(), APILib_ObjectID))
        return;
    QM_Poly outline;
    if (terrain) {
        API_Box3D bounds{};
        if (ACAPI_Environment_GoToStory(terrain->header.floorInd) != NoError ||
            ACAPI_Database_CalcBounds(&terrain->header, &bounds) != NoError ||
            !outline.Set(terrain->header, QM_Poly_KeepOrientation))
            return;
    }
    // Without the object's defaults or the part's parameters the record would be invalid.
    API_Element object{};
    object.header.typeID = API_ObjectID;
    MemoGuard memo;
    if (ACAPI_Element_GetDefaults(&object, nullptr) != NoError ||
        !QM_LibPart::Params(libInd, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params) {
        Errors(Err_ObjectCreateStart, -1);
        return;
    }
    QM_Params params;
    params.Bind(memo.memo.params);
    if (!sFirstTree) {
        InizializzaDialogoTree(params, &tDati, object);
        sFirstTree = true;
    }
    gDlgCmd = 2;
    if (DlgHandleExit()) {
        params.Bind(nullptr);
        return;
    }
    if (!TreeCountsAllowed(tDati.branches, tDati.depth)) {
        Errors(Err_ObjectModifyCreate, -1);
        params.Bind(nullptr);
        return;
    }
    const double defaultLevel = object.object().level;
    for (;;) {
        API_Coord3D click{0, 0, 0};
        API_Neig neig{};
        const GSErrCode input = QM_User_Input_Point(click, neig, QM_String(), nullptr, nullptr, nullptr, nullptr, 0,
                                                    nullptr, nullptr, true);
        if (input != NoError) {
            if (input != APIERR_CANCEL)
                Errors(Err_SpecifyPoint, -1);
            break;
        }
        bool onTerrain = false;
        double foot = 0;
        if (terrain) {
            QM_Long edge = -1;
            onTerrain = outline.CoordInside(API_Coord{click.x, click.y}, edge, kInsideTolerance) == 1;
        }
        if (onTerrain) {
            const double x = click.x, y = click.y, s = kSampleSide;
            QM_List<QM_Coord3DLong> ring;
            bool built = true;
            const API_Coord corners[] = {{x, y}, {x + s, y}, {x + s, y - s}, {x, y - s}};
            for (API_Coord const& c : corners)
                built = built && ring.Append({{c.x, c.y, 0}, kVertexCode});
            built = built && ring.Append({{x, y, 0}, kContourEnd});
            double low = 0, high = 0;
            Mesh mesh;
            if (!built || !mesh.HeightsPoly(*terrain, ring, low, high))
                break;
            foot = (*ring.handle)[0].coord.z;
        }
        object.header.floorInd = onTerrain ? terrain->header.floorInd : CurrentStoryOrNone();
        object.object().libInd = Int32(libInd);
        if (!Regrow(params)) {
            Errors(Err_ObjectCreate, -1);
            break;
        }
        object.object().pos = {click.x, click.y};
        double storyLevel = 0;
        // Off the terrain, or on a story whose level cannot be had, the tree keeps the
        // defaults' level rather than one left by an earlier tree.
        object.object().level = defaultLevel;
        if (onTerrain && Mesh::StoryLevel(object.header.floorInd, storyLevel))
            object.object().level = foot - storyLevel;
        object.object().useObjPens = true;
        object.object().useObjLtypes = true;
        object.header.layer = API_AttributeIndex(tDati.layer);
        if (!QM_Attribute::CheckLayer(short(tDati.layer))) {
            Errors(Err_LayerSettings, -1);
            break;
        }
        TreeWriteParams(params, tDati, false);
        if (QM_Element::Create(object, &memo.memo, false) != NoError) {
            Errors(Err_ObjectCreate, -1);
            continue;
        }
        (void)ACAPI_Automate_Rebuild(false);
    }
    params.Bind(nullptr);
}

void ModificaTree(QM_List<API_Element>& trees)
{
    if (trees.count <= 0)
        return;
    {
        API_Element& last = (*trees.handle)[trees.count - 1];
        MemoGuard memo;
        if (ACAPI_Element_GetMemo(last.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError ||
            !memo.memo.params) {
            Errors(Err_ObjectModifyCreate, -1);
            return;
        }
        QM_Params params;
        params.Bind(memo.memo.params);
        InizializzaDialogoTree(params, &tDati, last);
        params.Bind(nullptr);
    }
    // Counts read from an object may lie beyond what the dialogs allow: a depth of 0 would
    // never end the branch recursion, a count of 0 divide the circle by 0.
    if (!TreeCountsAllowed(tDati.branches, tDati.depth)) {
        Errors(Err_ObjectModifyCreate, -1);
        return;
    }
    treeDataChg = TreeDataChg();
    gDlgCmd = 3;
    if (DlgHandleExit())
        return;
    bool regrow = false;
    for (short flag : kRegrowFlags)
        regrow = regrow || treeDataChg.flags[flag];
    // The dialogs keep to the allowed pairs; what they confirm is checked all the same.
    if (regrow && !TreeCountsAllowed(tDati.branches, tDati.depth)) {
        Errors(Err_ObjectModifyCreate, -1);
        return;
    }
    bool failed = false;
    for (QM_Long i = 0; i < trees.count; ++i) {
        API_Element object = (*trees.handle)[i];
        MemoGuard memo;
        if (ACAPI_Element_GetMemo(object.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError ||
            !memo.memo.params) {
            failed = true;
            continue;
        }
        QM_Params params;
        params.Bind(memo.memo.params);
        for (short flag = 0; flag < kTreeFlags; ++flag)
            if (treeDataChg.flags[flag] && kTreeParams[flag].name)
                WriteParam(params, kTreeParams[flag], tDati);
        if (treeDataChg.flags[kFlagLayer])
            object.header.layer = API_AttributeIndex(tDati.layer);
        const bool grown = !regrow || Regrow(params);
        params.Bind(nullptr);
        if (!grown) {
            failed = true;
            continue;
        }
        API_Element mask;
        ACAPI_ELEMENT_MASK_SETFULL(mask);
        GS::Array<API_Guid> one;
        one.Push(object.header.guid);
        if (ACAPI_Element_ChangeParameters(one, &object, &memo.memo, &mask) != NoError)
            failed = true;
    }
    if (failed)
        Errors(Err_ObjectModifyCreate, -1);
}
