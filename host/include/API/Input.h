// Graphic input: the host's interactive point, line, arc and polygon inputs, the
// snapping (neig) filter, the rubber-band feedback that the add-on's callbacks draw
// while the cursor moves, and the end of a running input.
#pragma once
#include "API/Elements.h"

// Cursor shapes in the host's numbering; 0 is the host's own choice.
enum API_CursorFormID : Int32 {
    APICursor_Default = 0,
    APICursor_LastForm = 63,  // the highest form the host knows
};

// The cursor shown over each kind of thing the cursor can be on.
struct API_CursorSet {
    API_CursorFormID nothingOnCursor;
    API_CursorFormID pointOnCursor;
    API_CursorFormID lineOnCursor;
    API_CursorFormID arcOnCursor;
    API_CursorFormID refPointOnCursor;
    API_CursorFormID refLineOnCursor;
    API_CursorFormID refArcOnCursor;
    API_CursorFormID crossOnCursor;
    API_CursorFormID normalOnCursor;
    API_CursorFormID tangentOnCursor;
};

// The kinds of neig a pick may snap to, one bit per neig code (0 to 127).
struct API_NeigFilter {
    UInt8 bits[16];
};

enum API_InitNeigFilterID : Int32 {
    APIInitNeigFilter_Full = 0,   // every kind snaps
    APIInitNeigFilter_Empty = 1,  // nothing snaps until kinds are added
};

// 'INFI': sets the filter to one of the API_InitNeigFilterID states; APIERR_BADPARS for any other.
GSErrCode ACAPI_Interface_InitNeigFilter(API_NeigFilter* filter, Int32 init);
// 'SNFI': lets picks snap to one more kind; APIERR_BADPARS for a code the host does not know.
GSErrCode ACAPI_Interface_SetNeigFilter(API_NeigFilter* filter, API_NeigID neigID);

// Prompts are text in the application's encoding, zero-terminated.
constexpr int API_InputPromptSize = 256;

// 'IPOI': one point.
struct API_GetPointType {
    char prompt[API_InputPromptSize];  // empty: the host's own prompt
    bool changeFilter;
    bool changePlane;
    bool changeCursorSet;
    bool changeGrid;  // a click that snaps to no neig lands on the nearest node of gridSpace
    API_NeigFilter filter;
    API_CursorSet cursorSet;
    API_Coord3D planeCoord;   // a point of the input plane
    API_Coord3D planeNormal;  // the plane's normal; the pick is put onto the plane
    API_Coord gridSpace;      // with changeGrid: the node distances along x and y (each > 0)
    // results
    API_Coord3D pos;
    API_Neig neig;  // what the pick snapped to; neigID 0 when nothing
};

// 'ILIN': the end of a line from a given start.
struct API_GetLineType {
    char prompt[API_InputPromptSize];
    bool changeFilter;
    bool changePlane;
    bool changeCursorSet;
    bool disableDefaultFeedback;  // the host draws no line of its own from the start
    API_NeigFilter filter;
    API_CursorSet cursorSet;
    API_Coord3D startCoord;
    API_Coord3D planeCoord;  // with changePlane: the end lies at this point's height
    // results
    API_Coord3D pos;
    API_Neig neig;
};

// 'IARC': an arc about a centre: its start (unless given) and its end.
struct API_GetArcType {
    char prompt[API_InputPromptSize];
    bool changeCursorSet;
    bool disableDefaultFeedback;
    bool startCoordGiven;
    bool negArc;  // result: the arc runs clockwise from start to end
    API_CursorSet cursorSet;
    API_Coord3D origo;       // the centre
    API_Coord3D startCoord;  // in when startCoordGiven, else a result
    // results
    API_Coord3D endCoord;
    API_Neig neig;
};

enum API_PolyGetMethod : Int32 {
    APIPolyGetMethod_Rect = 1,     // an axis-parallel rectangle from the start to one more corner
    APIPolyGetMethod_RotRect = 2,  // a rectangle: one side from the start, then its width
    APIPolyGetMethod_Polygon = 3,  // a closed polygon
    APIPolyGetMethod_Polyline = 4,  // an open chain
};

// 'IPOL': a polygon or chain starting at startCoord.
struct API_GetPolyType {
    char prompt[API_InputPromptSize];
    bool changeCursorSet;
    bool disableDefaultFeedback;
    bool changePlane;
    bool filler;
    API_CursorSet cursorSet;
    API_PolyGetMethod method;
    Int32 filler2;
    API_Coord3D startCoord;
    API_Coord3D planeCoord;  // with changePlane: every node lies at this point's height
    // results: nCoords nodes, 1-based in a new handle the caller kills (BMKillHandle);
    // a closed polygon repeats its first node at its end
    Int32 nCoords;
    Int32 filler3;
    API_Coord3D** coords;
};

// What a rubber-band callback is told each time the cursor moves.
struct API_RubberLineInfo {
    API_Coord3D actCoord;  // the cursor
    API_Neig actNeig;      // what the cursor is over
    Int32 step;            // nodes picked so far in this input
    Int32 filler;
};

using RubberLineInfoProc = void(const API_RubberLineInfo* info);
using AddPolyNodeProc = void(const API_Coord3D* node);
using DelPolyNodeProc = void();

// Thickness codes of rubber lines and arcs.
constexpr Int32 APIRubberLine_Normal = 1;
constexpr Int32 APIRubberLine_Thick = 2;

struct API_RubberLineType {
    API_Coord3D c1;
    API_Coord3D c2;
    Int32 lineThick;
    Int32 filler;
};

struct API_RubberArcType {
    API_Coord3D origC;
    double r;
    double begAng;  // counter-clockwise from begAng to endAng
    double endAng;
    Int32 lineThick;
    Int32 filler;
};

// The inputs return NoError when the user picked and APIERR_CANCEL when the user (or
// ACAPI_Interface_CancelInput) ended the input; the rubber-band callback may be null.
[[nodiscard]] GSErrCode ACAPI_Interface_GetPoint(API_GetPointType* pointInfo, RubberLineInfoProc* rubber);
[[nodiscard]] GSErrCode ACAPI_Interface_GetLine(API_GetLineType* lineInfo, RubberLineInfoProc* rubber);
[[nodiscard]] GSErrCode ACAPI_Interface_GetArc(API_GetArcType* arcInfo, RubberLineInfoProc* rubber);
[[nodiscard]] GSErrCode ACAPI_Interface_GetPoly(API_GetPolyType* polyInfo, RubberLineInfoProc* rubber,
                                                AddPolyNodeProc* addNode, DelPolyNodeProc* delNode);
// 'INCA': ends the running input as cancelled once the current callback returns;
// nothing happens when no input runs.
GSErrCode ACAPI_Interface_CancelInput();
// 'DRLI' and 'DRAR': draw feedback; only from a rubber-band callback during an input
// (APIERR_REFUSEDCMD otherwise).
GSErrCode ACAPI_Interface_DrawRubberLine(const API_RubberLineType* line);
GSErrCode ACAPI_Interface_DrawRubberArc(const API_RubberArcType* arc);

