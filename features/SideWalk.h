// SideWalkCls: a paved band between two sides of a fill laid on a terrain mesh as a cut, a
// fill and a result object of the sidewalk part; made from a fill, edited and re-fitted.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "ObjectRSW.h"

#include "QM_List.h"

#include "API/Elements.h"

constexpr short kSidewalkChangeFlags = 11;

class SideWalkCls : public BaseRSWCls {
public:
    SideWalkData data;
    bool chg[kSidewalkChangeFlags];
    bool leftSide = true;  // the band lies left of its base line

    SideWalkCls();

    // The settings exchange; the width is never typed here. False means OK.
    [[nodiscard]] bool DlgHandleExit(bool widthFromStore, bool editing);
    void Default();
    // A band made from a fill is a left one; always true.
    bool InputMainPolygon();
    CodeErrs CreateFromHatch(API_Element& fill, API_Element& terrain);
    [[nodiscard]] bool CreateObj();
    [[nodiscard]] bool CreateObjSingle(API_Element& element, API_ElementMemo& memo, short layer,
                                       QM_String const& operatorText);

    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);
    CodeErrs Edit(QM_List<API_Element>& objects);

    // Re-fits the sidewalk of the object to its terrain as it is without the sidewalk and
    // the operations after it: the right edge's new heights across the band.
    CodeErrs Update(API_Element& object);

private:
    [[nodiscard]] bool Refit(API_Element& object, API_Element& realTerrain, API_Element& sampled, CodeErrs& code);
};
