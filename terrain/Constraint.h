// Constraint lines: line elements joining two survey points, drawn as chains of clicks on
// points, edited through the constraint pair, and kept on their points and free of crossings
// by their notifications.
#pragma once
#include "DefsRecords.h"
#include "DialogsPoints.h"
#include "Errors.h"
#include "QM_List.h"

#include "API/Elements.h"

class ConstraintCls {
public:
    ConstraintData data;
    bool changed[kConstraintFlags] = {};

    // Draws chains of lines until the user cancels or closes a chain.
    CodeErrs Create();
    // One segment; with `chained` the start is given. False when the input ended: err 0 after
    // a cancel or a closed chain, 12 or 13 on a host failure.
    bool Input(API_Coord3D& start, API_Coord3D& end, bool chained, CodeErrs& err);
    // One line with its link record.
    bool CreateObj(API_Coord3D& start, API_Coord3D& end);
    // False when confirmed, true when cancelled.
    bool DlgHandleExit();
    CodeErrs Edit(QM_List<API_Element>& lines);
    bool EditGetSettings(QM_List<API_Element>& lines);
    bool EditUpdSettings(QM_List<API_Element>& lines);
};

class ConstraintNotifyCls {
public:
    // Puts back line ends that left their survey points.
    bool EditCmd(QM_List<API_Elem_Head>& heads, QM_List<API_Element>* parents);
    // Deletes copies that do not join two survey points.
    bool CopyCmd(QM_List<API_Elem_Head>& heads);
    // Of two crossing lines, deletes the later one.
    void Intersects();
};

// Whether two constraint segments cross: shared ends do not count, an inner touch does.
bool ConstraintsCross(API_Coord const& a1, API_Coord const& a2, API_Coord const& b1, API_Coord const& b2);
