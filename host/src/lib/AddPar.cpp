// Disposal of parameter handles.
#include "API/AddPar.h"

#include "API/HostErrors.h"

GSErrCode ACAPI_DisposeAddParHdl(API_AddParType*** params)
{
    if (!params || !*params)
        return NoError;
    GSHandle h = reinterpret_cast<GSHandle>(*params);
    const GSSize count = BMGetHandleSize(h) / GSSize(sizeof(API_AddParType));
    for (GSSize i = 0; i < count; ++i) {
        API_AddParType& p = (**params)[i];
        if (p.typeMod == API_ParArray)
            BMKillHandle(&p.value.array);
        BMKillHandle(&p.paramHandle);
    }
    BMKillHandle(&h);
    *params = nullptr;
    return NoError;
}
