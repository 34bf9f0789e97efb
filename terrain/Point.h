// Survey points: hotspots carrying a point's link record, placed by clicks beside the point
// palette, edited through the point pair, and kept consistent by their notifications.
#pragma once
#include "DefsRecords.h"
#include "DialogsPoints.h"
#include "Errors.h"
#include "QM_Geometry.h"
#include "QM_List.h"

#include "API/Elements.h"
#include "API/Notify.h"

class PointCls {
public:
    PointData data;
    bool changed[kPointFlags] = {};
    API_Coord3D click{0, 0, 0};  // the last position clicked

    PointCls() { data.Reset(); }

    // The point input: one point per click until the input ends.
    CodeErrs Create();
    // One click; false when the input ended (err 0 after a cancel, 12 on a host failure).
    bool Input(CodeErrs& err);
    // One hotspot with its link record at the click; advances the number.
    bool CreateObj();
    // False when confirmed, true when cancelled.
    bool DlgHandleExit();
    CodeErrs Edit(QM_List<API_Element>& points);
    bool EditGetSettings(QM_List<API_Element>& points);
    bool EditUpdSettings(QM_List<API_Element>& points);
};

class PointNotifyCls {
public:
    // False ends the notification chain for the batch.
    bool DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads, QM_List<API_Element>* parents);
    bool CopyCmd(QM_List<API_Elem_Head>& heads);
    bool EditCmd(QM_List<API_Elem_Head>& heads, QM_List<API_Element>* parents);
    // Deletes the constraint lines that lost a survey point.
    bool DeleteCmd();
};

// The story new elements go on; -32768 when the host cannot say.
short CurrentStory();
// No element stays selected.
void ClearSelection();
// The positions of the project's survey points, read on the floor plan; false when they
// cannot be listed.
[[nodiscard]] bool SurveyPoints(QM_List<API_Element>& points);
// The position of the survey point at `at`; false when none lies there.
bool SurveyPointAt(QM_List<API_Element> const& points, API_Coord const& at, API_Coord& found);
// The survey points' positions, for many lookups.
QM_PlaceIndex SurveyPlaces(QM_List<API_Element> const& points);
bool SurveyPointAt(QM_PlaceIndex const& places, API_Coord const& at);
