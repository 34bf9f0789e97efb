// The volumes command: the cut and fill of every feature on the project's terrain measured
// into its contour-line object's table, in one undo step.
#include "Main.h"

#include "Calculation.h"
#include "Errors.h"
#include "FeatureFlows.h"

#include "QM_Dialogs.h"
#include "QM_Language.h"

namespace {

constexpr short kErrorStrings = 32520;   // + language
constexpr QM_Long kErrorTitle = 54;      // "Error"
constexpr short kHeaderStrings = 32580;  // + language
constexpr QM_Long kNeedsTerrain = 7;     // "Command is applied when you have a terrain!"

}  // namespace

void Main::Calculation()
{
    QM_List<API_Element> terrains;
    RunCommand(false, [&]() -> CodeErrs {
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        if (terrains.count != 1) {
            QM_Dialog::ShowAlert(-1, QM_Resource_GetString(short(kErrorStrings + gQM_Language), kErrorTitle),
                                 QM_Resource_GetString(short(kHeaderStrings + gQM_Language), kNeedsTerrain),
                                 QM_String());
            return Err_None;
        }
        CodeErrs result = Err_None;
        // The measuring and the contour-line object made again with its table are one step.
        (void)FeatureCommand([&] {
            CalculationCls calculation;
            result = calculation.Compute((*terrains.handle)[0]);
            return result == Err_None;
        });
        return result;
    });
}
