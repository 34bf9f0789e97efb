// The undo step's name of the feature flows.
#include "FeatureFlows.h"

#include "QM_Language.h"
#include "QM_StringUnits.h"

namespace {
constexpr short kUndoStrings = 32560;
constexpr QM_Long kExternalCommand = 2;
}  // namespace

GS::UniString FeatureUndoName()
{
    return QM_ToUniString(QM_Resource_GetString(short(kUndoStrings + gQM_Language), kExternalCommand, true));
}
