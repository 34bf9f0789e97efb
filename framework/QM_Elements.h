// QM_Element and QM_Elements: static functions over the host's element database that hide the
// database switch of the 3D and section-like windows, the header-to-neig conversion and the
// many element types.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_ErrorCode.h"
#include "QM_List.h"
#include "QM_String.h"

#include "API/Database.h"
#include "API/Elements.h"

// Every memo read of the framework asks for these parts (bits 0 to 58 except bit 30).
constexpr UInt64 kQM_MemoMask = 0x07FFFFFFBFFFFFFFull;

// Releases a memo the framework owns: the paragraphs part as a plain handle first, then the
// host's memo disposal for every other part.
void QM_ReleaseMemo(API_ElementMemo& memo);

class QM_Element {
public:
    QM_Element() = delete;

    // Creates the element; with the 3D window in front it is made in the floor plan and, when
    // something is selected, joins the selection. With releaseMemo the memo is released on
    // every path. The host's error, or -7003 when the selection cannot be read or extended.
    static GSErrCode Create(API_Element& element, API_ElementMemo* memo, bool releaseMemo);
    // The element a neig from graphic input names: in a section-like window a section
    // element's floor-plan parent. The current database is restored before returning.
    static GSErrCode NeigToElement(API_Neig const& neig, API_Element& element, API_ElementMemo* memo);
    // False when the element type has no neig (only the GUID is set then).
    static bool HeaderToNeig(API_Neig& neig, API_Elem_Head const& header);
    // The element's ID text; empty when the host has none.
    static QM_String GetInfoString(API_Element const& element);
    // Arms the toolbox with the type and variation and, when asked, stores its defaults with
    // the library part and parameters. The caller keeps `params`.
    static GSErrCode SetToolBoxItemAndParams(QM_Long libInd, API_AddParType** params, API_Element* values,
                                             API_Element* mask, API_ElemTypeID type, API_ElemVariationID variation);

    // macOS variant only (QM_Elements_Mac.cpp).
    // Plan length of lines, arcs and circles, of polygon outlines (every contour with
    // allContours) and of splines; 0 for types without a length. An unreadable memo, or a
    // type the host keeps no records of, gives 0 with the error flag.
    static double Lenght(API_Element& element, bool allContours, bool* error);
    // Marks in `mask` the compared fields that differ between the two elements.
    static void SetMask(API_Element const& a, API_Element const& b, API_Element& mask);
    // Copies into `target` the compared fields that differ between `oldValues` and `newValues`.
    static void SetElement(API_Element const& oldValues, API_Element const& newValues, API_Element& target);
    // A deep copy: every part in new host memory; the destination's old parts are not released.
    static void CopyMemo_17_22(API_ElementMemo const& source, API_ElementMemo& destination);
};

class QM_Elements {
public:
    QM_Elements() = delete;

    // Every readable element of the type that passes each of the host filter flags, in the
    // host's order; empty when the host cannot list them.
    static void GetElemsOfType(GS::Array<API_Guid>& list, API_ElemTypeID type, QM_List<unsigned int>* filters);
};
