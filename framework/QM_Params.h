// Typed access by name to a library part's parameter handle: numbers, texts,
// numeric and text arrays, long texts, and copying between parameter lists.
#pragma once
#include "API/AddPar.h"
#include "QM_BuildVariant.h"
#include "QM_List.h"
#include "QM_String.h"

// Last error codes (there is no code 2).
enum QM_ParamsError : UInt32 {
    QM_ParErr_None = 0,
    QM_ParErr_NoSuchName = 1,
    QM_ParErr_OutOfRange = 3,
    QM_ParErr_WrongKind = 4,
    QM_ParErr_NoText = 5,
    QM_ParErr_Memory = 6,
    QM_ParErr_BadIndex = 7,
    QM_ParErr_BadDim = 8,
    QM_ParErr_Empty = 9,
};

// A plain record over a handle its user owns; the user fills the fields.
struct QM_Params {
    API_AddParType** params = nullptr;
    QM_Long nParams = 0;          // handle size / record size; 0 without handle
    QM_Long actParam = -1;        // parameter of the last lookup, -1 for none
    bool exactNames = true;       // false: names compare ignoring case
    UInt32 lastErr = 0;
    bool resetErrOnSuccess = true;

    // Binds the handle: count from its size, no current parameter, no error.
    void Bind(API_AddParType** handle, bool exact = true);

    // Lookup and kind
    QM_Long GetParIndex(QM_String const& name);
    QM_Long GetParamIndex(char const* name);
    QM_Long SetActParam(char const* name);
    QM_String GetParamName(QM_Long index);
    QM_Long GetParamType(QM_Long index, bool& isArray, bool& isText);
    bool IsArrayParam(QM_String const& name);
    bool IsTextParam(QM_String const& name);
    QM_Long GetArrayParamDim1(QM_String const& name);
    QM_Long GetArrayParamDim2(QM_String const& name);
    QM_Long GetArrayParamDims(QM_String const& name, QM_Long* rows, QM_Long* cols);
    bool CheckArrayIndexes(QM_Long row, QM_Long col, API_AddParType* par, QM_Long* cell);

    // Scalars
    double GetRealParam(char const* name);
    double GetRealParam(QM_String const& name);
    QM_Long SetRealParam(char const* name, double value);
    QM_Long SetRealParam(QM_String const& name, double value);
    QM_String GetTextParam(QM_String const& name);
    QM_Long SetTextParam(QM_String const& name, QM_String const& text);
    bool GetSetLongParam(QM_Long& value, QM_String const& name, short mode);
    bool GetSetShortParam(short& value, QM_String const& name, short mode);
    bool GetSetDoubleParam(double& value, QM_String const& name, short mode);
    bool GetSetStringParam(QM_String& value, QM_String const& name, short mode);

    // Numeric arrays
    double GetRealArrayParam(QM_String const& name, QM_Long row, QM_Long col);
    QM_Long SetRealArrayParam(QM_String const& name, QM_Long row, QM_Long col, double value);
    QM_Long SetRealArrayParam(char const* name, QM_Long row, QM_Long col, double value);
    QM_Long ReDimArrayParam(QM_String const& name, QM_Long rows, QM_Long cols, bool clear);
    bool ReDimArrayParam_FromParam(API_AddParType* par, QM_Long rows, QM_Long cols, bool clear);
    bool GetSetMatrixShortParam(QM_List<short>& values, QM_Long& rows, QM_Long& cols, char* name, short mode);
    bool GetSetMatrixUShortParam(QM_List<unsigned short>& values, QM_Long& rows, QM_Long& cols, char* name,
                                 short mode);
    bool GetSetMatrixLongParam(QM_List<QM_Long>& values, QM_Long& rows, QM_Long& cols, char* name, short mode);
    bool GetSetMatrixDoubleParam(QM_List<double>& values, QM_Long& rows, QM_Long& cols, QM_String const& name,
                                 short mode);

    // Text arrays and long texts
    QM_String GetTextArrayParam(QM_String const& name, QM_Long row, QM_Long col);
    QM_Long SetTextArrayParam(QM_String const& name, QM_Long row, QM_Long col, QM_String const& text);
    QM_Long SetTextArrayParam(char const* name, QM_Long cell, QM_String const& text);
    bool SetTextArrayParam_FromParam(API_AddParType* par, QM_Long row, QM_Long col, QM_String const& text);
    QM_Long SetTextFullArrayParam(QM_String const& name, QM_List<QM_String>& texts);
    bool GetSetMatrixStringParam(QM_List<QM_String>& texts, QM_Long& rows, QM_Long& cols, QM_String const& name,
                                 short mode);
    QM_Long SetLongTextParam(QM_String const& name, QM_Long cellLength, QM_String const& text, bool wrap);
    QM_String GetLongTextParam(QM_String const& name, bool keepBreaks);

    // Copying
    bool CopyParamTo(QM_Params& dest, QM_String const& name, QM_String const& destName, bool sameDims, bool partial);
    bool SetElementParams(API_AddParType** reference, API_AddParType** edited, API_AddParType** target,
                          bool wholeArrays);
    API_AddParType** CopyParams();

private:
    API_AddParType* Rec(QM_Long index) const { return &(*params)[index]; }
    void Fail(UInt32 code) { lastErr = code; }
    void Succeed()
    {
        if (resetErrOnSuccess)
            lastErr = 0;
    }
    // The record of a name, or null with the lookup's code.
    API_AddParType* Find(QM_String const& name, QM_Long* index);
    // The cell of a numeric array, or null with the failure's code.
    double* NumberCell(QM_String const& name, QM_Long row, QM_Long col, QM_Long* index);
    // GetSet of one number (set and read as real) or one text.
    template <class T>
    bool GetSetScalar(T& value, QM_String const& name, short mode);
    template <class T>
    bool GetSetMatrixNumbers(QM_List<T>& values, QM_Long& rows, QM_Long& cols, QM_Long index, short mode);
};

// Number of records of a parameter handle.
QM_Long QM_ParamsCount(API_AddParType** handle);
