// The flows every feature class repeats, written once: the undo step of a command body, the
// settings exchange of a layout pair, the default flow and the edit flow.
#pragma once
#include "Defs.h"
#include "DialogBase.h"
#include "Errors.h"
#include "QM_Guard.h"

#include "API/Database.h"

// The name of every creation or edit step ("External command").
GS::UniString FeatureUndoName();

// Runs `body` (returning bool) as one undo step. The step reports success to the host, so
// what the body did before a failing step stays in the step; the result is the body's, and
// false when the host refuses the command.
template <class Body>
[[nodiscard]] bool FeatureCommand(Body&& body)
{
    bool result = false;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&] {
        result = body();
        return NoError;
    });
    return err == NoError && result;
}

// Runs `body` (returning bool) as one undo step that is kept only when the body succeeds: a
// failing body's step is taken back whole, so that no element is left half made.
template <class Body>
[[nodiscard]] bool FeatureCreateCommand(Body&& body)
{
    bool result = false;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&] {
        result = body();
        return result ? NoError : APIERR_GENERAL;
    });
    return err == NoError && result;
}

// The settings exchange of a feature on its working record: the compact layout first, the
// extended one at each switch. False when confirmed (record and flags then hold the user's
// values), true when cancelled (the record is as it was).
template <class Compact, class Extended, class Record, short N, class... Args>
[[nodiscard]] bool FeatureExchange(Record& record, bool (&flags)[N], Args const&... args)
{
    Compact compact;
    Extended extended;
    return !DlgExchange(compact, extended, record, flags, args...);
}

// The default flow: the stored defaults into the working record, the exchange, and on OK the
// working record back as the defaults.
template <class Feature, class Record>
void FeatureDefault(Feature& feature, Record& working, Record& stored)
{
    gDlgCmd = 1;
    working = stored;
    if (!feature.DlgHandleExit())
        stored = working;
}

// How a feature's edit flow departs from the plain one.
struct FeatureEditOptions {
    bool floorPlan = true;         // switch from the 3D window to the floor plan and back (then rebuild)
    bool ownCommand = false;       // EditUpdSettings opens its own undo step
    bool wholeOrNothing = false;   // the step is taken back whole when EditUpdSettings fails
    bool rebuildAfterUpdate = false;  // ask the host to rebuild after every successful update
    CodeErrs switchRefused = Err_None;  // what a refused switch to the floor plan returns
};

// The edit flow on the selected objects: the first object's values shown, the exchange, and
// only the flagged fields written into each object (the feature's EditUpdSettings).
template <class Feature, class List>
CodeErrs FeatureEdit(Feature& feature, List& objects, FeatureEditOptions options)
{
    bool switched = false;
    if (options.floorPlan) {
        bool threeD = false;
        if (!FrontIs3D(threeD))
            return Err_None;
        if (threeD) {
            if (ChangeDatabaseTo(APIWind_FloorPlanID) != NoError)
                return options.switchRefused;
            switched = true;
        }
    }
    CodeErrs result = Err_None;
    if (!feature.EditGetSettings(objects)) {
        result = Err_ObjectModifyCreate;
    } else {
        gDlgCmd = 3;
        if (!feature.DlgHandleExit()) {
            auto update = [&] { return feature.EditUpdSettings(objects); };
            const bool ok = options.ownCommand       ? update()
                            : options.wholeOrNothing ? FeatureCreateCommand(update)
                                                     : FeatureCommand(update);
            result = ok ? Err_None : Err_ObjectModifyCreate;
            if (ok && options.rebuildAfterUpdate)
                (void)ACAPI_Automate_Rebuild(false);
        }
    }
    if (switched) {
        (void)ChangeDatabaseTo(APIWind_3DModelID);
        (void)ACAPI_Automate_Rebuild(false);
    }
    return result;
}
