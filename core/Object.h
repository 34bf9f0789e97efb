// BaseCls, the root of every feature class: the working terrain, the geometry taken from the
// selected polyline or fill, the solid links of the cut and fill objects and the small
// position and level changes of a placed object.
#pragma once
#include <functional>
#include <vector>
#include "Defs.h"

#include "QM_Coords.h"
#include "QM_File.h"
#include "QM_Geometry.h"
#include "QM_List.h"
#include "QM_String.h"

#include "API/Elements.h"

class BaseLP;
class CalculationVolume;

// One side of a base line.
struct PrimPoly {
    API_Coord beg;
    API_Coord end;
    bool isLine;      // false for an arc
    API_Coord mid;    // arc: the point halfway along it; zero for a line
    API_Coord centre; // arc: its centre; zero for a line
    double radius;    // arc: its radius; zero for a line
};

// One side of a fill outline.
struct PrimSeg {
    API_Coord beg;
    API_Coord end;
    bool isLine;
};

// One side of a fill outline as coded points.
struct Prim {
    QM_Coord3DLong beg;  // z 0, code 0
    QM_Coord3DLong end;  // z 0, code 0
    QM_Coord3DLong mid;  // arc: its halfway point, z 0, code 2; all zero for a line
    bool isLine;
};

// Reverses the chain in place: the entries' order and each entry's ends. An arc stays the
// same arc, run the other way.
void PrimPolyReverse(QM_List<PrimPoly>& chain);

// The skirt rule of a feature's level: a level below 0 and above the skirt level becomes the
// skirt level.
bool SkirtTakesLevel(double skirtLevel, double level);

// A feature object lives on one command's stack and is always destroyed as its own class,
// so there is no virtual destructor.
class BaseCls {
public:
    API_Element terrain;            // the working copy of the terrain mesh
    QM_Box3D terrainBox;            // the mesh's 3D bounds; empty: minima +max double, maxima -max double
    UserData userData;              // the terrain's link record
    QM_List<QM_CoordLong> cutsEnne; // the terrain's cut outline, first list
    QM_List<QM_CoordLong> cutsNode; // and second list
    short skirtMaterial;
    double skirtLevel;
    double minLevel;                // zMin and zMax of terrainBox
    double maxLevel;
    API_Elem_Head sourceHead;       // the selected polyline or fill
    QM_List<QM_Coord3DLong> coords3D;  // base line or outline vertices with status codes
    QM_List<QM_CoordLong> coords;      // the same in plan
    QM_List<PrimPoly> primPolys;       // base line as line and arc primitives
    QM_List<PrimSeg> primSegs;         // sides of a fill outline
    QM_List<Prim> prims;               // outline primitives of a fill
    bool closed;                       // the base line's first and last points coincide
    API_Element macroElement;          // the feature's placed macro object
    QM_Long libInd;                    // a library-part index the feature keeps; -1 when unknown

    BaseCls();
    ~BaseCls();
    BaseCls(BaseCls const&) = delete;
    BaseCls& operator=(BaseCls const&) = delete;

    // Builds the feature's objects from the macro library part; the base does nothing.
    virtual bool CreateWithMacro(QM_String& macroName, short mode, short option, QM_List<CalculationVolume>* volumes,
                                 API_Element* element);
    // Removes what the feature replaces once CreateWithMacro has succeeded; the base does nothing.
    virtual void DeleteOld(bool flag, bool withVolumes);

    // The terrain's 3D model as the macro library part named after the terrain, then the
    // feature's objects built on it (CreateWithMacro) and, after that succeeded, DeleteOld,
    // in one undo step. The first short is not used. Window, selection, 3D projection and the
    // active object's settings are given back.
    [[nodiscard]] bool CreateLP(short, bool replaceOld, short first, short second,
                                QM_List<CalculationVolume>* volumes, API_Element* element);
    // The 45-character name: the template's head and the terrain identifier without separator.
    void CreateLPName(QM_String& name);
    // The terrain saved in a top view as the template part, its scripts rewritten.
    [[nodiscard]] bool CreateLPTmp(QM_String& name, QM_Location& location);
    [[nodiscard]] bool CreateLPTmp2DSect();
    [[nodiscard]] bool CreateLPTmp3DSect(QM_String& name);
    // The final part from every section of the template, sized to the terrain's box.
    [[nodiscard]] bool CreateLPFinal(QM_String const& name);

    // Copies the mesh into `terrain` and reads its 3D box, link record, cut outline (the
    // enlarged box minus the clockwise outline, in two pieces) and skirt.
    [[nodiscard]] bool FillTerrainData(API_Element& terrainMesh, bool otherKind);
    // Moves the terrain's cut outline by -offset; the box stays.
    void MoveTerrainPolys(API_Coord& offset);
    // Lowers the mesh's skirt to `level` when it is below 0 and above the skirt read from the
    // terrain; true when nothing was to be done or the host took the change.
    [[nodiscard]] bool UpdSkirtLevel(double& level);
    // The terrain's height at the point, sampled through a 0.5 square whose first corner is
    // the point; the sampled range goes to minLevel and maxLevel. Height 0 on failure.
    [[nodiscard]] bool HeightPoint(API_Coord& point, double& height);
    [[nodiscard]] bool HeightPoint(API_Coord3D& point, double& height);
    // The arcs among primPolys.
    QM_Long GetNArcs() const;

    // The polyline of sourceHead, its first contour, as base-line lists and primPolys.
    [[nodiscard]] bool PolyToData();
    // The fill of sourceHead as outline lists; each contour starts with a slot entry.
    [[nodiscard]] bool HatchToData(bool reverseClockwise, bool withPrims, bool allContours, bool firstFromLast,
                                   bool markEnds);
    // The parallel of primPolys at `distance` on the chosen side (the right one reversed).
    void Parallel(bool right, double& distance, QM_List<PrimPoly>& result, bool regularize);
    // The chain without the loops of tight bends, when the host's regularisation gives a
    // polygon that holds the whole base line; unchanged otherwise.
    void ParallelRegularize(bool right, QM_List<PrimPoly>& chain);

    // Writes the terrain's skirt, cut outline and levels into the parameters the adapter is
    // bound to, as the kind's part has them.
    [[nodiscard]] bool LibPartData(BaseLP* adapter, Entities kind);
    // Marks in the object's parameters which of its result, cut and fill objects exist (0) or
    // not (-1), and writes the parameters back.
    [[nodiscard]] bool AssignUnID(API_Element& object, API_Guid& result, API_Guid& cut, API_Guid& fill, short kind);

    // Appends the result, cut and fill objects that the members present at the start name
    // and the list lacks; appended objects are not followed in turn.
    [[nodiscard]] bool GetAllObjs(QM_List<API_Element>& objects, Entities kind);
    [[nodiscard]] bool GetAllObjs(QM_List<ElemData>& objects);
    // Turns a selection of features' objects into the selection of their result objects.
    [[nodiscard]] bool Results(QM_List<API_Element>& objects, Entities kind);
    // Detaches the objects from their terrain: result objects lose their links and show in
    // plan, the others are deleted; the terrains they stood on are appended to `terrains`.
    [[nodiscard]] bool Unlink(QM_List<API_Element>& objects, Entities kind, QM_List<API_Element>& terrains);
    [[nodiscard]] bool Unlink(QM_List<ElemData>& objects, QM_List<API_Element>& terrains);
    // Copies the edited object's parameters, settings and ID text to its two siblings.
    [[nodiscard]] bool CopyData(API_Elem_Head& edited, Entities kind, bool otherKind);

    // Links the terrain to the cut object (subtraction extruded upward) and then to the fill
    // object (addition); a link that exists counts as made.
    [[nodiscard]] bool CreateLink(API_Guid& cut, API_Guid& fill);
    // True when the host computes the model of the feature's terrain, or of `mesh`, with its
    // operators.
    [[nodiscard]] bool TerrainModelHolds();
    [[nodiscard]] static bool TerrainModelHolds(API_Elem_Head const& mesh);
    // Ends an update's re-fit of `terrain`: false when the host cannot model it any more (the
    // update is then taken back), else its preview is made again.
    [[nodiscard]] static bool RefitTerrainHolds(API_Element& terrain);
    // The same for every terrain the edited objects of `kind` stand on, once each: false when
    // one of them cannot be modelled with the objects' new settings.
    [[nodiscard]] static bool EditedTerrainsHold(QM_List<API_Element>& objects, Entities kind);
    // Removes every solid link whose target is `target`.
    [[nodiscard]] bool RemoveLinks(API_Element& target);
    // Joins the cut, fill and result objects just made (in that order) into one feature of
    // `kind` on the working terrain when `ok`: identities, link records, solid links. Every
    // step counts; on any failure all of `made` is deleted and false is returned.
    [[nodiscard]] bool JoinTrio(bool ok, std::vector<API_Element>& made, Entities kind);
    // One object of a trio made from the element, its memo, its layer and its role text.
    using TrioSingle = std::function<bool(API_Element&, API_ElementMemo&, short, QM_String const&)>;
    // Places the cut, fill and result objects of part `part` on the working terrain's story:
    // `origin` gives their position once the host's defaults are read, `single` makes each one
    // (cut and fill on the operator layer, shown while placed), then `JoinTrio`; one rebuild.
    [[nodiscard]] bool PlaceTrio(QM_Long part, Entities kind, short pen, short resultLayer, QM_String const& name,
                                 std::function<API_Coord()> const& origin, TrioSingle const& single);
    // Creates the element with its memo and attaches the add-on's observer to it.
    [[nodiscard]] static bool CreateObserved(API_Element& element, API_ElementMemo& memo);

    // Position and level changes of a placed object: exactly the named fields change.
    [[nodiscard]] bool UpdPos(API_Element& object, API_Coord& pos);
    [[nodiscard]] bool UpdLevel(API_Element& object, double& level);
    [[nodiscard]] bool UpdLevelFloor(API_Element& object, double& level, short floor);
    [[nodiscard]] bool UpdPosLevel(API_Element& object, API_Coord& pos, double& level);
    [[nodiscard]] bool UpdPosLevelFloor(API_Element& object, API_Coord& pos, double& level, short floor);

private:
    void Clear();
};
