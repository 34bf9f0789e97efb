// The reader of ASCII DXF drawings: the entities of the chosen layers become survey
// points and constraints, optionally joined into one host group per entity.
#pragma once
#include "BaseFile.h"
#include "ImportGrid.h"

#include "KvInput/Failure.h"
#include "QM_String.h"

#include "API/APICoords.h"
#include "API/Elements.h"

#include <cstdint>
#include <string>
#include <vector>

// The longest row of a drawing, and the most rows (two a pair).
constexpr std::uint64_t kDXFMaxRowBytes = std::uint64_t(1) << 16;
constexpr std::uint64_t kDXFMaxRows = 100000000;
// Two constraint points closer than this in x and in y are one.
constexpr double kDXFSamePoint = 5e-5;
// The corners 3 and 4 of a face this close make it a triangle.
constexpr double kDXFSameCorner = 1e-7;
// An extrusion direction whose x and y lie within this share of its z is the plan's own.
constexpr double kDXFPlanExtrusion = 1e-9;

struct DXFFileLayer {
    DXFFileLayer(QM_String const& layerName, bool importIt, bool constraints)
        : name(layerName), import(importIt), asConstraints(constraints)
    {
    }
    QM_String name;
    bool import = false;
    bool asConstraints = false;
    short hostLayer = 1;
};

struct DXFFilePoint {
    double x = 0;
    double y = 0;
    double z = 0;
    long layer = 0;
    long group = 0;  // on a kept POINT, -1: it lies on a constraint point and is not made
};

struct DXFFileConstraint {
    double x1 = 0, y1 = 0, z1 = 0;
    double x2 = 0, y2 = 0, z2 = 0;
    long layer = 0;
    long group = 0;
};

// One group-code pair of the drawing.
struct DXFPair {
    long code = 0;
    long valueLong = 0;
    double valueDouble = 0;
    std::string row;
    std::uint64_t line = 0;  // of the code row, from 1
};

class DXFFileCls : public BaseFileCls {
public:
    DXFFileCls();
    ~DXFFileCls() override;

    // The chosen file's pairs and layers: 0, 8 when the host refuses the file or its bytes are
    // no pairs, 34 as ReadPairsAndLayers.
    [[nodiscard]] short ReadDrawing();
    // ReadChosen under the import progress; the extent becomes the area the results show.
    void ReadChosenShown();
    // Makes the chosen layers and every element in one undo step; on any refusal the
    // step is rolled back and the result is false.
    [[nodiscard]] bool CreatePointsConstraints();

    // The host-free part of the reading: the pairs of the bytes and the layers of the
    // entity section. 0, or 8 (the bytes are no pairs, `why` tells where) or 34.
    [[nodiscard]] short ReadPairsAndLayers(std::string const& bytes, kvinput::Failure& why);
    // After the user's choice: the entities of the chosen layers and the points on constraints.
    void ReadChosen();
    // The lists emptied and the counters at 0 for another pass; layers and settings stay.
    void ClearRead();

    // Unit conversion of one drawing coordinate.
    double Unit(double v) const { return v * unitCount * (unitIsMillimetres ? 0.001 : 0.0254); }

    // Reading members over the pairs.
    bool ReadInfo();
    bool FindSection(char const* name);
    void LayersLoad();
    void ReadEntities();
    void ReadPoint();
    void ReadLine();
    void ReadPolyline();
    void ReadPolylineVtxs(bool threeD, double elevation, std::vector<API_Coord3D>& vertices);
    void ReadLWPolyline();
    void ReadSpline();
    void Read3DFace();

    // Creation members, inside the undo step; `made` is set once an element was created.
    [[nodiscard]] bool CreatePoint(API_Coord3D const& p, short hostLayer, API_Element& hotspot, bool& made);
    [[nodiscard]] bool CreateConstraint(API_Coord3D const& a, API_Coord3D const& b, short hostLayer, API_Element& line,
                                        bool& made);
    // The constraint points and constraints, group by group, each group joined in the host.
    [[nodiscard]] bool CreateGrouped(API_Element& hotspot, API_Element& line, bool& made);

    // Storing members.
    void StoreVtxs(std::vector<API_Coord3D>& vertices, long layer, bool closed, bool constraints);
    std::size_t FilterPolyline(std::vector<API_Coord3D>& vertices, bool closed, bool& degenerate) const;
    void StoreConstraintCo(DXFFilePoint& point, bool& stored);
    // The first constraint point within kDXFSamePoint of (x, y) in x and in y, or -1.
    long FindConstraintPoint(double x, double y) const;
    void StoreConstraint(DXFFileConstraint const& constraint, bool& stored);
    void CutPointsOfConstraints();

    // The layer of a name, ignoring case; -1 when there is none.
    long FindLayer(QM_String const& name) const;
    // A layer name as the host takes it: UTF-8 when the bytes are, else one character a byte,
    // with the drawing's \U+XXXX escapes decoded.
    static QM_String LayerName(std::string const& bytes);

    short constraintLineType = 0;
    short constraintPen = 0;
    double nodeDistance = 0.1;
    double unitCount = 1000.0;
    bool unitIsMillimetres = true;
    std::vector<DXFFileLayer> layers;
    std::vector<DXFFilePoint> points;
    std::vector<DXFFilePoint> constraintPoints;
    std::vector<DXFFileConstraint> constraints;
    bool grouping = false;
    long groupCounter = 0;
    DXFPair pair;  // the current pair

    ImportProgress* progress = nullptr;

private:
    // The entity at the current pair when it is on a chosen layer and visible: its pairs are
    // read up to the next code 0, `take` sees each of them. The layer index, or -1.
    template <class Take>
    long ReadEntity(bool visibility, Take&& take);
    bool AtEnd() const { return next_ > pairs_.size(); }
    // One progress phase over the pairs.
    void StartPhase();
    // A vertex (point, line end, face corner) through StoreConstraintCo; imported +1 when new.
    void StoreVertex(DXFFilePoint& p);

    // The kept POINTs, the constraint points and the constraints, indexed for the searches
    // of the storing members; filled with the lists, emptied with them.
    ImportPointGrid keptPoints_{1};
    // Cells of twenty times the reach: vertices that close are few in a drawing, and a search
    // mostly looks at one cell.
    ImportPointGrid constraintGrid_{kDXFSamePoint, 1e-3};
    ImportSegmentTree constraintTree_;
    std::vector<std::size_t> meeting_;  // the tree's answer, kept for its room

    std::vector<DXFPair> pairs_;
    std::size_t next_ = 0;  // the pair ReadInfo takes next; past the end: the end of the file
    std::size_t steps_ = 0;
};
