// Graphic input: the host's input records prepared from a prompt, cursors, plane and
// snapping filter; point and point-then-line inputs; rubber-band callbacks and cursor
// glyphs drawn through the host's rubber lines.
#pragma once
#include "API/Input.h"
#include "QM_List.h"
#include "QM_String.h"

using QM_RubberProc = void (*)(API_RubberLineInfo const*);

// What the input functions hand to the rubber-band callbacks.
struct QM_RubberData {
    API_Coord3D anchor;      // start of the rubber band
    API_Coord3D anchor2;     // start of the second line of QM_Rubber_Lines
    Int32 thickness1;        // the host's rubber-line thickness code of most lines
    Int32 thickness2;        // of the second kind of line
    API_Coord3D boxCorner1;  // the rectangle QM_Rubber_Rectangle_Translate moves
    API_Coord3D boxCorner2;
    double angle;            // direction of QM_Rubber_Rectangle_Rotate's sides, radians
    QM_RubberProc chained;   // called by QM_Rubber_Line after it has drawn
};
extern QM_RubberData gRubberData;
// Every field zero and no chained callback, the thicknesses 1.
void QM_RubberData_Reset();

enum QM_ModKeyCodes : int {
    QM_ModKey_Shift = 0,
    QM_ModKey_Control = 1,
    QM_ModKey_Option = 2,
    QM_ModKey_Command = 3,
    QM_ModKey_CapsLock = 4,
};

// Record initialisers: each clears the record, then fills it. A filter of -1 is no value.
void QM_GraphicInput_PointInit(API_GetPointType& rec, QM_String const& prompt, API_CursorSet* cursors,
                               API_Coord3D* planeA, API_Coord3D* planeB, QM_List<API_NeigID>* neigs, short filter);
void QM_GraphicInput_LineInit(API_GetLineType& rec, API_Coord3D const& start, QM_String const& prompt,
                              API_CursorSet* cursors, bool noDefaultFeedback, API_Coord3D* planePoint,
                              QM_List<API_NeigID>* neigs, short filter);
void QM_GraphicInput_PolyInit(API_GetPolyType& rec, API_Coord3D const& start, API_PolyGetMethod method,
                              QM_String const& prompt, API_CursorSet* cursors, bool noDefaultFeedback,
                              API_Coord3D* planePoint);
// The same with the prompt from string `index` of the add-on's string list `listID`
// (an empty prompt when either is 0).
void QM_GraphicInput_PointInit(API_GetPointType& rec, short listID, short index, API_CursorSet* cursors,
                               API_Coord3D* planeA, API_Coord3D* planeB, QM_List<API_NeigID>* neigs, short filter);
void QM_GraphicInput_LineInit(API_GetLineType& rec, API_Coord3D const& start, short listID, short index,
                              API_CursorSet* cursors, bool noDefaultFeedback, API_Coord3D* planePoint,
                              QM_List<API_NeigID>* neigs, short filter);
void QM_GraphicInput_PolyInit(API_GetPolyType& rec, API_Coord3D const& start, API_PolyGetMethod method, short listID,
                              short index, API_CursorSet* cursors, bool noDefaultFeedback, API_Coord3D* planePoint);

void QM_CursorSet_Set(API_CursorSet& set, API_CursorFormID f1, API_CursorFormID f2, API_CursorFormID f3,
                      API_CursorFormID f4, API_CursorFormID f5, API_CursorFormID f6, API_CursorFormID f7,
                      API_CursorFormID f8);

// Inputs: the host's code, 0 when the user picked.
GSErrCode QM_User_Input_Point(API_Coord3D& point, API_Neig& neig, QM_String const& prompt, API_CursorSet* cursors,
                              API_Coord3D* planeA, API_Coord3D* planeB, QM_List<API_NeigID>* neigs, short filter,
                              QM_RubberProc rubber, QM_RubberProc chained, bool reset);
GSErrCode QM_User_Input_Line(API_Coord3D& first, API_Coord3D& second, API_Neig& firstNeig, API_Neig& secondNeig,
                             QM_String const& prompt1, API_CursorSet* cursors1, API_Coord3D* planeA,
                             API_Coord3D* planeB, QM_List<API_NeigID>* neigs1, short filter1, QM_RubberProc rubber1,
                             QM_RubberProc chained1, QM_String const& prompt2, API_CursorSet* cursors2,
                             bool noDefaultFeedback, API_Coord3D* planePoint, QM_List<API_NeigID>* neigs2,
                             short filter2, QM_RubberProc rubber2, QM_RubberProc chained2, bool reset);

void QM_Rubber_Line(API_RubberLineInfo const* info);

// The rest exists in the macOS variant only.
void QM_GraphicInput_ArcInit(API_GetArcType& rec, API_Coord3D const& first, API_Coord3D const& second,
                             QM_String const& prompt, API_CursorSet* cursors, bool noDefaultFeedback, bool secondGiven);
void QM_GraphicInput_ArcInit(API_GetArcType& rec, API_Coord3D const& first, API_Coord3D const& second, short listID,
                             short index, API_CursorSet* cursors, bool noDefaultFeedback, bool secondGiven);
bool QM_User_Input_IsModKeyStateOn(QM_ModKeyCodes key);

void QM_Rubber_Lines(API_RubberLineInfo const* info);
void QM_Rubber_Line_Horizontal(API_RubberLineInfo const* info);
void QM_Rubber_Line_Vertical(API_RubberLineInfo const* info);
void QM_Rubber_Line_Horz_Vert(API_RubberLineInfo const* info);
void QM_Rubber_Right_Triangle_Small_Legs(API_RubberLineInfo const* info);
void QM_Rubber_Rectangle(API_RubberLineInfo const* info);
void QM_Rubber_Rectangle_Translate(API_RubberLineInfo const* info);
void QM_Rubber_Rectangle_Rotate(API_RubberLineInfo const* info);

void QM_Cursor_Plus(API_RubberLineInfo const* info);
void QM_Cursor_DoublePlus(API_RubberLineInfo const* info);
void QM_Cursor_Minus(API_RubberLineInfo const* info);
void QM_Cursor_Cross(API_RubberLineInfo const* info);
void QM_Cursor_Parallel(API_RubberLineInfo const* info);
void QM_Cursor_LinesConvergent(API_RubberLineInfo const* info);
void QM_Cursor_ArrowUp(API_RubberLineInfo const* info);
void QM_Cursor_ArrowDown(API_RubberLineInfo const* info);
void QM_Cursor_PolyClose(API_RubberLineInfo const* info);
void QM_Cursor_PolyOpen(API_RubberLineInfo const* info);
void QM_Cursor_NumberOne(API_RubberLineInfo const* info);
void QM_Cursor_NumberTwo(API_RubberLineInfo const* info);
void QM_Cursor_Arc(API_RubberLineInfo const* info);

// A rubber line from a to b with a thickness code (the host's 'DRLI').
void QM_GraphicInput_DrawLine(API_Coord3D const& a, API_Coord3D const& b, Int32 thickness);
