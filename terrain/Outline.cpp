// The terrain outline commands: drawing, transforming a fill, editing the outline; the input
// with its rubber-band preview, the checks of the drawn polygon and the creation of the fill.
#include "Outline.h"

#include "DialogsOutline.h"
#include "FeatureFlows.h"
#include "Main.h"
#include "Utils.h"

#include "QM_Dialogs.h"
#include "QM_Geometry.h"
#include "QM_GraphicInput.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_Poly.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Selection.h"
#include "API/UserInterface.h"
#include "GS/Array.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// String families (base ids; the language index is added).
constexpr short kPromptStrings = 32530;
constexpr short kTextStrings = 32540;
constexpr short kHeaderStrings = 32580;
constexpr QM_Long kFirstNodePrompt = 1;
constexpr QM_Long kNextNodePrompt = 2;
constexpr QM_Long kNoTitle = 4;
constexpr QM_Long kKeepQuestion = 29;
constexpr QM_Long kKeepButton = 30;
constexpr QM_Long kSubstituteButton = 31;

constexpr short kConditionAlert = -2;
constexpr short kAnswerKeep = 1;

// The host refuses a graphic input from this point of view.
constexpr GSErrCode kErrPointOfView = static_cast<GSErrCode>(0x8106006E);
// The story when the story settings cannot be read.
constexpr short kNoStory = -32768;
// A closed triangle: three vertices and the closing one.
constexpr QM_Long kFewestClosedVertices = 4;

// What the polygon input's callbacks share while the user draws.
API_Coord stCo{0, 0};
QM_List<API_Coord> stCoInput;
QM_List<API_Coord> stCoInputPL;
QM_List<API_Coord> stCoInputPR;
double stWidth = 0;

QM_String Str(short list, QM_Long index) { return QM_Resource_GetString(short(list + gQM_Language), index, true); }

bool Same(API_Coord const& p, API_Coord const& q)
{
    return std::fabs(p.x - q.x) < kOutlineCoincidence && std::fabs(p.y - q.y) < kOutlineCoincidence;
}

API_Coord At(QM_List<API_Coord> const& list, QM_Long i) { return (*list.handle)[i]; }

short CurrentStory()
{
    API_StoryInfo info{};
    if (ACAPI_Environment_GetStorySettings(&info) != NoError)
        return kNoStory;
    if (info.data) {
        GSHandle h = reinterpret_cast<GSHandle>(info.data);
        (void)BMKillHandle(&h);
    }
    return info.actStory;
}

void ClearSelection() { (void)ACAPI_Element_Select(nullptr, 0, false); }  // a selection left does no harm

void Redraw(bool regenerate) { (void)ACAPI_Automate_Rebuild(regenerate); }  // only the views lag behind

// The survey points of one story.
void StoryPoints(short story, QM_List<API_Coord>& points)
{
    QM_List<SurveyPointInfo> all;
    SurveyPoints(all, false);
    for (QM_Long i = 0; i < all.count; ++i)
        if ((*all.handle)[i].story == story)
            points.AddData((*all.handle)[i].pos, -1);
}

// The host's process window for one command, closed on every path.
class Progress {
public:
    explicit Progress(short phases) { InitPrg(phases); }
    ~Progress() { (void)ACAPI_Interface_CloseProcessWindow(); }
    Progress(Progress const&) = delete;
    Progress& operator=(Progress const&) = delete;

    void Phase(QM_Long length)
    {
        QM_String title = Str(kTextStrings, kNoTitle);
        int max = int(std::min<QM_Long>(length, 0x7FFFFFFF));
        SetPrgPhase(title, max);
        value_ = 0;
    }
    void Step()
    {
        ++value_;
        (void)ACAPI_Interface_SetProcessValue(&value_);  // the bar only shows how far the work is
    }

private:
    Int32 value_ = 0;
};

[[nodiscard]] bool DeleteHeads(QM_List<API_Elem_Head> const& heads)
{
    if (heads.count == 0)
        return true;
    GS::Array<API_Guid> guids;
    for (QM_Long i = 0; i < heads.count; ++i)
        guids.Push((*heads.handle)[i].guid);
    return ACAPI_Element_Delete(guids) == NoError;
}

// The keep-or-substitute question; true for "Keep".
bool AnswerKeep()
{
    return QM_Dialog::ShowCondition(kConditionAlert, QM_String(), Str(kHeaderStrings, kKeepQuestion), QM_String(),
                                    Str(kHeaderStrings, kKeepButton), Str(kHeaderStrings, kSubstituteButton),
                                    QM_String()) == kAnswerKeep;
}

// One undoable command whose body yields a result code; a failing body is rolled back by the
// host, so the project is as it was before the command.
CodeErrs InCommand(std::function<CodeErrs()> const& body)
{
    CodeErrs result = Err_ObjectModifyCreate;
    (void)QM_UndoableCommand(FeatureUndoName(), [&] {
        result = body();
        return result == Err_None ? NoError : APIERR_GENERAL;
    });
    return result;
}

// The closed list turned clockwise, and closed again.
void MakeClockwise(QM_List<API_Coord>& v)
{
    QM_Poly poly(v, false);
    if (poly.positiveArea)
        return;
    poly.SetOrientation(QM_Poly_Clockwise);
    v.Reset();
    for (QM_Long i = 0; i < poly.VertexCount(); ++i)
        v.AddData(poly.Vertex(i), -1);
    if (v.count > 0)
        v.AddData(At(v, 0), -1);
}

template <class Body>
CodeErrs Guarded(char const* what, Body&& body)
{
    return QM_Guarded(what, Err_ObjectModifyCreate, std::forward<Body>(body));
}

void DrawChain(QM_List<API_Coord> const& chain)
{
    for (QM_Long i = 0; i + 1 < chain.count; ++i) {
        const API_Coord a = At(chain, i), b = At(chain, i + 1);
        QM_GraphicInput_DrawLine({a.x, a.y, 0}, {b.x, b.y, 0}, APIRubberLine_Normal);
    }
}

void DrawRect(double x0, double y0, double x1, double y1)
{
    const API_Coord3D c[] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    for (int k = 0; k < 4; ++k)
        QM_GraphicInput_DrawLine(c[k], c[k + 1], APIRubberLine_Normal);
}

}  // namespace

// --- Rubber-band preview -----------------------------------------------------------------------

void OutlineCls_InputPolyParalBE(API_Coord const& p1, API_Coord const& p2, bool right, bool begin)
{
    QM_List<API_Coord> path, end;
    path.AddData(p1, -1);
    path.AddData(p2, -1);
    OutlinePreviewParal(path, stWidth, right, end);
    // A two-node path has its begin and end points only.
    if (end.count == 2)
        (right ? stCoInputPR : stCoInputPL).AddData(At(end, begin ? 0 : 1), -1);
}

void OutlineCls_InputPolyParal(bool right) { OutlinePreviewParal(stCoInput, stWidth, right, right ? stCoInputPR : stCoInputPL); }

void OutlineCls_InputPoly(const API_RubberLineInfo* info)
{
    if (!info)
        return;
    QM_Guarded("outline preview", [&] {
        stCoInput.AddData({info->actCoord.x, info->actCoord.y}, -1);
        OutlineCls_InputPolyParal(true);
        OutlineCls_InputPolyParal(false);
        stCoInput.DeleteLast();
        DrawChain(stCoInputPR);
        DrawChain(stCoInputPL);
    });
}

void OutlineCls_InputPolyAdd(const API_Coord3D* node)
{
    if (node)
        stCoInput.AddData({node->x, node->y}, -1);
}

void OutlineCls_InputPolyDel() {}

void OutlineCls_InputRect(const API_RubberLineInfo* info)
{
    if (!info)
        return;
    const double xMin = std::min(stCo.x, info->actCoord.x), xMax = std::max(stCo.x, info->actCoord.x);
    const double yMin = std::min(stCo.y, info->actCoord.y), yMax = std::max(stCo.y, info->actCoord.y);
    if (xMax - xMin < kOutlineLineTolerance || yMax - yMin < kOutlineLineTolerance)
        return;
    const double w = stWidth;
    DrawRect(xMin - w, yMin - w, xMax + w, yMax + w);
    DrawRect(xMin + w, yMin + w, xMax - w, yMax - w);
}

void OutlineCls_InputRectAdd(const API_Coord3D*) {}

void OutlineCls_InputRectDel() {}

// --- The tool ------------------------------------------------------------------------------------

OutlineCls::OutlineCls()
{
    data.contourPen = 13;
    data.fillPen = 13;
    data.backgroundPen = 0;
    data.fill = 65;
    data.lineType = 1;
    data.layer = 1;
    data.name = QM_String("OUTLINE");
}

OutlineCls::~OutlineCls()
{
    for (QM_List<API_Coord>* l : {&vertices, &paralLeft, &paralRight, &bandPoints, &outline})
        l->Reset();
    numbersLeft.Reset();
    numbersRight.Reset();
}

bool OutlineCls::DlgHandleExit(bool drawing, bool edit)
{
    COutDlg compact;
    OutlineDlg extended;
    bool onCompact = true;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool compactNext) {
            onCompact = compactNext;
            return compactNext ? compact.ShowDialog(drawing, edit, &data, width, sashAngle, polyMode)
                               : extended.ShowDialog(drawing, edit, &data, width, sashAngle, polyMode);
        },
        [&](bool fromCompact) {
            OutlineDlgValues const& left = fromCompact ? static_cast<OutlineDlgValues const&>(compact) : extended;
            data = left.work;
            polyMode = left.polyMode;
            width = left.width;
            sashAngle = left.angleDegrees * kDlgDegToRad;
        });
    if (!confirmed)
        return true;
    OutlineDlgValues const& shown = onCompact ? static_cast<OutlineDlgValues const&>(compact) : extended;
    polyMode = shown.polyMode;
    width = shown.width * 0.5;
    sashAngle = shown.angleDegrees * kDlgDegToRad;
    return false;
}

void OutlineCls::DefaultWidth()
{
    width = kOutlineDefaultWidth;
    QM_List<SurveyPointInfo> points;
    SurveyPoints(points, false);
    if (points.count == 0)
        return;
    const API_Coord first = (*points.handle)[0].pos;
    QM_Box box{first.x, first.y, first.x, first.y};
    for (QM_Long i = 1; i < points.count; ++i) {
        const API_Coord p = (*points.handle)[i].pos;
        box.xMin = std::min(box.xMin, p.x);
        box.yMin = std::min(box.yMin, p.y);
        box.xMax = std::max(box.xMax, p.x);
        box.yMax = std::max(box.yMax, p.y);
    }
    width = std::hypot(box.xMax - box.xMin, box.yMax - box.yMin) / kOutlineWidthShare;
}

void OutlineCls::HatchSettings()
{
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.guid = head.guid;
    if (ACAPI_Element_Get(&element) != NoError)
        return;
    data.layer = element.header.layer;
    switch (element.header.typeID) {
    case API_HatchID:
        data.contourPen = element.hatch().contPen;
        data.fillPen = element.hatch().fillPen;
        data.backgroundPen = element.hatch().fillBGPen;
        data.fill = short(element.hatch().fillInd);
        data.lineType = short(element.hatch().ltypeInd);
        break;
    default:
        data.contourPen = 0;
        data.fillPen = 0;
        break;
    }
    data.name = QM_Element::GetInfoString(element);
}

bool OutlineCls::Input(CodeErrs& err)
{
    err = Err_None;
    stCoInput.Reset();
    stCoInputPL.Reset();
    stCoInputPR.Reset();
    const short prompts = short(kPromptStrings + gQM_Language);

    API_GetPointType pointInfo;
    QM_GraphicInput_PointInit(pointInfo, prompts, short(kFirstNodePrompt), nullptr, nullptr, nullptr, nullptr, -1);
    GSErrCode e = ACAPI_Interface_GetPoint(&pointInfo, nullptr);
    bool pointFailed = e != NoError;
    API_GetPolyType polyInfo;
    std::memset(&polyInfo, 0, sizeof polyInfo);
    if (!pointFailed) {
        stCo = {pointInfo.pos.x, pointInfo.pos.y};
        if (polyMode)
            stCoInput.AddData(stCo, -1);
        QM_GraphicInput_PolyInit(polyInfo, pointInfo.pos, polyMode ? APIPolyGetMethod_Polygon : APIPolyGetMethod_Rect,
                                 prompts, short(kNextNodePrompt), nullptr, false, nullptr);
        e = polyMode ? ACAPI_Interface_GetPoly(&polyInfo, OutlineCls_InputPoly, OutlineCls_InputPolyAdd,
                                               OutlineCls_InputPolyDel)
                     : ACAPI_Interface_GetPoly(&polyInfo, OutlineCls_InputRect, OutlineCls_InputRectAdd,
                                               OutlineCls_InputRectDel);
    }
    HandleGuard nodes(reinterpret_cast<GSHandle>(polyInfo.coords));
    if (e != NoError) {
        if (e == APIERR_CANCEL)
            Redraw(false);
        else if (e == kErrPointOfView)
            err = Err_PointOfView;
        else
            err = pointFailed ? Err_SpecifyPoint : Err_SpecifyPolygon;
        return false;
    }
    vertices.Reset();
    const QM_Long held = polyInfo.coords ? QM_Long(BMGetHandleSize(nodes.h) / GSSize(sizeof(API_Coord3D))) : 0;
    // The nodes are 1-based; a count beyond what the handle holds is not trusted.
    const QM_Long n = std::min<QM_Long>(polyInfo.nCoords, held - 1);
    for (QM_Long i = 1; i <= n; ++i)
        vertices.AddData({(*polyInfo.coords)[i].x, (*polyInfo.coords)[i].y}, -1);
    if (vertices.count > 0 && !Same(At(vertices, vertices.count - 1), At(vertices, 0)))
        vertices.AddData(At(vertices, 0), -1);
    return true;
}

bool OutlineCls::InputIsRight()
{
    if (!polyMode)
        return true;
    const QM_Long n = vertices.count;
    // Fewer than three distinct vertices enclose nothing (and give no band).
    if (n < kFewestClosedVertices)
        return false;
    for (QM_Long i = 0; i <= n - 2; ++i)
        for (QM_Long j = i + 1; j <= n - 2; ++j)
            if (Same(At(vertices, i), At(vertices, j)))
                return false;
    for (QM_Long i = 0; i <= n - 3; ++i) {
        QM_Segment2D edge;
        edge.beg = At(vertices, i);
        edge.end = At(vertices, i + 1);
        for (QM_Long k = i + 2; k <= n - 1; ++k) {
            const API_Coord b = At(vertices, k - 1), e = At(vertices, k);
            if (Same(edge.beg, b) || Same(edge.beg, e) || Same(edge.end, b) || Same(edge.end, e))
                continue;
            QM_Segment2D other;
            other.beg = b;
            other.end = e;
            API_Coord crossing{0, 0};
            if (edge.Intersect(b, e, crossing) || other.CoordLieOn(edge.end, kOutlineCoincidence))
                return false;
        }
    }
    MakeClockwise(vertices);
    return true;
}

bool OutlineCls::InputRect()
{
    const short story = CurrentStory();
    QM_List<API_Coord> points;
    StoryPoints(story, points);
    {
        Progress progress(1);
        progress.Phase(points.count);
        stCoInput.Reset();
        QM_Poly rect(vertices, true);
        QM_Long edge = 0;
        for (QM_Long i = 0; i < points.count; ++i) {
            progress.Step();
            const API_Coord p = At(points, i);
            bool onEdge = false;
            for (QM_Long e = 0; e < rect.EdgeCount() && !onEdge; ++e) {
                const API_Coord a = rect.Vertex(e), b = rect.Vertex((e + 1) % rect.VertexCount());
                if (QM_Arc const* arc = rect.EdgeArcPtr(e))
                    onEdge = arc->IsPointOver(p, kOutlineCoincidence);
                else
                    onEdge = std::hypot(p.x - a.x, p.y - a.y) + std::hypot(p.x - b.x, p.y - b.y) -
                                 std::hypot(a.x - b.x, a.y - b.y) <
                             kOutlineCoincidence;
            }
            if (onEdge || rect.CoordInside(p, edge, kOutlineCoincidence) != -1)
                stCoInput.AddData(p, -1);
        }
    }
    if (stCoInput.count < 2)
        return false;
    QM_Box box{At(stCoInput, 0).x, At(stCoInput, 0).y, At(stCoInput, 0).x, At(stCoInput, 0).y};
    for (QM_Long i = 1; i < stCoInput.count; ++i) {
        const API_Coord p = At(stCoInput, i);
        box.xMin = std::min(box.xMin, p.x);
        box.yMin = std::min(box.yMin, p.y);
        box.xMax = std::max(box.xMax, p.x);
        box.yMax = std::max(box.yMax, p.y);
    }
    vertices.Reset();
    for (API_Coord const& c : {API_Coord{box.xMin, box.yMin}, API_Coord{box.xMin, box.yMax},
                               API_Coord{box.xMax, box.yMax}, API_Coord{box.xMax, box.yMin},
                               API_Coord{box.xMin, box.yMin}})
        vertices.AddData(c, -1);
    return true;
}

CodeErrs OutlineCls::Compute(API_Elem_Head* old)
{
    const short story = CurrentStory();
    QM_List<API_Coord> points;
    StoryPoints(story, points);
    {
        Progress progress(2);
        progress.Phase(points.count);
        ComputeParal(true);
        ComputeParal(false);
        ComputeParalCheck(true);
        ComputeParalCheck(false);
        bandPoints.Reset();
        for (QM_Long i = 0; i < points.count; ++i) {
            progress.Step();
            if (InBand(At(points, i)))
                bandPoints.AddData(At(points, i), -1);
        }
        if (bandPoints.count <= 2)
            return Err_OutlineTooFewNodes;
        progress.Phase(vertices.count);
        outline.Reset();
        ComputeSashes([&] { progress.Step(); });
    }
    if (paralLeft.count > 0)
        paralLeft.AddData(At(paralLeft, 0), -1);
    if (paralRight.count > 0)
        paralRight.AddData(At(paralRight, 0), -1);
    if (outline.count == 0)
        return Err_OutlineTooFewNodes;
    outline.AddData(At(outline, 0), -1);
    const CodeErrs made = Create();
    if (made != Err_None)
        return made;
    if (old) {
        QM_List<API_Elem_Head> gone;
        gone.AddData(*old, -1);
        if (!DeleteHeads(gone))
            return Err_ObjectModifyCreate;
    }
    return Err_None;
}

CodeErrs OutlineCls::Create()
{
    HatchData settings;
    settings.story = CurrentStory();
    settings.layer = data.layer;
    settings.contourPen = data.contourPen;
    settings.fillPen = data.fillPen;
    settings.backgroundPen = data.backgroundPen;
    settings.fillPattern = data.fill;
    settings.lineType = data.lineType;
    settings.name = data.name;
    API_Element fill;
    if (!CreateHatchSimple(outline, settings, fill))
        return Err_ObjectModifyCreate;
    UserData link;
    if (!link.LinkEntity(Entity_Outline, fill.header))
        return Err_ObjectModifyCreate;
    return Err_None;
}

// --- The commands --------------------------------------------------------------------------------

CodeErrs OutlineCls::InputCreate()
{
    return Guarded("outline drawing", [&]() -> CodeErrs {
        QM_List<API_Elem_Head> existing;
        if (!gMain.GetEntities(Entity_Outline, API_HatchID, true, existing))
            return Err_ObjectModifyCreate;
        ClearSelection();
        DefaultWidth();
        gDlgCmd = 2;
        data = gMain.outlineData;
        if (DlgHandleExit(true, false))
            return Err_None;
        const bool keep = existing.count > 0 && AnswerKeep();
        gMain.outlineData = data;
        if (keep)
            return Err_None;
        stWidth = width;
        CodeErrs err = Err_None;
        if (!Input(err))
            return err;
        if (!InputIsRight())
            return Err_PolygonUnsuitable;
        if (!polyMode && !InputRect())
            return Err_None;
        return InCommand([&] {
            const CodeErrs made = Compute(nullptr);
            if (made != Err_None)
                return made;
            return DeleteHeads(existing) ? Err_None : Err_ObjectModifyCreate;
        });
    });
}

CodeErrs OutlineCls::TransformCreate(API_Elem_Head& fill)
{
    return Guarded("outline from a fill", [&]() -> CodeErrs {
        QM_List<API_Elem_Head> existing;
        if (!gMain.GetEntities(Entity_Outline, API_HatchID, true, existing))
            return Err_ObjectModifyCreate;
        head = fill;
        if (!CosFromHatch(head, vertices))
            return Err_ObjectModifyCreate;
        if (!InputIsRight())
            return Err_PolygonUnsuitable;
        DefaultWidth();
        HatchSettings();
        gDlgCmd = 2;
        if (DlgHandleExit(false, false))
            return Err_None;
        if (existing.count > 0 && AnswerKeep()) {
            QM_List<API_Elem_Head> selected;
            selected.AddData(head, -1);
            const CodeErrs deleted =
                InCommand([&] { return DeleteHeads(selected) ? Err_None : Err_ObjectModifyCreate; });
            Redraw(false);
            return deleted;
        }
        MakeClockwise(vertices);
        gMain.outlineData = data;
        ClearSelection();
        const CodeErrs result = InCommand([&] {
            const CodeErrs made = Compute(&head);
            if (made != Err_None)
                return made;
            return DeleteHeads(existing) ? Err_None : Err_ObjectModifyCreate;
        });
        Redraw(false);
        return result;
    });
}

CodeErrs OutlineCls::Edit(API_Elem_Head& fill)
{
    return Guarded("outline editing", [&]() -> CodeErrs {
        head = fill;
        HatchSettings();
        gDlgCmd = 3;
        if (DlgHandleExit(false, true))
            return Err_None;
        if (!CosFromHatch(head, outline))
            return Err_ObjectModifyCreate;
        RemoveCosNoPointEntities(outline);
        QM_List<API_Elem_Head> edited;
        edited.AddData(head, -1);
        // The kept list is closed again: three survey points (four entries) are too few as well.
        if (outline.count - 1 < kFewestClosedVertices) {
            const CodeErrs deleted =
                InCommand([&] { return DeleteHeads(edited) ? Err_None : Err_ObjectModifyCreate; });
            return deleted == Err_None ? Err_OutlineTooFewNodes : deleted;
        }
        const CodeErrs result = InCommand([&] {
            const CodeErrs made = Create();
            if (made != Err_None)
                return made;
            return DeleteHeads(edited) ? Err_None : Err_ObjectModifyCreate;
        });
        if (result != Err_None)
            return result;
        Redraw(true);
        return Err_None;
    });
}
