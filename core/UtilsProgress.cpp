// The process window's opening and phases.
#include "Utils.h"

#include "QM_StringUnits.h"

#include "API/UserInterface.h"
#include "GS/UniString.h"

void InitPrg(short& phases)
{
    const GS::UniString title("KorvanePlus");
    (void)ACAPI_Interface_InitProcessWindow(&title, &phases);
}

void SetPrgPhase(QM_String& title, int& maximum)
{
    const GS::UniString text = QM_ToUniString(title);
    const Int32 max = maximum;
    (void)ACAPI_Interface_SetNextProcessPhase(&text, &max);
}
