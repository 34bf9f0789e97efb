// Every host call of one survey-point click and of one constraint line refused in turn: the
// user is told as the point and line inputs say, no element is left half made, and the input
// goes on or ends as it should.
#include "FaultLoop.h"
#include "TerrainFixtures.h"

#include "API/HostErrors.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace terraintest;

namespace {

constexpr short kCompactConstraint = 32545;
constexpr const char* kCreateFailed = "Error while modifying/creating the object.";
constexpr const char* kLayerDeleted = "The former layer of this tool has been deleted.";
// More than either operation makes, so that the search of their calls ends.
constexpr int kMaxCalls = 400;

// What the user met in one run, in order: a modal dialog, a graphic input, an alert.
struct Meeting {
    enum Kind { Dialog, Input, Alert } kind;
    std::string text;  // the alert's large text
};

struct Seen {
    std::string refused;  // the service refused, empty when none was
    bool afterMade = false;  // refused once the new element was made and selected
    std::vector<Meeting> met;
};

Seen SeenSince(kvhost::Session& session, std::size_t mark)
{
    Seen run;
    bool made = false;
    const auto& entries = session.GetJournal().Entries();
    for (std::size_t k = mark; k < entries.size(); ++k) {
        const auto& e = entries[k];
        if (e.detail == "refused by FailNext") {
            if (run.refused.empty()) {
                run.refused = e.service;
                run.afterMade = made;
            }
        } else if (e.service == "ACAPI_Element_Select" && e.detail.rfind("add", 0) == 0) {
            made = true;
        } else if (e.service == "DGModalDialog" && e.detail.find(" opened") != std::string::npos) {
            run.met.push_back({Meeting::Dialog, {}});
        } else if (e.service == "ACAPI_Interface_GetPoint" || e.service == "ACAPI_Interface_GetLine") {
            run.met.push_back({Meeting::Input, {}});
        } else if (e.service == "DGAlert" && e.detail.rfind("kind ", 0) == 0) {
            const std::size_t open = e.detail.find('"');
            const std::size_t close = e.detail.find('"', open + 1);
            run.met.push_back({Meeting::Alert, e.detail.substr(open + 1, close - open - 1)});
        }
    }
    return run;
}

// One scenario: its own points made in a fresh project, the picks a clean run answers its
// inputs with, and the operation (true when it made its element).
struct Scenario {
    std::function<void()> fixture;
    std::vector<std::function<void()>> picks;
    // What a clean run is first thought to meet.
    std::vector<Meeting> guess;
    std::function<bool(CodeErrs&)> operation;
};

// The user of a run that meets `met`: the dialog confirmed, the inputs answered with the
// scenario's picks in order and then cancelled, every alert acknowledged.
void Script(Scenario const& s, std::vector<Meeting> const& met)
{
    kvhost::Script& user = kvhost::GetScript();
    std::size_t pick = 0;
    for (const Meeting& m : met) {
        if (m.kind == Meeting::Dialog)
            user.Dialog(kCompactConstraint).OK();
        else if (m.kind == Meeting::Alert)
            user.Alert(1);
        else if (pick < s.picks.size())
            s.picks[pick++]();
        else
            kvhost::Inputs().Cancel();
    }
}

// One run with call n + 1 refused, in a session of its own, the user scripted for `met`: what
// the user met, and whether the script fitted.
Seen Meet(Scenario const& s, int n, std::vector<Meeting> const& met, bool& fitted)
{
    TerrainSession session;
    s.fixture();
    kvtest::FailureCollector collector;
    Script(s, met);
    const std::size_t mark = session.GetJournal().Entries().size();
    if (n >= 0)
        session.FailNext("*", APIERR_GENERAL, n);
    CodeErrs err = Err_None;
    (void)s.operation(err);
    session.ClearFailures();
    fitted = collector.messages.empty() && kvhost::GetScript().Pending() == 0;
    return SeenSince(session, mark);
}

// What the user meets when each call is refused in turn, found by trying: the next question
// depends on the call refused, and each try shows one more of what comes after it.
// The run with call n + 1 refused and a script that fits it: each try shows one more of what
// comes after the refusal.
Seen Fit(Scenario const& s, int n, std::vector<Meeting> guess)
{
    bool fitted = false;
    Seen run;
    for (int tries = 0; tries < 8 && !fitted; ++tries) {
        run = Meet(s, n, guess, fitted);
        guess = run.met;
    }
    EXPECT_TRUE(fitted) << "no script fits refused call " << n + 1;
    return run;
}

std::vector<Seen> Discover(Scenario const& s)
{
    const Seen clean = Fit(s, -1, s.guess);
    std::vector<Seen> runs;
    for (int n = 0; n < kMaxCalls; ++n) {
        Seen run = Fit(s, n, clean.met);
        if (run.refused.empty())
            break;
        runs.push_back(run);
    }
    return runs;
}

std::vector<std::string> AlertsOf(Seen const& run)
{
    std::vector<std::string> out;
    for (const Meeting& m : run.met)
        if (m.kind == Meeting::Alert)
            out.push_back(m.text);
    return out;
}

// The input was asked again after the last alert: it went on.
bool WentOn(Seen const& run)
{
    bool afterAlert = false;
    for (const Meeting& m : run.met)
        afterAlert = m.kind == Meeting::Alert ? false : m.kind == Meeting::Input ? true : afterAlert;
    return afterAlert;
}

std::size_t Count(API_ElemTypeID type)
{
    std::size_t n = 0;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        if (ACAPI_Element_Get(&e) == NoError && e.header.typeID == type)
            ++n;
    }
    return n;
}

// The loop over the scenario's calls, scripted from what each refused call was found to bring.
// A run that made its element in spite of the refusal is accepted when the refused call is one
// of `optional` or the element was made before the call (the input refused after it). `judge`
// sees each refused run that made nothing: its code and what the user met.
void RefuseEachCall(Scenario const& s, std::vector<std::string> const& optional,
                    std::function<void(CodeErrs, Seen const&)> judge)
{
    const std::vector<Seen> runs = Discover(s);
    ASSERT_FALSE(runs.empty());
    TerrainSession session;
    s.fixture();
    kvtest::ScriptedUser user;
    int n = 0;
    std::size_t mark = 0, depth = 0;
    CodeErrs err = Err_None;
    std::vector<int> accepted;
    kvtest::FaultLoop loop;
    loop.maxCalls = kMaxCalls;
    loop.prepare = [&] {
        gMain.pointData.Default();
        gIsCreating = false;
        Script(s, std::size_t(n) < runs.size() ? runs[std::size_t(n)].met : runs.front().met);
        ++n;
        mark = session.GetJournal().Entries().size();
        depth = kvhost::UndoDepth();
    };
    loop.operation = [&] { return s.operation(err); };
    // Before each input the coordinate read-out of the main palette looks for the first
    // terrain (its list, box and outline); the input runs as well without it. Its calls, in
    // this order, are the ones the runs did without.
    std::map<int, std::string> absorbed;
    auto readOutCall = [&absorbed](int call) {
        auto is = [&absorbed](int c, const char* service) {
            const auto it = absorbed.find(c);
            return it != absorbed.end() && it->second == service;
        };
        for (const auto& [bounds, service] : absorbed) {
            if (service != "ACAPI_Database_CalcBounds" || !is(bounds - 1, "ACAPI_Element_GetElemList") ||
                !is(bounds - 2, "BMAllocateHandle"))
                continue;
            if (call >= bounds - 2 && call <= bounds)
                return true;
            if (call == bounds + 1 && is(call, "ACAPI_Element_Get"))
                return true;
        }
        return false;
    };
    loop.mayAbsorb = [&](const kvtest::FaultRun& run, int) {
        return std::find(accepted.begin(), accepted.end(), run.call) != accepted.end() || readOutCall(run.call);
    };
    loop.check = [&](const kvtest::FaultRun& run) {
        const std::string call = "refused call " + std::to_string(run.call) + " (" + run.service + ")";
        // A palette the host kept open is closed as the next input would close it.
        if (gPointsPlt.dialogId != 0)
            gPointsPlt.Close();
        EXPECT_EQ(gPointsPlt.dialogId, 0) << call;
        EXPECT_EQ(kvhost::GetScript().Pending(), 0u) << call;
        EXPECT_EQ(Count(API_HotspotID), ReadPoints().size()) << "a hotspot without its record, " << call;
        EXPECT_EQ(Count(API_LineID), ReadLines().size()) << "a line without its record, " << call;
        const Seen seen = SeenSince(session, mark);
        if (run.ok) {
            EXPECT_TRUE(AlertsOf(seen).empty()) << call;
            if (run.refused)
                absorbed[run.call] = run.service;
            const bool optionalCall = std::find(optional.begin(), optional.end(), run.service) != optional.end();
            if (run.refused && (optionalCall || seen.afterMade))
                accepted.push_back(run.call);
            while (kvhost::UndoDepth() > depth && kvhost::Undo()) {
            }
        } else if (run.refused) {
            judge(err, seen);
        }
    };
    const kvtest::FaultLoopResult r = kvtest::RunFaultLoop(session, loop);
    EXPECT_TRUE(r.completed);
}

TEST(Refusals, EachCallOfAClick)
{
    Scenario s;
    s.fixture = [] {};
    s.picks = {[] { kvhost::Inputs().Point(At(3, 4)); }};
    s.guess = {{Meeting::Input, {}}, {Meeting::Input, {}}};
    s.operation = [](CodeErrs& err) {
        PointCls points;
        err = points.Create();
        kvhost::Session::Current()->ClearFailures();  // the reading below is the test's own
        const auto made = ReadPoints();
        return made.size() == 1 && made[0].pos.x == 3.0;
    };
    // The palette's items and texts, the prompt and the front window are what the click can do
    // without: the point is still made.
    const std::vector<std::string> optional = {
        "ACAPI_Database_GetFrontWindow", "DGModelessInit", "ACAPI_RegisterModelessWindow", "DGSetDialogClientSize",
        "ACAPI_Resource_GetLocUStr", "DGSetItemText", "DGSetItemValue", "ACAPI_Interface_SetUserControlCallBack",
        "DGSetFocus", "DGSetItemHelpIndex", "DGGetItemValue", "DGGetItemText"};
    RefuseEachCall(s, optional, [](CodeErrs err, Seen const& run) {
        const std::vector<std::string> alerts = AlertsOf(run);
        SCOPED_TRACE(run.refused);
        switch (err) {
        case Err_Database:
            EXPECT_TRUE(run.met.empty()) << "nothing asked before the floor plan is in front";
            return;
        case Err_SpecifyPoint:
            EXPECT_TRUE(alerts.empty());
            return;
        case Err_None:
            ASSERT_EQ(alerts.size(), 1u) << "a click that made nothing is reported";
            EXPECT_TRUE(alerts[0].find(kCreateFailed) != std::string::npos ||
                        alerts[0].find(kLayerDeleted) != std::string::npos)
                << alerts[0];
            EXPECT_TRUE(WentOn(run)) << "the input goes on";
            return;
        default:
            ADD_FAILURE() << "code " << err;
        }
    });
}

}  // namespace
