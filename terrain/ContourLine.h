// The terrain's contour-line object: made on the terrain's baked macro part by the contour
// command, the depth colouring and every refresh after a terrain change; edited in place by
// the command; a user's copy of it deleted at once.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"
#include "ObjectLP.h"
#include "QM_Geometry.h"

inline constexpr short kContourChanged = 27;
// The settings of survey data made from drawn contour lines: elevation, point pen, constraint
// pen, constraint line type, layer.
inline constexpr short kContourElemsChanged = 5;

// Field indexes of the changed flags that have no dialog field.
struct ContourLineDataChg {
    bool flags[kContourChanged] = {};
    // Each flagged field of `source` into `target`; layer and line type go through the
    // element mask instead.
    void FillParams(ContourLineData& target, ContourLineData const& source) const;
};

class ContourLineCls : public BaseCls {
public:
    ContourLineData data;
    ContourLineDataChg chg;
    QM_List<API_Element> objects;  // the terrain's contour-line objects
    short depthApply = 0;          // the gradiente value to give
    short depthRead = 0;           // the gradiente value the first object had
    bool shown = false;            // the first object shows contour lines
    QM_Long partIndex = -1;
    API_Guid created = APINULLGuid;  // the object the last CreateWithMacro made
    bool carryFailed = false;        // DeleteOld could not carry the old object's parameters
    ContourLineElemsData elems;      // survey data from drawn contour lines
    bool elemsChanged[kContourElemsChanged] = {};

    ContourLineCls();

    // The default settings only.
    void Default();
    // The contour pair on `data`; true when cancelled.
    bool DlgHandleExit(bool fresh);
    // KV3_CONTOURLINES looked up, the user warned when it is missing.
    bool LookUp();
    // Appends the project's objects tied to the terrain.
    void GetTerrainCLs(bool* found);
    [[nodiscard]] bool GetSettings(bool& isShown, bool readDepth, short& depth);
    [[nodiscard]] CodeErrs UpdateSettings(bool isShown, bool depthMode, short depth, bool depthChanged);

    bool CreateWithMacro(QM_String& macroName, short mode, short depth, QM_List<CalculationVolume>* volumes,
                         API_Element* model) override;
    void DeleteOld(bool oldExist, bool volumesGiven) override;

    // The contour-line command on a terrain: create the object, or edit the existing ones.
    [[nodiscard]] CodeErrs EditCreate(API_Element& terrainMesh);
    [[nodiscard]] CodeErrs CheckDepth(API_Element& terrainMesh);
    [[nodiscard]] CodeErrs CreateDepthWithTe(API_Element& terrainMesh);
    [[nodiscard]] CodeErrs CreateDepth();
    [[nodiscard]] CodeErrs EditDepth();
    // After a change of the terrain's surface: a new object on the new macro, the old one's
    // unmanaged parameters carried over and the old ones deleted.
    [[nodiscard]] CodeErrs Refresh(API_Element& terrainMesh, QM_List<CalculationVolume>* volumes);
    // The interface language written into the object just made, inside the step that made it.
    [[nodiscard]] bool UpdateLanguage();

    // Drawn contour lines into constraint lines and survey points at the elevation asked for;
    // the drawing (`heads`) is deleted after full success. 0 also when cancelled.
    [[nodiscard]] CodeErrs CreateElems(QM_List<QM_Segment2D>& segments, QM_List<API_Elem_Head>& heads);
    // Points and constraints made that way edited together.
    [[nodiscard]] CodeErrs EditElems(QM_List<API_Element>& points, QM_List<API_Element>& constraints);
    // The pair on `elems`: 0 confirmed (values and flags taken), 1 cancelled.
    short DlgHandleExitElems();
    // Lines of the segments in order, points at the chain vertices, all grouped; 0 or 43.
    [[nodiscard]] CodeErrs CreateElemsGroups(QM_List<QM_Segment2D>& segments);
    // The hotspot placed at the position with its survey-point record; the counter advances.
    [[nodiscard]] bool CreateElemsPoint(API_Element& hotspot, API_Coord& position);
    [[nodiscard]] CodeErrs UpdateElemsSettings(QM_List<API_Element>& points, QM_List<API_Element>& constraints);
    [[nodiscard]] bool UpdateElemsSettingsFunction(QM_List<API_Element>& points, QM_List<API_Element>& constraints);
};

class ContourLineNotifyCls {
public:
    // Deletes the user's copies of contour-line objects; true when all went well.
    bool CopyCmd(QM_List<API_Elem_Head>& heads);
};
