// Small element builders for the framework tests over the element database.
#pragma once
#include "API/Database.h"
#include "API/Notify.h"
#include "GS/GSMemory.h"
#include "Handles.h"
#include "QM_Params.h"
#include "QM_String.h"
#include "QmText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

inline GSErrCode InCommand(const std::function<GSErrCode()>& body)
{
    return ACAPI_CallUndoableCommand(GS::UniString("Test"), body);
}

inline API_Element DefaultOf(API_ElemTypeID type)
{
    API_Element e{};
    e.header.typeID = type;
    EXPECT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    return e;
}

// Creates the element in the current database inside its own command.
inline API_Guid Make(API_Element e, API_ElementMemo* memo = nullptr)
{
    EXPECT_EQ(NoError, InCommand([&] { return ACAPI_Element_Create(&e, memo); }));
    return e.header.guid;
}

inline API_Guid MakeHotspot(double x, double y)
{
    API_Element e = DefaultOf(API_HotspotID);
    e.hotspot().pos = {x, y};
    return Make(e);
}

inline API_Guid MakeLine(double x1, double y1, double x2, double y2)
{
    API_Element e = DefaultOf(API_LineID);
    e.line().begC = {x1, y1};
    e.line().endC = {x2, y2};
    return Make(e);
}

inline API_Guid MakeObject(Int32 libInd, double x = 0, double y = 0)
{
    API_Element e = DefaultOf(API_ObjectID);
    e.object().libInd = libInd;
    e.object().pos = {x, y};
    return Make(e);
}

inline API_DatabaseTypeID CurrentDb()
{
    API_DatabaseInfo db{};
    EXPECT_EQ(NoError, ACAPI_Database_GetCurrentDatabase(&db));
    return db.typeID;
}

// The cells of an object's array parameter, row by row; its size into `rows` and `cols`.
inline std::vector<double> ObjectCells(API_Guid g, const char* name, QM_Long* rows = nullptr, QM_Long* cols = nullptr)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    QM_Params p;
    p.Bind(memo.params);
    QM_List<double> cells;
    QM_Long r = 0, c = 0;
    EXPECT_TRUE(p.GetSetMatrixDoubleParam(cells, r, c, QM_String(name), 0)) << name;
    p.Bind(nullptr);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    if (rows)
        *rows = r;
    if (cols)
        *cols = c;
    std::vector<double> out;
    for (QM_Long i = 0; i < cells.count; ++i)
        out.push_back((*cells.handle)[i]);
    return out;
}

}  // namespace kvtest
