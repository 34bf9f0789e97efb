// The reader of SOSI map files: rows, header, objects and their coordinates, the
// thinning filters, arcs, circles and splines, and the elements made of them in one
// of three kinds (survey data, "SOSI OBJECT" objects, an independent worksheet).
#pragma once
#include "BaseFile.h"

#include "KvInput/CodePage.h"
#include "KvInput/Failure.h"
#include "QM_Coords.h"
#include "QM_Geometry.h"
#include "QM_String.h"

#include "API/APICoords.h"
#include "API/Database.h"
#include "API/Elements.h"

#include <cstdint>
#include <string>
#include <vector>

// The longest row a SOSI file may hold, and the most rows.
constexpr std::uint64_t kSOSIMaxRowBytes = std::uint64_t(1) << 16;
constexpr std::uint64_t kSOSIMaxRows = 50000000;
// The most coordinates one object may gather, its referenced curves included:
// each costs 24 bytes, and the filters look at them pairwise.
constexpr std::size_t kSOSIMaxObjectCoords = 1000000;
// The most ids of one ..REF and of one ring.
constexpr std::size_t kSOSIMaxRefIds = 100000;
// Two coordinates closer than this in each axis are one.
constexpr double kSOSISame = 1e-7;
// A height of this or less is no height when heights are skipped.
constexpr double kSOSINoHeight = 1e-7;
// Steps of an arc or circle in the extent, the area test and the worksheet.
constexpr long kSOSIArcSteps = 36;

// Primitive kinds, by the ending of an object row's keyword.
enum SOSIKind : short {
    SOSI_Other = -1,
    SOSI_Punkt = 0,
    SOSI_Sverm = 1,
    SOSI_Linje = 2,
    SOSI_Kurve = 3,
    SOSI_Bue = 4,
    SOSI_Buep = 5,
    SOSI_Sirkel = 6,
    SOSI_Sirkelp = 7,
    SOSI_Bezier = 8,
    SOSI_Tekst = 9,
    SOSI_Flate = 10,
};

// One object row of a file; the rows are indexes into its file's rows.
struct SOSIPrim {
    std::string keyword;
    std::string id;
    short kind = SOSI_Other;
    QM_String objType;
    long firstRow = -1;
    long lastRow = -1;
    bool selected = false;

    void Reset() { *this = SOSIPrim(); }
};

// One file read: its rows decoded to UTF-8 and trimmed, its header values, its objects.
struct SOSIFileData {
    QM_Location file;
    std::vector<std::string> rows;
    std::vector<std::uint64_t> lines;  // the file line of each row, from 1
    double originX = 0, originY = 0;
    double minX = 0, minY = 0;
    double maxX = 0, maxY = 0;
    double headerUnit = 1.0;
    double objectUnit = 1.0;
    int coordOrder = -1;  // 1 north, east; 3 north, east, height
    std::vector<SOSIPrim> prims;

    void AddPrim(SOSIPrim const& prim) { prims.push_back(prim); }
};

using SOSICos = std::vector<API_Coord3D>;
using SOSIRefs = std::vector<std::string>;

// One object ready to be made.
struct SOSIData {
    std::string keyword;
    std::string id;
    short kind = SOSI_Other;
    QM_String objType;
    std::vector<API_Coord3D> coords;
    std::vector<SOSICos> parts;  // the rings of an area, the outer one first
    std::vector<std::string> texts;
    std::vector<SOSIRefs> refs;
    double radius = 0;
    long fileIndex = -1;

    void Reset() { *this = SOSIData(); }
    void AddFCos(SOSICos const& ring) { parts.push_back(ring); }
    bool IsClosed() const;
};

struct SOSILayer {
    QM_String name;
    short index = 0;
};

// One object type and how it is imported; remembered between imports in gSOSIOTypes.
struct SOSIOType {
    SOSIOType(QM_String const& typeName, short typePen, short typeLineType, bool terrain)
        : name(typeName), pen(typePen), lineType(typeLineType), terrainType(terrain)
    {
    }

    QM_String name;
    bool import = false;
    bool ownPen = false;
    short pen = 1;
    bool filter = false;
    double filterDist = 0.001;
    bool constraints = false;
    bool ownLineType = false;
    short lineType = 1;
    bool terrainType = false;
    long link = -1;

    static bool SortByOType(SOSIOType* a, SOSIOType* b, void*);
};

// The object-type settings of the last imports, while the add-on is loaded.
extern std::vector<SOSIOType> gSOSIOTypes;

// The settings of the "SOSI OBJECT" objects that AskForObject offers.
struct SOSIObjDefaults {
    QM_String style{"POLYLINE"};
    // Empty texts with a buffer: a text parameter takes no text without one.
    QM_String date{""};
    QM_String objType{""};
    bool show2D = true;
    short contPen = 4;
    short fillPen = 4;
    short backPen = 19;
    short fillType = 65;
    QM_String detail3D{"Wireframe 3D model"};
    QM_String surfaceStyle{"All Ridges Sharp"};
    double lowerOffset = 0;
    short pen3D = 1;
    short topMaterial = 18;
    short sideMaterial = 18;
    short bottomMaterial = 18;
    bool shadow = false;
    bool oneMaterial = false;

    void Reset() { *this = SOSIObjDefaults(); }
};
extern SOSIObjDefaults gSOSIObjDefaults;

// The curve segmentation of the arcs made into objects: segments along an arc, the
// radius under which arcs take gNArcDivR segments.
extern QM_Long gNArcDiv;
extern double gRlim;
extern QM_Long gNArcDivR;

// Both remembered settings back to their start, as when the add-on is loaded.
void SOSIResetGlobals();

// Case-sensitive order of two names: below, at or above 0.
inline int SOSICompare(QM_String const& a, QM_String const& b) { return QM_String::Compare(a, 0, b, 0, 0); }

// The code page that a ..TEGNSETT value names; false for a name it does not know.
bool SOSICodePageByName(std::string const& name, kvinput::CodePage& page);

class SOSIFileCls : public BaseFileCls {
public:
    SOSIFileCls();
    ~SOSIFileCls() override;

    void Reset() override;

    // --- Reading -----------------------------------------------------------------------------
    // Chooses the files: several for a worksheet import, else one. Always true; `cancelled`
    // when the user cancels.
    bool AskForFile(bool& cancelled);
    // Reads every chosen file (unless importing again); the command then asks for the object
    // types. `cancelled` when nothing was read and the command ends. A file that cannot be read
    // shows message 8, one whose header values are no numbers 34; the files after it are
    // not read and the command goes on with what was read.
    void ReadFile(bool& cancelled);
    // The host-free part: the file's bytes into its rows, its header and its objects.
    // 0, or 8 (the bytes are no rows within the limits) or 34 (a header value is no
    // finite number, or a unit not above 0); `why` tells where.
    [[nodiscard]] short ReadBytes(std::string const& bytes, SOSIFileData& data, kvinput::Failure& why);
    // The file's header values, objects and object types; 0 or 34 as ReadBytes.
    [[nodiscard]] short ExtractData(SOSIFileData& data, kvinput::Failure& why);

    // Row tests on the row at `row` of the file; true when they took it.
    bool IsHeader(SOSIFileData& data);
    bool IsPrim(SOSIFileData& data);
    bool IsObjType(SOSIFileData& data, bool advance);
    bool IsStreng(SOSIFileData& data);
    bool IsRef(SOSIFileData& data);
    bool IsRadius(SOSIFileData& data);
    bool IsHeight(SOSIFileData& data);
    bool IsUnit(SOSIFileData& data, bool header);
    bool IsFormat(SOSIFileData& data);
    void ExtractObjType(SOSIFileData& data);
    bool IsMeshObjType() const;

    // The primitives of the selected object types into objects, the areas built, the origin added.
    void ImportData();
    void GetPrim(SOSIPrim& prim, long const& fileIndex);
    // False when a value of the object is no finite number (its unit, height or radius):
    // the object is then dropped.
    bool GetPrimData(SOSIPrim& prim, long const& fileIndex, std::vector<API_Coord3D>& coords);
    bool GetCoo(SOSIFileData& data, API_Coord3D& point, bool ownUnit);
    void ImportDataFLATE();
    void ApplyInOffset();
    // The object-type memory: the remembered settings into `list`, the reader's into the memory.
    static void GlobalsToLocal(std::vector<SOSIOType>& list);
    void LocalToGlobals();
    // The entry of the object-type list of that name, or null.
    SOSIOType* FindType(QM_String const& name);

    // --- Geometry and filters ------------------------------------------------------------------
    void FilterPoints(double* d);
    bool FilterPolyline(double* d);
    bool FilterSpline(double* d);
    bool FilterFlate(std::vector<API_Coord3D>& ring, double* d);
    // The arc of a BUE or BUEP object; the empty arc when its points give none.
    void ArcFromBUE(SOSIData const& object, QM_Arc& arc);
    // The circle of a SIRKEL or SIRKELP object; the empty arc when its points give none.
    void CircleFromSIRKEL(SOSIData const& object, QM_Arc& arc);
    // The points of an arc or circle, `n` steps, z of the object's first coordinate; false when
    // the host had no memory for all of them.
    bool ArcCos(SOSIData const& object, QM_Arc const& arc, long n, std::vector<API_Coord3D>& points) const;
    bool SplineFromBEZIER(SOSIData const& object, std::vector<API_Coord>& points, std::vector<API_SplineDir>& dirs);
    // False when the host refused the spline: `points` then holds only the spline points.
    bool SplineCosByNSubs(SOSIData const& object, long const& n, std::vector<API_Coord3D>& points);
    void ComputeBox();
    void FilterKurve();
    // Asks for the arc segmentation when the objects hold arcs, circles or splines.
    bool CheckForArcs();

    // --- Creation -------------------------------------------------------------------------------
    // The elements of every object in one undo step; `created` when any was made. False when
    // the step could not run or a host refusal rolled it back.
    [[nodiscard]] bool CreateData(bool& created);
    [[nodiscard]] bool AskForObject();
    void FillWorksheets();
    void GetWSObjOffset(long const& index, API_Coord& offset);
    // Whether the project has a worksheet of that reference id and name: 1, 0, or -1 when
    // the host cannot list them.
    static int WorksheetExist(QM_String const& refId, QM_String const& name);
    // The next reference id: its trailing digits counted up, "-01" appended when it has none.
    static void WorksheetNewRefID(QM_String& refId);

    // --- Fields -------------------------------------------------------------------------------
    int importKind = -1;
    long objectPart = -1;
    long locatorPart = -1;
    long row = 0;
    long lastRow = 0;
    std::vector<SOSIFileData> files;
    bool showAllTypes = false;
    bool skipHeights = true;
    long levelCurves = 0;
    bool altitudeFilter = false;
    double equidistance = 0;
    API_Coord3D levelMin{kImportEmptyMin, kImportEmptyMin, kImportEmptyMin};
    API_Coord3D levelMax{-kImportEmptyMin, -kImportEmptyMin, -kImportEmptyMin};
    double firstAltitude = 0;
    double finalAltitude = 0;
    short constraintLineType = 0;
    short constraintPen = 0;
    short constraintLayer = 0;
    double filterDistance = 0.1;  // the distance of the SOSI filters
    bool group = false;
    std::vector<SOSIData> objects;
    double height = 0;
    std::vector<std::string> texts;
    std::vector<SOSIRefs> refs;
    QM_String objType;
    std::string keyword;
    std::string id;
    short primKind = SOSI_Other;
    double radius = 0;
    std::vector<API_Coord3D> coords;
    std::vector<SOSILayer> layers;
    std::vector<SOSIOType> objTypes;
    std::vector<API_DatabaseInfo> worksheets;
    // Creation fields.
    short defaultPen = 1;
    short defaultLineType = 1;
    short currentLayer = 1;
    short currentPen = 1;
    short currentLineType = 1;
    bool constraintFlag = false;
    bool failed = false;
    bool created = false;
    bool newWorksheet = true;
    bool addToWorksheet = false;
    // Pen and line type that a new object type takes (the settings store's fields 12 and 13).
    short newTypePen = 1;
    short newTypeLineType = 1;

    ImportProgress* progress = nullptr;

    // The Windows build's objects: curves that share a coordinate joined, map borders added to
    // areas (ImportData calls it there for import kind 1).
    void JoinForObjects();

private:
    bool ReadNumber(std::string const& token, double& value) const;
    bool PrimRow(SOSIFileData const& data, long index) const;
    // The creators; false marks a failure of the host.
    bool CreatePrim(std::size_t index);
    bool CreatePunkt(API_Coord3D const& p);
    bool CreateBinde(API_Coord3D const& a, API_Coord3D const& b);
    bool CreateSverm(SOSIData& object);
    bool CreateLinje(SOSIData& object);
    bool CreateKurve(SOSIData& object);
    bool CreateBue(SOSIData& object);
    bool CreateSirkel(SOSIData& object);
    // An arc or a whole circle: an object along it when objects are imported, else the drawing
    // element; a degenerate one or one leaving the import area makes nothing.
    bool CreateCurve(SOSIData& object, QM_Arc& arc, bool whole);
    bool CreateBezier(SOSIData& object);
    bool CreateTekst(SOSIData& object);
    bool CreateFlate(SOSIData& object);
    bool CreateObject(std::vector<API_Coord3D> const& points, QM_String const& type);
    // Whether the host's regularisation changes the outline (`changed` 1); false when it fails.
    bool Regularize(QM_List<QM_Coord3DLong>& list, short& changed);
    bool CreateLayers();
    bool CreateWorkSheet(bool& existed);
    bool InitData();
    bool Outside(double x, double y) const;
    bool AnyOutside(std::vector<API_Coord3D> const& points) const;
    // An element made: selected, `created` set, and noted for the curve's group.
    bool Made(API_Element& element, API_ElementMemo* memo);

    bool ownUnit_ = false;     // the primitive being read has its own ...ENHET
    bool badValue_ = false;    // a value of the primitive being read is no finite number
    bool formatRow_ = false;   // the row before was a coordinate-order row
    bool orderSeen_ = false;   // a coordinate-order row was met in this primitive
    bool inHeader_ = false;
    API_Element hotspot_{};
    API_Element line_{};
    API_Element arc_{};
    API_Element circle_{};
    API_Element text_{};
    API_Element polyline_{};
    API_Element spline_{};
    API_Element hatch_{};
    API_Element object_{};
    std::vector<API_Elem_Head>* heads_ = nullptr;  // the elements of the curve being made
};
