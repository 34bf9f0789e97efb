// The scripted user's graphic input: the picks that answer the host's point, line,
// arc and polygon inputs (in the script's one queue, in order with dialogs and alerts),
// the cursor path along which the host calls the add-on's rubber-band callback, the
// keyboard's modifier keys at the click, and the log of what each input was asked
// and what its callbacks drew.
#pragma once
#include "API/Input.h"
#include "Script.h"

#include <functional>
#include <string>
#include <vector>

namespace kvhost {

enum class InputKind { Point, Line, Arc, Poly };
const char* InputKindName(InputKind kind);

// What the add-on asked for, read from the input record.
struct InputRequest {
    InputKind kind = InputKind::Point;
    std::string prompt;  // UTF-8
    bool cursorSetChanged = false;
    API_CursorSet cursorSet{};
    bool planeChanged = false;
    API_Coord3D planeCoord{};
    API_Coord3D planeNormal{};  // point inputs
    bool gridChanged = false;   // point inputs: a click that snaps to no neig lands on a node of gridSpace
    API_Coord gridSpace{};
    bool filterChanged = false;
    std::vector<API_NeigID> filter;  // the kinds that snap, when changed
    API_Coord3D start{};             // line and polygon start, arc centre
    bool arcStartGiven = false;
    API_Coord3D arcStart{};
    bool defaultFeedback = true;
    API_PolyGetMethod method = APIPolyGetMethod_Polygon;
};

// How the user gets to a click.
struct PickOptions {
    // Cursor positions before the click; the rubber-band callback runs at each.
    std::vector<API_Coord3D> path;
    // Modifier keys held from the first cursor move on (Platform::kModifier* bits);
    // they stay held after the input until the next pick or SetModifierKeys.
    UInt64 modifiers = 0;
    // Runs after the path, before the click (a palette button pressed meanwhile).
    std::function<void()> during;
    // Runs at each position of the path once the rubber-band callback has (what a palette
    // shows while the cursor is there).
    std::function<void(const API_Coord3D&)> afterMove;
    // Checks what the input was asked with.
    std::function<void(const InputRequest&)> check;
};

// Picks, added to the current session's script in order.
class InputSteps {
public:
    explicit InputSteps(Script& script) : script_(script) {}
    // A point input is answered by a click at `at` on nothing.
    InputSteps& Point(const API_Coord3D& at, PickOptions options = {});
    // A click at `at` on the element: the pick snaps to the element's neig when the
    // input's filter lets it (else to nothing). On a fill the neig names the side nearest
    // `at` by the memo index of its first vertex.
    InputSteps& PointOn(const API_Guid& element, const API_Coord3D& at, PickOptions options = {});
    // A line input ends at `at`.
    InputSteps& Line(const API_Coord3D& at, PickOptions options = {});
    InputSteps& LineOn(const API_Guid& element, const API_Coord3D& at, PickOptions options = {});
    // An arc input: its start (unless the input gives it) and its end, clockwise or not.
    InputSteps& Arc(const API_Coord3D& start, const API_Coord3D& end, bool clockwise, PickOptions options = {});
    // A polygon input: the nodes clicked after its start, then the polygon is closed
    // (polygon), ended (chain) or its corner given (rectangles: one node).
    InputSteps& Polygon(const std::vector<API_Coord3D>& nodes, PickOptions options = {});
    // The next input of any kind is cancelled after the path; in a polygon input
    // after clicking `nodes` first.
    InputSteps& Cancel(PickOptions options = {}, const std::vector<API_Coord3D>& nodes = {});

private:
    Script& script_;
};

// The picks of the current session's script.
InputSteps Inputs();

// The keyboard's modifier keys from now on (Platform::kModifier* bits).
void SetModifierKeys(UInt64 flags);

// What one input was asked, what the callbacks drew and how it ended.
struct RubberCall {
    API_Coord3D cursor{};
    std::vector<API_RubberLineType> lines;  // drawn by the callback, in order
    std::vector<API_RubberArcType> arcs;
    bool hostLine = false;  // the host's own feedback line from the start
};
struct InputRecord {
    InputRequest request;
    std::vector<RubberCall> calls;
    std::vector<API_Coord3D> addedNodes;  // told to the add-node callback
    GSErrCode result = NoError;
    API_Coord3D pos{};  // what the input returned (point, line end, arc end)
    API_Neig neig{};
};
// Every input of the session so far, oldest first.
const std::vector<InputRecord>& InputLog();
void ClearInputLog();

}  // namespace kvhost
