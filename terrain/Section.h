// Road cross sections: further objects of the road part with "sezione" set, each tied to its
// road's result object through its link record (entity 16), placed by the user with the
// Object tool armed by Create, and carrying their road's profile both ways.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_List.h"

#include "API/Elements.h"
#include "API/Notify.h"
#include "GS/Array.h"

constexpr short kSectionChangeFlags = 17;

// The changed flags of the cross-section settings, one per field index.
struct SectionDataChg {
    bool flags[kSectionChangeFlags] = {};
    // Every field 1 to 16 whose flag is set, from `edited` into `target`.
    void FillParams(SectionData& target, SectionData& edited);
};

// The road whose section is being placed: written into every new section object.
extern API_Guid gRdSection;

class SectionCls : public BaseCls {
public:
    SectionData data;
    SectionDataChg chg;

    SectionCls();

    // The settings exchange; false means OK.
    [[nodiscard]] bool DlgHandleExit();
    void Default();
    // Arms the Object tool with a section of the road result object.
    CodeErrs Create(API_Element& road);
    // Keep only the road sections of the part `libIndex`; false when a parameter list cannot
    // be read.
    [[nodiscard]] static bool GetSections(QM_List<API_Element>& elements, long libIndex);
    [[nodiscard]] static bool GetSections(GS::Array<API_Guid>& guids, long libIndex);
    [[nodiscard]] static bool IsSection(API_Element& element, long libIndex);
    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& sections);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& sections);
    CodeErrs Edit(QM_List<API_Element>& sections);
    // Moves the section's profile heights into its road and re-fits the road.
    CodeErrs Update(API_Element& section);
};

class SectionNotifyCls {
public:
    // New objects of the road part that are sections get their road; true lets the chain go on.
    [[nodiscard]] bool DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads);
    [[nodiscard]] bool NewCmd(QM_List<API_Elem_Head>& heads);
};
