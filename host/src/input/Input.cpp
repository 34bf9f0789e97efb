// Graphic input answered by the scripted user: the input records are read, the
// script's next pick answers them, the add-on's rubber-band callback runs at every
// cursor position of the pick's path, and everything is logged for the tests.
#include "API/Input.h"

#include "Platform/Keyboard.h"
#include "Drawing.h"
#include "ScriptInput.h"
#include "Session.h"
#include "db/Store.h"

#include "GS/GSMemory.h"
#include "base/AddonCall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

namespace kvhost {

namespace {

// The highest neig code the host knows (the element table's last part code).
constexpr API_NeigID kLastNeigCode = 125;
// The name under which Add files the script's steps and Run::Take asks for them; both must use the
// same one.
constexpr const char* kModule = "input";

// One scripted step. The kind decides which fields count: `at` is the click, or the end of an arc;
// `start` and `clockwise` belong to arcs; `nodes` belong to polygons and to cancels. `element`
// means something when `onElement` is set.
struct Answer {
    enum Kind { Point, Line, Arc, Poly, Cancel } kind = Point;
    API_Coord3D at{};
    API_Coord3D start{};
    bool clockwise = false;
    bool onElement = false;
    API_Guid element = APINULLGuid;
    std::vector<API_Coord3D> nodes;
    PickOptions options;
};

// Input state of one session. `running` keeps a second input from starting inside the first,
// `inCallback` opens the rubber drawing calls, and `cancelRequested` holds the add-on's wish until
// the running input next looks at it.
struct InputState {
    std::vector<InputRecord> log;
    bool running = false;
    bool cancelRequested = false;
    bool inCallback = false;
    UInt64 modifiers = 0;
};

InputState& St() { return CurrentSession().State<InputState>(); }

std::string Num(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string Pt(const API_Coord3D& c) { return "(" + Num(c.x) + ", " + Num(c.y) + ", " + Num(c.z) + ")"; }

std::string PromptText(const char* prompt)
{
    // A prompt that fills its array has no closing zero, so the length is bounded by the array's
    // size.
    const std::size_t n = strnlen(prompt, API_InputPromptSize);
    return GS::UniString(prompt, GS::USize(n), GS::CharCode::Default).ToUTF8();
}

// Reads the set as an array of form codes starting at its first member, so API_CursorSet must hold
// nothing but such codes.
bool CursorsValid(const API_CursorSet& set)
{
    const API_CursorFormID* f = &set.nothingOnCursor;
    for (std::size_t i = 0; i < sizeof(API_CursorSet) / sizeof(API_CursorFormID); ++i)
        if (f[i] < APICursor_Default || f[i] > APICursor_LastForm)
            return false;
    return true;
}

// One bit per kind, lowest bit first: id 21 is bit 5 of byte 2. The range test keeps the index
// inside the first 16 bytes.
bool FilterHas(const API_NeigFilter& f, API_NeigID id)
{
    return id >= 0 && id < 128 && (f.bits[id / 8] & (1u << (id % 8))) != 0;
}

// Lists the kinds in ascending order from 1; bit 0 is not looked at.
std::vector<API_NeigID> FilterKinds(const API_NeigFilter& f)
{
    std::vector<API_NeigID> out;
    for (API_NeigID id = 1; id <= kLastNeigCode; ++id)
        if (FilterHas(f, id))
            out.push_back(id);
    return out;
}

const char* AnswerName(Answer::Kind k)
{
    switch (k) {
    case Answer::Point: return "point pick";
    case Answer::Line: return "line pick";
    case Answer::Arc: return "arc pick";
    case Answer::Poly: return "polygon pick";
    case Answer::Cancel: return "cancel";
    }
    return "?";
}

bool Answers(Answer::Kind a, InputKind k)
{
    switch (a) {
    case Answer::Point: return k == InputKind::Point;
    case Answer::Line: return k == InputKind::Line;
    case Answer::Arc: return k == InputKind::Arc;
    case Answer::Poly: return k == InputKind::Poly;
    // A cancel fits each kind of input.
    case Answer::Cancel: return true;
    }
    return false;
}

// One running input: its log record, the answer and the callbacks.
class Run {
public:
    // Opens the log record at once, so an input that ends cancelled or fails its script is logged
    // as well.
    Run(InputRequest request, RubberLineInfoProc* rubber) : rubber_(rubber)
    {
        InputRecord rec;
        rec.request = std::move(request);
        St().log.push_back(std::move(rec));
        index_ = St().log.size() - 1;
    }
    // Looked up by index on each use, because a reference into the log would dangle once the
    // vector grows.
    InputRecord& Rec() { return St().log[index_]; }

    // The script's answer; null (the script has failed) when there is none or it does not fit.
    std::shared_ptr<Answer> Take()
    {
        const InputRequest& r = Rec().request;
        const std::string what = std::string(InputKindName(r.kind)) + " input \"" + r.prompt + "\"";
        // The cast holds because the steps Add files under kModule are Answers; a step of another
        // type filed there would be misread.
        auto a = std::static_pointer_cast<Answer>(script::TakeOther(kModule, what));
        if (!a)
            return nullptr;
        if (!Answers(a->kind, r.kind)) {
            ScriptFail("the script answers the " + what + " with a " + AnswerName(a->kind));
            return nullptr;
        }
        // The test's own check of the request may fail the script, which is why HasFailed is asked
        // right after it.
        if (a->options.check)
            a->options.check(r);
        if (script::HasFailed())
            return nullptr;
        // The modifiers stay set after the input ends, until the next answer or SetModifierKeys
        // replaces them.
        St().modifiers = a->options.modifiers;
        return a;
    }

    // The cursor reaches `pos`; the callback draws, with the host's own line first.
    void Move(const API_Coord3D& pos, Int32 step, const API_Coord3D* hostLineFrom)
    {
        RubberCall call;
        call.cursor = pos;
        call.hostLine = hostLineFrom != nullptr;
        // Logged before the callback runs, since the rubber drawing calls attach their lines and
        // arcs to the last entry. The move is logged without a callback too.
        Rec().calls.push_back(call);
        if (!rubber_)
            return;
        API_RubberLineInfo info{};
        info.actCoord = pos;
        info.step = step;
        InputState& s = St();
        s.inCallback = true;
        CallAddon("rubber-band callback", [&] { rubber_(&info); });
        St().inCallback = false;
    }

    // True once the add-on has asked to cancel or the script has failed; both end the input in the
    // same way.
    bool Cancelled() const { return St().cancelRequested || script::HasFailed(); }

    // Each path out of a started input has to come through here: if `running` stayed set, Begin
    // would refuse all later inputs. The log text reads the record's position, so a successful
    // input stores `pos` first.
    GSErrCode End(GSErrCode result)
    {
        InputState& s = St();
        s.running = false;
        s.cancelRequested = false;
        s.inCallback = false;
        Rec().result = result;
        Record("input", result == NoError ? "picked " + Pt(Rec().pos) : "cancelled");
        return result;
    }

private:
    RubberLineInfoProc* rubber_;
    std::size_t index_ = 0;
};

// Common start of every input; a non-zero code ends it before it runs.
GSErrCode Begin(const char* service)
{
    // An injected failure comes before the other checks, so a test gets its code even while an
    // input runs or with bad parameters.
    if (auto f = InjectedFailure(service))
        return *f;
    if (St().running)
        return APIERR_REFUSEDCMD;  // one input at a time
    return NoError;
}

double Distance(const API_Coord& a, const API_Coord& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from c to the straight side p-q.
double ToSegment(const API_Coord& c, const API_Coord& p, const API_Coord& q)
{
    const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
    if (len2 == 0)
        return Distance(c, p);
    // The foot of the perpendicular, held to the side. For a side from (0,0) to (10,0) and c at
    // (14,3), t is 1.4, cut to 1, and the distance is 5, measured to q.
    const double t = std::clamp(((c.x - p.x) * dx + (c.y - p.y) * dy) / len2, 0.0, 1.0);
    return Distance(c, {p.x + t * dx, p.y + t * dy});
}

// Distance from c to the arc from p to q of the signed sweep (counter-clockwise positive).
double ToArc(const API_Coord& c, const API_Coord& p, const API_Coord& q, double sweep)
{
    const double half = Distance(p, q) / 2;
    // Without a chord, or with a zero sine, no radius can be computed, so the side is measured as
    // straight.
    if (half == 0 || std::sin(std::fabs(sweep) / 2) == 0)
        return ToSegment(c, p, q);
    const double radius = half / std::sin(std::fabs(sweep) / 2);
    // The centre lies on the chord's left normal for a counter-clockwise sweep below a half turn.
    const double toCentre = half / std::tan(sweep / 2);
    // (ux, uy) is the chord's unit direction and (-uy, ux) its left normal. A quarter turn from
    // (1,0) to (0,1) has a half chord of 0.707, a radius of 1 and toCentre 0.707, which puts the
    // centre at (0,0). A negative sweep makes the tangent negative and moves the centre to the
    // right.
    const double ux = (q.x - p.x) / (2 * half), uy = (q.y - p.y) / (2 * half);
    const API_Coord centre{(p.x + q.x) / 2 - uy * toCentre, (p.y + q.y) / 2 + ux * toCentre};
    const double twoPi = 2 * std::acos(-1.0);
    double along = std::atan2(c.y - centre.y, c.x - centre.x) - std::atan2(p.y - centre.y, p.x - centre.x);
    // Clockwise arcs are measured in their own direction, so one comparison with the sweep's size
    // serves both.
    if (sweep < 0)
        along = -along;
    // fmod keeps the sign of its argument, so a turn is added and the result folded again: minus a
    // quarter turn becomes three quarters.
    along = std::fmod(std::fmod(along, twoPi) + twoPi, twoPi);
    // Within the sweep the nearest point lies on the curve along the radius; beyond it, one of the
    // ends is nearest.
    if (along <= std::fabs(sweep))
        return std::fabs(Distance(c, centre) - radius);
    return std::min(Distance(c, p), Distance(c, q));
}

// The memo index of the first vertex of the fill's side nearest the click: contours run
// from one past the previous contour end to their own end, whose vertex closes them.
Int32 NearestSide(const db::StoredMemo& m, const API_Coord& at)
{
    // Zero says that no side was found, which NeigOn takes as leave to keep the default part.
    if (!m.coords || !m.pends)
        return 0;
    const auto& coords = *m.coords;
    const auto& ends = *m.pends;
    Int32 best = 0;
    double bestDistance = 0;
    for (std::size_t c = 1; c < ends.size(); ++c) {
        // With ends {0, 5} the sides begin at vertices 1 to 4, and vertex 5 closes the contour.
        // The second test stops a contour end beyond the coordinates from reading past them.
        for (Int32 i = ends[c - 1] + 1; i < ends[c] && std::size_t(i) + 1 < coords.size(); ++i) {
            double sweep = 0;
            // The sweep stays 0 for a side without an arc entry, which selects the straight
            // distance below.
            if (m.parcs)
                for (const API_PolyArc& a : *m.parcs)
                    if (a.begIndex == i)
                        sweep = a.arcAngle;
            const API_Coord& p = coords[std::size_t(i)];
            const API_Coord& q = coords[std::size_t(i) + 1];
            const double d = sweep != 0 ? ToArc(at, p, q, sweep) : ToSegment(at, p, q);
            // Vertices count from 1, so a `best` of 0 also means that nothing has been measured
            // yet. On equal distances the earlier side stays.
            if (best == 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
    }
    return best;
}

// The 1-based index, in drawing order, of the hotspot of the object's plan drawing nearest to
// the click; 0 when its drawing has none.
Int32 NearestHotspot(const API_Guid& object, const API_Coord& at)
{
    std::vector<PrimItem> items;
    if (!DrawElement(object, items))
        return 0;
    Int32 index = 0, best = 0;
    double bestDistance = 0;
    for (const PrimItem& it : items) {
        if (it.prim.header.typeID != API_PrimPointID)
            continue;
        // Counts hotspots alone: the result is a position among them, not among all the drawing's
        // primitives.
        ++index;
        const double d = Distance(at, it.prim.point.loc);
        if (best == 0 || d < bestDistance) {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}

// The neig of a click on an element, as the input's filter lets it snap. A click on a fill
// names the side nearest to it; a click on an object snaps to the nearest hotspot of its
// plan drawing and names it.
// Whether the click lands on a neig of its element: then the grid does not move it.
bool SnapsToElement(const Answer& a, const API_NeigFilter* filter)
{
    // Makes the same tests as NeigOn, but without logging or failing the script. The two must
    // agree, or a point could be rounded to the grid while its neig names an element.
    if (!a.onElement)
        return false;
    db::ElemPtr e = db::GetProject().elements.Read(a.element);
    API_NeigID id = APINeig_None;
    Int32 part = 0;
    return e && db::NeigOfElemType(e->elem.header.typeID, &id, &part) && (!filter || FilterHas(*filter, id));
}

// Gives an empty neig for a click beside any element, for a type that has no neig and for a kind
// the filter shuts out. A missing element fails the script instead, so the caller has to ask
// HasFailed afterwards.
API_Neig NeigOn(const Answer& a, const API_NeigFilter* filter)
{
    API_Neig neig{};
    if (!a.onElement)
        return neig;
    db::ElemPtr e = db::GetProject().elements.Read(a.element);
    if (!e) {
        ScriptFail("the script clicks on an element that does not exist");
        return neig;
    }
    API_NeigID id = APINeig_None;
    Int32 part = 0;
    if (!db::NeigOfElemType(e->elem.header.typeID, &id, &part))
        return neig;
    if (filter && !FilterHas(*filter, id)) {
        Record("input", "the filter lets no neig of kind " + std::to_string(id) + " snap");
        return neig;
    }
    // NeigOfElemType supplies a default part for the element type; a side or hotspot that was
    // found replaces it, and a result of 0 keeps it.
    if (e->elem.header.typeID == API_HatchID) {
        if (const Int32 side = NearestSide(e->Memo(), {a.at.x, a.at.y}))
            part = side;
    }
    if (e->elem.header.typeID == API_ObjectID) {
        if (const Int32 hotspot = NearestHotspot(a.element, {a.at.x, a.at.y}))
            part = hotspot;
    }
    neig.neigID = id;
    neig.inIndex = part;
    neig.guid = a.element;
    return neig;
}

// Walks the path (and the polygon nodes) of an answer; false when the input was cancelled.
bool Walk(Run& run, const Answer& a, const API_Coord3D* hostFrom, Int32 step)
{
    // At each position the callback draws first, then the script's afterMove sees the result, then
    // cancelling is tested, so a cancel from either one stops the path there.
    for (const API_Coord3D& p : a.options.path) {
        run.Move(p, step, hostFrom);
        if (a.options.afterMove)
            a.options.afterMove(p);
        if (run.Cancelled())
            return false;
    }
    // Runs once after the path, even an empty one, and may itself cancel the input.
    if (a.options.during)
        a.options.during();
    return !run.Cancelled();
}

// The script's answer once its path is walked; null when the input ends cancelled.
std::shared_ptr<Answer> TakeWalked(Run& run, const API_Coord3D* hostFrom, Int32 step)
{
    auto a = run.Take();
    if (!a)
        return nullptr;
    // A scripted cancel still walks its path, so the callbacks run before the input ends. Walk's
    // result does not matter here, as the outcome is null either way.
    if (a->kind == Answer::Cancel) {
        Walk(run, *a, hostFrom, step);
        return nullptr;
    }
    if (!Walk(run, *a, hostFrom, step))
        return nullptr;
    return a;
}

// Ends a point-like input on `pos` with the neig the click snaps to.
GSErrCode EndOnPoint(Run& run, const Answer& a, const API_Coord3D& pos, const API_NeigFilter* filter,
                     API_Coord3D& outPos, API_Neig& outNeig)
{
    // The neig is worked out before the outputs are written, so a script failure leaves them as
    // the caller cleared them.
    const API_Neig neig = NeigOn(a, filter);
    if (script::HasFailed())
        return run.End(APIERR_CANCEL);
    outPos = pos;
    outNeig = neig;
    run.Rec().pos = pos;
    run.Rec().neig = neig;
    return run.End(NoError);
}

// The part of a request every input fills the same way.
template <class Info>
InputRequest RequestOf(InputKind kind, const Info& info)
{
    // Works for any info structure with these three members; what differs between the inputs is
    // added by each service.
    InputRequest req;
    req.kind = kind;
    req.prompt = PromptText(info.prompt);
    req.cursorSetChanged = info.changeCursorSet;
    req.cursorSet = info.cursorSet;
    return req;
}

}  // namespace

const char* InputKindName(InputKind kind)
{
    switch (kind) {
    case InputKind::Point: return "point";
    case InputKind::Line: return "line";
    case InputKind::Arc: return "arc";
    case InputKind::Poly: return "polygon";
    }
    return "?";
}

// --- The script's side --------------------------------------------------------------

namespace {

std::string Describe(const Answer& a)
{
    std::string s = AnswerName(a.kind);
    // Polygons and cancels leave `at` at its default, so printing it would mislead.
    if (a.kind != Answer::Cancel && a.kind != Answer::Poly)
        s += " at " + Pt(a.at);
    if (!a.nodes.empty())
        s += " of " + std::to_string(a.nodes.size()) + " node(s)";
    return s;
}

void Add(Script& script, std::shared_ptr<Answer> a)
{
    // Described before the call, because arguments have no fixed order of evaluation and the move
    // could empty `a` first.
    const std::string what = Describe(*a);
    script.ExpectOther(kModule, what, std::move(a));
}

std::shared_ptr<Answer> Make(Answer::Kind kind, const API_Coord3D& at, PickOptions options)
{
    auto a = std::make_shared<Answer>();
    a->kind = kind;
    a->at = at;
    a->options = std::move(options);
    return a;
}

}  // namespace

InputSteps& InputSteps::Point(const API_Coord3D& at, PickOptions options)
{
    Add(script_, Make(Answer::Point, at, std::move(options)));
    return *this;
}

// The element is kept by its identifier and looked up when the input runs, so it need not exist
// yet when the step is scripted.
InputSteps& InputSteps::PointOn(const API_Guid& element, const API_Coord3D& at, PickOptions options)
{
    auto a = Make(Answer::Point, at, std::move(options));
    a->onElement = true;
    a->element = element;
    Add(script_, std::move(a));
    return *this;
}

InputSteps& InputSteps::Line(const API_Coord3D& at, PickOptions options)
{
    Add(script_, Make(Answer::Line, at, std::move(options)));
    return *this;
}

// As with PointOn, the element is looked up when the click is answered.
InputSteps& InputSteps::LineOn(const API_Guid& element, const API_Coord3D& at, PickOptions options)
{
    auto a = Make(Answer::Line, at, std::move(options));
    a->onElement = true;
    a->element = element;
    Add(script_, std::move(a));
    return *this;
}

InputSteps& InputSteps::Arc(const API_Coord3D& start, const API_Coord3D& end, bool clockwise, PickOptions options)
{
    // The arc's end is stored as the click position, and GetArc returns it as endCoord.
    auto a = Make(Answer::Arc, end, std::move(options));
    a->start = start;
    a->clockwise = clockwise;
    Add(script_, std::move(a));
    return *this;
}

InputSteps& InputSteps::Polygon(const std::vector<API_Coord3D>& nodes, PickOptions options)
{
    auto a = Make(Answer::Poly, {}, std::move(options));
    a->nodes = nodes;
    Add(script_, std::move(a));
    return *this;
}

// `nodes` matter to a polygon input, which adds them one by one before it ends cancelled. The
// other inputs walk the path of the options and ignore them.
InputSteps& InputSteps::Cancel(PickOptions options, const std::vector<API_Coord3D>& nodes)
{
    auto a = Make(Answer::Cancel, {}, std::move(options));
    a->nodes = nodes;
    Add(script_, std::move(a));
    return *this;
}

InputSteps Inputs() { return InputSteps(GetScript()); }

// Holds until the next answered input, which sets the modifiers from its own options.
void SetModifierKeys(UInt64 flags) { St().modifiers = flags; }
const std::vector<InputRecord>& InputLog() { return St().log; }
void ClearInputLog() { St().log.clear(); }

}  // namespace kvhost

using namespace kvhost;

UInt64 Platform::GetModifierFlags()
{
    // May be asked with no session open, and then reports no keys, whereas St() needs a current
    // session.
    Session* s = Session::Current();
    return s ? s->State<InputState>().modifiers : 0;
}

// --- Neig filter ------------------------------------------------------------------------

GSErrCode ACAPI_Interface_InitNeigFilter(API_NeigFilter* filter, Int32 init)
{
    if (auto f = InjectedFailure("ACAPI_Interface_InitNeigFilter"))
        return *f;
    if (!filter)
        return APIERR_BADPARS;
    switch (init) {
    case APIInitNeigFilter_Full:
        std::memset(filter->bits, 0, sizeof filter->bits);
        // Sets bits 1 to 125; the cleared bits outside that range stay 0.
        for (API_NeigID id = 1; id <= kLastNeigCode; ++id)
            filter->bits[id / 8] |= UInt8(1u << (id % 8));
        return NoError;
    case APIInitNeigFilter_Empty:
        std::memset(filter->bits, 0, sizeof filter->bits);
        return NoError;
    // An unknown code leaves the filter's bits untouched.
    default:
        return APIERR_BADPARS;
    }
}

GSErrCode ACAPI_Interface_SetNeigFilter(API_NeigFilter* filter, API_NeigID neigID)
{
    if (auto f = InjectedFailure("ACAPI_Interface_SetNeigFilter"))
        return *f;
    if (!filter || neigID < 1 || neigID > kLastNeigCode)
        return APIERR_BADPARS;
    // Adds the kind to those already set, so the filter must have been initialised before. Kind 10
    // sets bit 2 of byte 1; setting it twice changes nothing.
    filter->bits[neigID / 8] |= UInt8(1u << (neigID % 8));
    return NoError;
}

// --- Inputs -------------------------------------------------------------------------------

GSErrCode ACAPI_Interface_GetPoint(API_GetPointType* info, RubberLineInfoProc* rubber)
{
    if (GSErrCode err = Begin("ACAPI_Interface_GetPoint"))
        return err;
    if (!info || (info->changeCursorSet && !CursorsValid(info->cursorSet)))
        return APIERR_BADPARS;
    InputRequest req = RequestOf(InputKind::Point, *info);
    req.planeChanged = info->changePlane;
    req.planeCoord = info->planeCoord;
    req.planeNormal = info->planeNormal;
    req.filterChanged = info->changeFilter;
    if (info->changeFilter)
        req.filter = FilterKinds(info->filter);
    // Checked before the input starts, because the click is divided by the spacing below. Zero,
    // negative and NaN spacings are refused.
    if (info->changeGrid && !(info->gridSpace.x > 0 && info->gridSpace.y > 0))
        return APIERR_BADPARS;
    req.gridChanged = info->changeGrid;
    req.gridSpace = info->gridSpace;
    Record("ACAPI_Interface_GetPoint", "\"" + req.prompt + "\"");
    // Cleared before the script is asked, so a cancelled input returns zeros and not the caller's
    // old values.
    info->pos = {};
    info->neig = {};
    // Set after the last parameter check: the early returns above do not go through End, which is
    // what clears it.
    St().running = true;
    Run run(std::move(req), rubber);
    auto a = TakeWalked(run, nullptr, 0);
    if (!a)
        return run.End(APIERR_CANCEL);
    API_Coord3D pos = a->at;
    // A free click goes to the nearest grid point: with a spacing of 0.5, x = 1.3 gives 2.6 steps,
    // rounded to 3, so 1.5. A click that snaps to an element keeps its exact place.
    if (info->changeGrid && !SnapsToElement(*a, info->changeFilter ? &info->filter : nullptr)) {
        pos.x = std::round(pos.x / info->gridSpace.x) * info->gridSpace.x;
        pos.y = std::round(pos.y / info->gridSpace.y) * info->gridSpace.y;
    }
    // Comes after the grid, since the height depends on the final x and y. A plane with an upright
    // or nearly upright face gives no single height there, so z is kept.
    if (info->changePlane && std::fabs(info->planeNormal.z) > 1e-12) {
        const API_Coord3D& p = info->planeCoord;
        const API_Coord3D& n = info->planeNormal;
        // Solves the plane's equation for z: through the origin with normal (1, 0, 1), a click at
        // x = 2 lies at z = -2.
        pos.z = p.z - (n.x * (pos.x - p.x) + n.y * (pos.y - p.y)) / n.z;
    }
    return EndOnPoint(run, *a, pos, info->changeFilter ? &info->filter : nullptr, info->pos, info->neig);
}

GSErrCode ACAPI_Interface_GetLine(API_GetLineType* info, RubberLineInfoProc* rubber)
{
    if (GSErrCode err = Begin("ACAPI_Interface_GetLine"))
        return err;
    if (!info || (info->changeCursorSet && !CursorsValid(info->cursorSet)))
        return APIERR_BADPARS;
    InputRequest req = RequestOf(InputKind::Line, *info);
    req.planeChanged = info->changePlane;
    req.planeCoord = info->planeCoord;
    req.filterChanged = info->changeFilter;
    if (info->changeFilter)
        req.filter = FilterKinds(info->filter);
    req.start = info->startCoord;
    req.defaultFeedback = !info->disableDefaultFeedback;
    Record("ACAPI_Interface_GetLine", "\"" + req.prompt + "\" from " + Pt(info->startCoord));
    info->pos = {};
    info->neig = {};
    const API_Coord3D start = info->startCoord;
    // Null tells Move that the host draws no line of its own. `start` is a local copy, so the
    // pointer stays valid whatever happens to `info`.
    const API_Coord3D* hostFrom = info->disableDefaultFeedback ? nullptr : &start;
    St().running = true;
    Run run(std::move(req), rubber);
    // The callback is told step 1 here, as the start is already given, whereas GetPoint passes 0.
    auto a = TakeWalked(run, hostFrom, 1);
    if (!a)
        return run.End(APIERR_CANCEL);
    API_Coord3D pos = a->at;
    // The plane is taken as level: its height replaces the click's, and no normal is read.
    if (info->changePlane)
        pos.z = info->planeCoord.z;
    return EndOnPoint(run, *a, pos, info->changeFilter ? &info->filter : nullptr, info->pos, info->neig);
}

GSErrCode ACAPI_Interface_GetArc(API_GetArcType* info, RubberLineInfoProc* rubber)
{
    if (GSErrCode err = Begin("ACAPI_Interface_GetArc"))
        return err;
    if (!info || (info->changeCursorSet && !CursorsValid(info->cursorSet)))
        return APIERR_BADPARS;
    InputRequest req = RequestOf(InputKind::Arc, *info);
    req.start = info->origo;
    req.arcStartGiven = info->startCoordGiven;
    req.arcStart = info->startCoord;
    req.defaultFeedback = !info->disableDefaultFeedback;
    Record("ACAPI_Interface_GetArc", "\"" + req.prompt + "\" about " + Pt(info->origo));
    info->endCoord = {};
    info->neig = {};
    info->negArc = false;
    // A start the caller gave is input and must survive; otherwise the field is an output, cleared
    // here and filled from the answer.
    if (!info->startCoordGiven)
        info->startCoord = {};
    const API_Coord3D centre = info->origo;
    const API_Coord3D* hostFrom = info->disableDefaultFeedback ? nullptr : &centre;
    St().running = true;
    Run run(std::move(req), rubber);
    // The host's line runs from the centre, not from the arc's start.
    auto a = TakeWalked(run, hostFrom, 1);
    if (!a)
        return run.End(APIERR_CANCEL);
    if (!info->startCoordGiven)
        info->startCoord = a->start;
    info->endCoord = a->at;
    info->negArc = a->clockwise;
    // Stored for End, whose log entry prints the record's position.
    run.Rec().pos = a->at;
    return run.End(NoError);
}

namespace {

// The polygon the nodes make for the input's method; false when they make none.
bool PolyOf(API_PolyGetMethod method, const API_Coord3D& s, const std::vector<API_Coord3D>& nodes,
            std::vector<API_Coord3D>& out, std::string& why)
{
    out.clear();
    // Compares the plan position within 1e-7 and leaves out z, so nodes at different heights can
    // still close a polygon.
    auto same = [](const API_Coord3D& a, const API_Coord3D& b) {
        return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7;
    };
    switch (method) {
    case APIPolyGetMethod_Rect: {
        if (nodes.size() != 1) {
            why = "a rectangle takes one corner after its start";
            return false;
        }
        const API_Coord3D& n = nodes[0];
        // From (0,0) and the opposite corner (4,3) come (0,0), (4,0), (4,3), (0,3) and (0,0)
        // again, all at the start's height.
        out = {s, {n.x, s.y, s.z}, {n.x, n.y, s.z}, {s.x, n.y, s.z}, s};
        return true;
    }
    case APIPolyGetMethod_RotRect: {
        if (nodes.size() != 2) {
            why = "a rotated rectangle takes the end of its side and its width";
            return false;
        }
        const API_Coord3D& a = nodes[0];
        const double dx = a.x - s.x, dy = a.y - s.y, len = std::hypot(dx, dy);
        if (len < 1e-7) {
            why = "the rectangle's side has no length";
            return false;
        }
        // The width is the distance of the third click from the side, towards it.
        const double nx = -dy / len, ny = dx / len;
        // The width carries a sign, so the rectangle opens towards the third click. With a side
        // from (0,0) to (4,0) and a click at (5,-2), the normal is (0,1), the width -2 and the far
        // corners are (4,-2) and (0,-2).
        const double w = (nodes[1].x - a.x) * nx + (nodes[1].y - a.y) * ny;
        out = {s, a, {a.x + w * nx, a.y + w * ny, s.z}, {s.x + w * nx, s.y + w * ny, s.z}, s};
        return true;
    }
    case APIPolyGetMethod_Polygon: {
        out.push_back(s);
        for (const API_Coord3D& n : nodes)
            out.push_back(n);
        // The start is repeated to close the polygon unless the last node already lies on it.
        if (!same(out.back(), s))
            out.push_back(s);
        // Four points are the start, two nodes and the closing point. A start, one node and a
        // click back on the start make three and are refused.
        if (out.size() < 4) {
            why = "a polygon takes at least two nodes after its start";
            return false;
        }
        return true;
    }
    case APIPolyGetMethod_Polyline: {
        if (nodes.empty()) {
            why = "a chain takes at least one node after its start";
            return false;
        }
        // A chain stays open: the start is not repeated at its end.
        out.push_back(s);
        for (const API_Coord3D& n : nodes)
            out.push_back(n);
        return true;
    }
    }
    why = "unknown method";
    return false;
}

}  // namespace

// Runs the path first, then adds the nodes one at a time with both callbacks, and builds the
// polygon when all of them are in. The coordinates go out in a new handle that nothing here
// releases, so it is the caller's to free.
GSErrCode ACAPI_Interface_GetPoly(API_GetPolyType* info, RubberLineInfoProc* rubber, AddPolyNodeProc* addNode,
                                  DelPolyNodeProc* /*delNode*/)
{
    if (GSErrCode err = Begin("ACAPI_Interface_GetPoly"))
        return err;
    if (!info || (info->changeCursorSet && !CursorsValid(info->cursorSet)) ||
        info->method < APIPolyGetMethod_Rect || info->method > APIPolyGetMethod_Polyline)
        return APIERR_BADPARS;
    InputRequest req = RequestOf(InputKind::Poly, *info);
    req.planeChanged = info->changePlane;
    req.planeCoord = info->planeCoord;
    req.start = info->startCoord;
    req.defaultFeedback = !info->disableDefaultFeedback;
    req.method = info->method;
    Record("ACAPI_Interface_GetPoly", "\"" + req.prompt + "\" from " + Pt(info->startCoord));
    info->nCoords = 0;
    info->coords = nullptr;
    // The point the host's line starts from: the start at first, then the node added last.
    API_Coord3D last = info->startCoord;
    if (info->changePlane)
        last.z = info->planeCoord.z;
    const bool feedback = !info->disableDefaultFeedback;
    St().running = true;
    Run run(std::move(req), rubber);
    // Take and Walk are called separately instead of through TakeWalked, because a cancel must
    // still go through its nodes below.
    auto a = run.Take();
    if (!a)
        return run.End(APIERR_CANCEL);
    if (!Walk(run, *a, feedback ? &last : nullptr, 0))
        return run.End(APIERR_CANCEL);
    // Each node: the cursor arrives on it, then the click adds it.
    Int32 step = 0;
    // Taken by value, so giving the node the plane's height does not alter the script's answer.
    for (API_Coord3D n : a->nodes) {
        if (info->changePlane)
            n.z = info->planeCoord.z;
        run.Move(n, step, feedback ? &last : nullptr);
        if (run.Cancelled())
            return run.End(APIERR_CANCEL);
        // Logged before the add-on hears of it, so a node whose callback cancels the input is
        // still in the record.
        run.Rec().addedNodes.push_back(n);
        if (addNode) {
            St().inCallback = true;
            CallAddon("polygon node callback", [&] { addNode(&n); });
            St().inCallback = false;
        }
        // Asked a second time because the node callback can cancel as well as the rubber-band one.
        if (run.Cancelled())
            return run.End(APIERR_CANCEL);
        last = n;
        ++step;
    }
    // Tested after the loop, so a scripted cancel has already run the callbacks for its nodes.
    if (a->kind == Answer::Cancel)
        return run.End(APIERR_CANCEL);
    std::vector<API_Coord3D> nodes = a->nodes;
    API_Coord3D start = info->startCoord;
    // The polygon is built from the script's nodes afresh, so the height given to the loop's
    // copies has to be applied again here.
    if (info->changePlane) {
        start.z = info->planeCoord.z;
        for (API_Coord3D& n : nodes)
            n.z = info->planeCoord.z;
    }
    std::vector<API_Coord3D> poly;
    std::string why;
    if (!PolyOf(info->method, start, nodes, poly, why)) {
        // A node count that does not suit the method is a mistake in the script, so the script
        // fails and the add-on sees a cancelled input.
        ScriptFail("the script's polygon pick does not fit the input: " + why);
        return run.End(APIERR_CANCEL);
    }
    // One entry more than there are points, since the coordinates count from 1: a rectangle's five
    // points take six entries, and clearing leaves entry 0 zero.
    GSHandle h = BMAllocateHandle(GSSize((poly.size() + 1) * sizeof(API_Coord3D)), ALLOCATE_CLEAR, 0);
    if (!h)
        return run.End(APIERR_MEMFULL);
    std::memcpy(*h + sizeof(API_Coord3D), poly.data(), poly.size() * sizeof(API_Coord3D));
    info->coords = reinterpret_cast<API_Coord3D**>(h);
    // Counts the points without the unused entry 0, so the last one is at index nCoords.
    info->nCoords = Int32(poly.size());
    run.Rec().pos = poly.back();
    return run.End(NoError);
}

// Raises a flag and returns; the running input notices it at its next Cancelled test, once the
// current callback is back. With no input running it does nothing and still succeeds.
GSErrCode ACAPI_Interface_CancelInput()
{
    if (auto f = InjectedFailure("ACAPI_Interface_CancelInput"))
        return *f;
    InputState& s = St();
    Record("ACAPI_Interface_CancelInput", s.running ? "ends the running input" : "no input runs");
    if (s.running)
        s.cancelRequested = true;
    return NoError;
}

GSErrCode ACAPI_Interface_DrawRubberLine(const API_RubberLineType* line)
{
    if (auto f = InjectedFailure("ACAPI_Interface_DrawRubberLine"))
        return *f;
    if (!line)
        return APIERR_BADPARS;
    InputState& s = St();
    // Drawing is accepted while a callback runs. Move has logged its call by then, so the last
    // entry is the current cursor position; a line drawn from the node callback joins the move
    // that reached the node.
    if (!s.inCallback || s.log.empty() || s.log.back().calls.empty())
        return APIERR_REFUSEDCMD;
    s.log.back().calls.back().lines.push_back(*line);
    return NoError;
}

GSErrCode ACAPI_Interface_DrawRubberArc(const API_RubberArcType* arc)
{
    if (auto f = InjectedFailure("ACAPI_Interface_DrawRubberArc"))
        return *f;
    if (!arc)
        return APIERR_BADPARS;
    InputState& s = St();
    // Under the same condition as lines, arcs join the entry of the latest cursor position.
    if (!s.inCallback || s.log.empty() || s.log.back().calls.empty())
        return APIERR_REFUSEDCMD;
    s.log.back().calls.back().arcs.push_back(*arc);
    return NoError;
}

