// kvhost refuses a scenario it cannot play before any of it runs, and a step that
// fails while playing stops the run; either way with status 1 and a message naming
// the step, its action and what is wrong.
#include "Kvhost.h"

#include "Scenario.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

namespace runnertest {
namespace {

using ::testing::HasSubstr;

// Two tables of small JSON scenarios go through the host as parameterised tests, one named test
// per row. Rows of the first must be turned down while the scenario is read, so no project file
// may exist afterwards; rows of the second get past reading and fail at a step, so the project
// file must exist. Between them, a fixture test covers input files that are absent or of the wrong
// kind. The last test calls the reader directly, without a run, to check the bundled examples and
// the values a scenario may leave out.
struct BadScenario {
    const char* name;
    const char* scenario;
    const char* message;  // after "kvhost: FILE: "
};

// Steps and list entries count from 1: in UnknownAction the good first step is passed and "jump"
// is step 2. The two idle count rows, 0 and 100001, sit just outside both ends of 1 to 100000. In
// NestedTooDeep the outer object is level 1 and the first bracket, at byte 12, is level 2, so the
// 16th bracket, at byte 27, opens level 17 and is the one reported. 1e300 still fits a double and
// reaches the range checks, while 1e400 does not and already fails in the JSON parser.
const BadScenario kBadScenarios[] = {
    {"StepNotAnObject", R"({"actions":[42]})", R"(step 1: a step is an object with an "action" name)"},
    {"ActionNotAText", R"({"actions":[{"action":5}]})", R"(step 1: "action" must be a text)"},
    {"UnknownAction", R"({"actions":[{"action":"deselect"},{"action":"jump"}]})", R"(step 2 ("jump"): unknown action)"},
    {"ReleaseNotANumber", R"({"release":"x","actions":[]})", R"("release" must be 22 or 23)"},
    {"ReleaseOfNoDeliverable", R"({"release":21,"actions":[]})", R"("release" must be 22 or 23)"},
    {"InputsNotAList", R"({"inputs":"valley.txt","actions":[]})", R"("inputs" must be a list of at most 32 files)"},
    {"InputAbove", R"({"inputs":["a.txt","../x"],"actions":[]})",
     R"("inputs" entry 2 must name a file beside the scenario (a relative path without ".."))"},
    {"InputAbsolute", R"({"inputs":["/etc/hostname"],"actions":[]})",
     R"("inputs" entry 1 must name a file beside the scenario (a relative path without ".."))"},
    {"InputNotAText", R"({"inputs":[7],"actions":[]})",
     R"("inputs" entry 1 must name a file beside the scenario (a relative path without ".."))"},
    {"DialogNotANumber", R"({"actions":[{"action":"answer dialog","dialog":"a"}]})",
     R"(step 1 ("answer dialog"): "dialog" must be a whole number from -32768 to 32767)"},
    {"DialogStepTextNotAText",
     R"({"actions":[{"action":"answer dialog","dialog":1,"steps":[{"do":"ok"},{"do":"type","item":1,"text":5}]}]})",
     R"(step 1 ("answer dialog"): "steps": dialog step 2 ("type"): "text" must be a text)"},
    {"DialogStepItemOutOfRange",
     R"({"actions":[{"action":"answer dialog","dialog":1,"steps":[{"do":"click","item":1e300}]}]})",
     R"(step 1 ("answer dialog"): "steps": dialog step 1 ("click"): "item" must be a whole number from -32768 to 32767)"},
    {"DialogStepUnknown", R"({"actions":[{"action":"answer dialog","dialog":1,"steps":[{"do":"dance"}]}]})",
     R"(step 1 ("answer dialog"): "steps": dialog step 1 ("dance") is not a dialog step)"},
    {"AlertButtonNotANumber", R"({"actions":[{"action":"answer alert","button":"x"}]})",
     R"(step 1 ("answer alert"): "button" must be a whole number from 1 to 3)"},
    {"FolderNotAText", R"({"actions":[{"action":"choose folder","path":3}]})",
     R"(step 1 ("choose folder"): "path" must be a text)"},
    {"ColourNotAList", R"({"actions":[{"action":"choose colour","rgb":"red"}]})",
     R"(step 1 ("choose colour"): "rgb" must be [red, green, blue], each a whole number from 0 to 65535)"},
    {"ColourOutOfRange", R"({"actions":[{"action":"choose colour","rgb":[1e300,0,0]}]})",
     R"(step 1 ("choose colour"): "rgb" must be [red, green, blue], each a whole number from 0 to 65535)"},
    {"PaletteReferenceNotANumber", R"({"actions":[{"action":"palette message","reference":"x","message":1}]})",
     R"(step 1 ("palette message"): "reference" must be a whole number from -2147483648 to 2147483647)"},
    {"PressDialogOutOfRange", R"({"actions":[{"action":"press","dialog":1e300,"item":1}]})",
     R"(step 1 ("press"): "dialog" must be a whole number from -32768 to 32767)"},
    {"PressItemOutOfRange", R"({"actions":[{"action":"press","dialog":1,"item":1e300}]})",
     R"(step 1 ("press"): "item" must be a whole number from -32768 to 32767)"},
    {"PressModifiersOutOfRange", R"({"actions":[{"action":"press","dialog":1,"item":1,"modifiers":-1}]})",
     R"(step 1 ("press"): "modifiers" must be a whole number from 0 to 4294967295)"},
    {"IdleWithoutDialog", R"({"actions":[{"action":"idle","count":2}]})", R"(step 1 ("idle"): "dialog" is missing)"},
    {"IdleCountNone", R"({"actions":[{"action":"idle","dialog":1,"count":0}]})",
     R"(step 1 ("idle"): "count" must be a whole number from 1 to 100000)"},
    {"IdleCountTooMany", R"({"actions":[{"action":"idle","dialog":1,"count":100001}]})",
     R"(step 1 ("idle"): "count" must be a whole number from 1 to 100000)"},
    {"ModifiersOutOfRange", R"({"actions":[{"action":"pick point","at":[0,0],"modifiers":1e300}]})",
     R"(step 1 ("pick point"): "modifiers" must be a whole number from 0 to 4294967295)"},
    {"PolylineWithoutPoints", R"({"actions":[{"action":"polyline","points":[]}]})",
     R"(step 1 ("polyline"): "points" needs at least 2 points)"},
    {"MeshLevelLineOfNoPoint", R"({"actions":[{"action":"mesh","points":[[0,0],[4,0],[0,4]],"levelLines":[[{}]]}]})",
     R"(step 1 ("mesh"): "levelLines": list 1, point 1 must be [x, y] or [x, y, z] of finite numbers)"},
    {"SaveOutsideOut", R"({"actions":[{"action":"save","file":"../x"}]})",
     R"(step 1 ("save"): "file" must name a file inside the output folder (a relative path without ".."))"},
    {"OpenOutsideOut", R"({"actions":[{"action":"open","file":"sub/../../x"}]})",
     R"(step 1 ("open"): "file" must name a file inside the output folder (a relative path without ".."))"},
    {"SaveAbsolute", R"({"actions":[{"action":"save","file":"/tmp/x"}]})",
     R"(step 1 ("save"): "file" must name a file inside the output folder (a relative path without ".."))"},
    {"MenuWithoutItem", R"({"actions":[{"action":"menu"}]})", R"(step 1 ("menu"): "item" is missing)"},
    {"MenuItemZero", R"({"actions":[{"action":"menu","item":0}]})",
     R"(step 1 ("menu"): "item" must be a whole number from 1 to 32767)"},
    {"MenuIdNotANumber", R"({"actions":[{"action":"menu","item":1,"menu":"main"}]})",
     R"(step 1 ("menu"): "menu" must be a whole number from 1 to 32767)"},
    {"FrontWindowWithoutKind", R"({"actions":[{"action":"front window","index":1}]})",
     R"(step 1 ("front window"): "kind" is missing)"},
    {"FrontWindowOfNoKind", R"({"actions":[{"action":"front window","kind":"roof plan"}]})",
     R"(step 1 ("front window"): "kind" must be one of floor plan, section, detail, 3d, elevation, )"
     R"(interior elevation, worksheet)"},
    {"FrontWindowNegativeIndex", R"({"actions":[{"action":"front window","kind":"section","index":-1}]})",
     R"(step 1 ("front window"): "index" must be a whole number from 0 to 2147483647)"},
    {"SelectOfNoType", R"({"actions":[{"action":"select","type":"roof"}]})",
     R"(step 1 ("select"): "type": names no element type of the host: "roof")"},
    {"SelectTypeNotAText", R"({"actions":[{"action":"select","type":3}]})",
     R"(step 1 ("select"): "type" must be a text)"},
    {"SelectOfAnEmptyPartName", R"({"actions":[{"action":"select","part":""}]})",
     R"(step 1 ("select"): "part" must name a library part)"},
    {"SelectByTwoChoosers", R"({"actions":[{"action":"select","type":"mesh","part":"KV3_Road"}]})",
     R"(step 1 ("select"): "ids", or "all", "type", "part": one of them at most)"},
    {"NotAScenario", R"([{"action":"unload"}])", R"(a scenario is a JSON object with an "actions" list)"},
    {"NotJson", R"({"actions":[)",
     "not JSON: parse error at line 1, column 13: syntax error while parsing value - unexpected end of input; "
     "expected '[', '{', or a literal"},
    {"NumberBeyondADouble", R"({"actions":[{"action":"hotspot","at":[1e400,0]}]})",
     "not JSON: number overflow parsing '1e400'"},
    {"NestedTooDeep", R"({"actions":[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]})",
     R"(lists and objects nest deeper than 16 at byte 27)"},
};

// KvhostRun brings the folders and the means to play a scenario; the second base only adds
// GetParam(), which gives the table row.
class BadScenarios : public KvhostRun, public ::testing::WithParamInterface<BadScenario> {};

// Refused whole: nothing of it played, no project written, no sanitizer report.
TEST_P(BadScenarios, FailWithTheStepActionAndWhatIsWrongBeforeAnythingRuns)
{
    const BadScenario& c = GetParam();
    const Result r = Play(c.scenario);
    EXPECT_EQ(r.status, 1) << r.output;
    // The path in front is that of the scenario file, because the fault lies in its text. The
    // newline at the end makes the message match to its last character: a longer message that
    // merely starts with the expected words fails.
    EXPECT_THAT(r.output, HasSubstr("kvhost: " + (Dir() / "scenario.json").string() + ": " + c.message + "\n"));
    // A run that stops at a failing step does leave this file, as FailingSteps checks, so its
    // absence shows that playing never began.
    EXPECT_FALSE(fs::exists(Out() / "project.json"));
    // "../x" and "sub/../../x" in the save and open rows both lead to x one level above the output
    // folder; this looks for such a file beside the scenario.
    EXPECT_FALSE(fs::exists(Dir() / "x"));
    // Converting a double such as 1e300 to an integer type that cannot hold it is undefined in
    // C++, so the range has to be checked before the conversion. A sanitizer can report the wrong
    // order even when the message comes out right.
    ExpectNoSanitizerReport(r);
}

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Runner, BadScenarios, ::testing::ValuesIn(kBadScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// An input that is not a regular file beside the scenario stops the run before the
// add-on loads.
TEST_F(KvhostRun, InputsMissingOrLinkedAreRefusedBeforeTheAddonLoads)
{
    // A good file comes first in each list, so the refusal has to come from looking at the second
    // entry.
    Write("real.txt", "1 2 3\n");
    // The link leads to a good regular file. A check that follows links would accept it, so this
    // case passes only if the link itself is examined.
    fs::create_symlink(Dir() / "real.txt", Dir() / "link.txt");
    fs::create_directories(Dir() / "folder.txt");
    for (const char* name : {"none.txt", "link.txt", "folder.txt"}) {
        // With none.txt this gives {"inputs":["real.txt","none.txt"],"actions":[]}. The empty list
        // of actions is valid and leaves no step that could fail instead. Names are put in
        // unescaped, so they must not contain quotes or backslashes.
        const Result r = Play(std::string(R"({"inputs":["real.txt",")") + name + R"("],"actions":[]})");
        EXPECT_EQ(r.status, 1) << r.output;
        // The names are well formed, so reading accepts them; the message therefore gives the
        // input's full path and not an entry number in the scenario.
        EXPECT_THAT(r.output, HasSubstr("kvhost: input " + (Dir() / name).string() + " is not a regular file\n"));
        EXPECT_THAT(r.output, ::testing::Not(HasSubstr("CheckEnvironment")));
    }
}

// A row for a scenario that is well formed and within every range, and fails only because the
// project or the host cannot do what the step asks.
struct FailingStep {
    const char* name;
    const char* scenario;
    // Holds the whole line from "kvhost: " on, unlike the first table's message, and has no file
    // path in it.
    const char* message;
};

// Item 9 lies within the reader's 1 to 32767, so only the host can find that the menu lacks it;
// that row also shows that a step without "menu" means menu 32501. The fill's three points go out
// and straight back, (0,0), (1,1), (0,0), so they enclose no area, and the host's error code is
// passed on in hexadecimal. The first row makes a hotspot before it fails, which is why its
// message says step 2.
const FailingStep kFailingSteps[] = {
    {"PickOnAnUnnamedElement", R"({"actions":[{"action":"hotspot","at":[1,2]},{"action":"pick on element","id":"zz"}]})",
     R"(kvhost: step 2 ("pick on element"): no element is named "zz")"},
    {"DragOfAnUnnamedElement", R"({"actions":[{"action":"drag","ids":["a"],"by":[1,1]}]})",
     R"(kvhost: step 1 ("drag"): no element is named "a")"},
    {"FillTheHostRefuses", R"({"actions":[{"action":"fill","points":[[0,0],[1,1],[0,0]]}]})",
     R"(kvhost: step 1 ("fill"): the host refused the element: 0x81060114)"},
    {"MenuItemTheMenuHasNot", R"({"actions":[{"action":"menu","item":9}]})",
     R"(kvhost: step 1 ("menu"): the scenario failed: menu: no item 9 in a registered menu 32501)"},
    {"MenuNotRegistered", R"({"actions":[{"action":"menu","item":1,"menu":32502}]})",
     R"(kvhost: step 1 ("menu"): the scenario failed: menu: no item 1 in a registered menu 32502)"},
    {"FrontWindowThatIsNotThere", R"({"actions":[{"action":"front window","kind":"section","index":4}]})",
     R"(kvhost: step 1 ("front window"): the project has no such window (index 4))"},
    {"PressInNoDialog", R"({"actions":[{"action":"press","dialog":3,"item":2}]})",
     R"(kvhost: step 1 ("press"): the scenario failed: click: no dialog 3 is open)"},
    {"IdleInNoDialog", R"({"actions":[{"action":"idle","dialog":3}]})",
     R"(kvhost: step 1 ("idle"): the scenario failed: idle: dialog 3 (not open))"},
};

class FailingSteps : public KvhostRun, public ::testing::WithParamInterface<FailingStep> {};

// The run stops at the step and still reports and writes what it has.
TEST_P(FailingSteps, StopTheRunNamingTheStep)
{
    const FailingStep& c = GetParam();
    const Result r = Play(c.scenario);
    EXPECT_EQ(r.status, 1) << r.output;
    // The message is a plain char pointer, so it needs to become a std::string before the newline
    // can be added.
    EXPECT_THAT(r.output, HasSubstr(std::string(c.message) + "\n"));
    // The opposite of the check in BadScenarios: a scenario refused on reading would fail here, so
    // a row can only belong to one of the two tables.
    EXPECT_TRUE(fs::exists(Out() / "project.json"));
    ExpectNoSanitizerReport(r);
}

INSTANTIATE_TEST_SUITE_P(Runner, FailingSteps, ::testing::ValuesIn(kFailingSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// The scenarios that come with kvhost (its .json files) read, and what a valid scenario may leave out
// or write as a whole real keeps its meaning.
TEST(ReadScenario, ReadsTheExamplesAndKeepsDefaults)
{
    for (const auto& e : fs::directory_iterator(fs::path(KV_SOURCE_DIR) / "examples")) {
        if (e.path().extension() != ".json")
            continue;  // the survey data and the script that makes it
        // Fresh for each file, so that neither steps nor an error left by one example can affect
        // the check of the next.
        kvrunner::Scenario s;
        std::string error;
        EXPECT_TRUE(kvrunner::ReadScenarioFile(e.path().string(), s, error)) << error;
        // An empty list of actions is valid, so success alone would not show that any step was
        // read.
        EXPECT_FALSE(s.steps.empty()) << e.path();
    }
    kvrunner::Scenario s;
    std::string error;
    // The checks below index into the steps, so the test ends here if reading fails.
    ASSERT_TRUE(kvrunner::ReadScenario(
        R"({"release":23.0,"actions":[{"action":"answer alert"},{"action":"press","dialog":3.0,"item":-2},
            {"action":"pick point","at":[1,2],"modifiers":131072},{"action":"save","file":"sub/./site.json"},
            {"action":"answer dialog","dialog":5,"steps":[{"do":"idle"},{"do":"popup","item":4,"entry":2}]}]})",
        s, error))
        << error;
    // Written as 23.0: a real without a fraction counts as a whole number, as does the 3.0 of
    // "dialog" below.
    EXPECT_EQ(s.release, 23);
    ASSERT_EQ(s.steps.size(), 5u);
    // The step gives no "button", so this is the default, the lowest of the allowed 1 to 3.
    EXPECT_EQ(s.steps[0].button, 1);
    EXPECT_EQ(s.steps[1].dialog, 3);
    EXPECT_EQ(s.steps[1].item, -2);
    EXPECT_EQ(s.steps[2].at.x, 1.0);
    EXPECT_EQ(s.steps[2].at.y, 2.0);
    // "at" has two coordinates, and the missing height becomes 0.
    EXPECT_EQ(s.steps[2].at.z, 0.0);
    // 131072 is 2 to the power 17, too large for 16 bits, so the field must be wider than those
    // for dialog and item numbers.
    EXPECT_EQ(s.steps[2].modifiers, 131072u);
    // A "." part is allowed, unlike "..", and the path is kept as written, not shortened to
    // sub/site.json.
    EXPECT_EQ(s.steps[3].file, "sub/./site.json");
    ASSERT_EQ(s.steps[4].dialogSteps.size(), 2u);
    EXPECT_EQ(s.steps[4].dialogSteps[0].whole, 1);  // one idle message unless told
    EXPECT_EQ(s.steps[4].dialogSteps[1].item, 4);
    // The same field holds the number of messages for "idle" and the entry for "popup"; what it
    // means depends on the kind of dialog step.
    EXPECT_EQ(s.steps[4].dialogSteps[1].whole, 2);
    // The step keeps its own number, counted from 1, so index 4 gives step 5. This is the text
    // that error messages put in front.
    EXPECT_EQ(kvrunner::StepPlace(s.steps[4]), "step 5 (\"answer dialog\")");
}

}  // namespace
}  // namespace runnertest
