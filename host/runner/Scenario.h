// A kvhost scenario, read and checked whole before any of it runs: each step's
// action is known and each field it uses has the right kind and range, so that
// playing a step never meets a value it cannot take.
#pragma once
#include "API/APICoords.h"
#include "API/Database.h"
#include "API/Elements.h"
#include "GS/GSTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvrunner {

// Largest scenario read. It also keeps every list of points far below the host's
// largest handle (2^31 bytes): a point takes at least 6 bytes of text, 24 in a memo.
constexpr std::size_t kMaxScenarioBytes = 16u << 20;
// Deepest nesting of lists and objects; a point of a mesh's level line is six deep.
constexpr int kMaxScenarioNesting = 16;
// Most idle messages one dialog step asks for.
constexpr long long kMaxIdleCount = 100000;
// Most input files a scenario stages, and the largest one copied.
constexpr std::size_t kMaxInputFiles = 32;
constexpr std::uintmax_t kMaxInputBytes = 256u << 20;
// The host releases kvhost can be: the two deliverables'.
constexpr Int32 kFirstRelease = 22;
constexpr Int32 kLastRelease = 23;

struct Action;      // an entry of the table of actions (Actions.cpp)
struct DialogDo;    // an entry of the table of dialog steps (Actions.cpp)

// One step of an "answer dialog" action.
struct DialogStep {
    const DialogDo* kind = nullptr;
    short item = 0;
    std::string text;
    double value = 0.0;  // "number" and "expect value"
    Int32 whole = 0;     // "entry", "row", "tab", "count", or "value" of a pick or slider
};

// What a "render" action asks for besides its file.
struct RenderStep {
    Int32 width = 0, height = 0;  // pixels
    API_Coord3D camera{}, target{};
    bool bmp = false;  // the file is a BMP picture, else a PNG one
};

// One action of the scenario with the fields it uses (see kvhost --help); a field
// the action does not use keeps its default.
struct Step {
    std::size_t number = 0;  // its place in "actions", from 1
    std::string name;        // "action"
    const Action* action = nullptr;

    std::string id;  // names the element created, or the element picked
    bool named = false;
    std::vector<std::string> ids;
    bool hasIds = false;
    bool all = false;
    bool add = true;
    API_Coord3D at{}, from{}, to{}, by{};
    bool hasAt = false;
    std::vector<API_Coord3D> points;
    std::vector<std::vector<API_Coord3D>> levelLines;
    std::vector<API_Coord3D> nodes;
    std::vector<API_Coord3D> path;  // cursor positions before a click
    UInt64 modifiers = 0;
    std::string file;  // save, open and render: inside the output folder; choose folder: the folder
    std::vector<std::string> paths;
    short dialog = 0;
    short item = 0;
    short button = 1;
    UInt16 rgb[3] = {0, 0, 0};
    Int32 reference = 0;
    Int32 message = 0;
    short menu = 0;                     // "menu": its string list; 0 the one registered menu
    API_WindowTypeID window = APIWind_FloorPlanID;  // "front window"
    std::string elemTypeName;           // "select": by element type
    API_ElemTypeID elemType = API_ZombieElemID;
    std::string partName;               // "select": by library part
    Int32 count = 1;  // idle messages
    std::vector<DialogStep> dialogSteps;
    RenderStep render;
};

struct Scenario {
    Int32 release = 0;  // 0: the scenario names none
    // Files beside the scenario (relative paths without "..") that the user's file
    // dialogs find at the same path in the session's folder.
    std::vector<std::string> inputs;
    std::vector<Step> steps;
};

// Where a step is, for messages: step 3 ("answer alert"), or step 3 before its action
// is known.
std::string StepPlace(const Step& step);

// Reads and checks a scenario's text without running any of it. False with `error`
// saying what is wrong and where: the step's number and action, and the field.
[[nodiscard]] bool ReadScenario(std::string_view text, Scenario& out, std::string& error);

// The same for a file, which must be a regular file of at most kMaxScenarioBytes.
[[nodiscard]] bool ReadScenarioFile(const std::string& path, Scenario& out, std::string& error);

// Copies the scenario's inputs from `scenarioDir` to the same paths under `root`. Each
// must be a regular file (not a link) of at most kMaxInputBytes; false with `error`
// naming the file and why.
[[nodiscard]] bool StageInputs(const Scenario& scenario, const std::string& scenarioDir, const std::string& root,
                               std::string& error);

}  // namespace kvrunner
