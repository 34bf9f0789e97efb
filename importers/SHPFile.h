// The shapefile import: the geometry reader of the .shp file, the .dbf attribute table, the
// uniform entities both imports make of them, and the terrain and GIS-object steps on them.
#pragma once
#include "DefsRecords.h"
#include "ImportLines.h"
#include "QM_File.h"
#include "QM_String.h"

#include "KvInput/Cursor.h"
#include "KvInput/Failure.h"

#include "API/APICoords.h"
#include "API/AddPar.h"
#include "API/Elements.h"
#include "QM_LibPartSection.h"
#include "QM_List.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Exact equality of two texts (field names and parameter descriptions compare so).
inline bool SHPSameText(QM_String const& a, QM_String const& b)
{
    return a.length == b.length && (a.length == 0 || QM_String::Compare(a, 0, b, 0, a.length) == 0);
}

// The empty box and extent, as they have always been written.
constexpr double kSHPEmptyMin = 1.79769313486231e308;
// The main file's header, and what its first bytes must say.
constexpr std::uint64_t kSHPHeaderBytes = 100;
constexpr std::int32_t kSHPFileCode = 9994;
constexpr std::int32_t kSHPVersion = 1000;
// A record's header: record number and content length (in 16-bit words), big-endian.
constexpr std::uint64_t kSHPRecordHeaderBytes = 8;

// Shape types of the standard that the reader keeps.
enum SHPType : std::int32_t {
    SHP_Null = 0,
    SHP_Point = 1,
    SHP_PolyLine = 3,
    SHP_Polygon = 5,
    SHP_MultiPoint = 8,
    SHP_PointZ = 11,
    SHP_PolyLineZ = 13,
    SHP_PolygonZ = 15,
    SHP_MultiPointZ = 18,
    SHP_PointM = 21,
    SHP_PolyLineM = 23,
    SHP_PolygonM = 25,
    SHP_MultiPointM = 28,
    SHP_MultiPatch = 31,
};

// Every record keeps its place in the file (from 0, null shapes counted): the table's row.
struct GISPoint {
    double x = 0, y = 0;
    std::int64_t record = 0;
};
struct GISPointZ {
    double x = 0, y = 0, z = 0, m = 0;
    bool hasM = false;
    std::int64_t record = 0;
};
struct GISPointM {
    double x = 0, y = 0, m = 0;
    std::int64_t record = 0;
};
struct GISBox {
    double xmin = kSHPEmptyMin, ymin = kSHPEmptyMin, xmax = -kSHPEmptyMin, ymax = -kSHPEmptyMin;
};
struct GISCoord {
    double x = 0, y = 0;
};
struct GISPoly {
    GISBox box;
    std::int32_t numParts = 0;
    std::int32_t numPoints = 0;
    std::vector<std::int32_t> parts;
    std::vector<GISCoord> points;
    std::int64_t record = 0;
};
struct GISPolyM : GISPoly {
    double mmin = 0, mmax = 0;
    std::vector<double> m;
};
struct GISPolyZ : GISPolyM {
    double zmin = 0, zmax = 0;
    std::vector<double> z;
};
struct GISMultiPoint {
    GISBox box;
    std::int32_t numPoints = 0;
    std::vector<GISCoord> points;
    std::int64_t record = 0;
};
struct GISMultiPointM : GISMultiPoint {
    double mmin = 0, mmax = 0;
    std::vector<double> m;
};
struct GISMultiPointZ : GISMultiPointM {
    double zmin = 0, zmax = 0;
    std::vector<double> z;
};
struct GISMultiPatch : GISPolyZ {
    std::vector<std::int32_t> partTypes;
};

// The main file's first 100 bytes: seven big-endian ints, then version, shape type and the
// bounding box and ranges, little-endian; nothing after the check reads them.
struct GISHeader {
    std::int32_t fileCode = 0;
    std::int32_t fileLength = 0;  // in 16-bit words
    std::int32_t version = 0;
    std::int32_t shapeType = 0;
    double box[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // xmin, ymin, xmax, ymax, zmin, zmax, mmin, mmax
};

// The geometry of a .shp file: every record in a list of its type.
class GISCls {
public:
    GISCls() { Init(); }
    void Init();

    // Asks for the .shp file into `file` until one ends with "shp" (any case); false on cancel.
    bool AskForSHPFile();
    // Reads `file`; false after message 8 (the host refuses the file, a record is cut short or
    // does not hold what it counts) or 34 (no shapefile header), every list then empty.
    [[nodiscard]] bool ReadSHPFile();
    // The same without the message: 0, 8 or 34.
    [[nodiscard]] short ReadFileCode();
    // The host-free reading of the file's bytes: 0, 34 for a header that is no shapefile's,
    // 8 for records that cannot be read; `why` tells where. On a failure every list is empty.
    [[nodiscard]] short ReadBytes(std::string const& bytes, kvinput::Failure& why);

    // Records in the file, counted before reading.
    std::int64_t Records() const { return count; }

    QM_Location file;
    std::uint64_t length = 0;
    std::uint64_t position = 0;
    GISHeader header;
    std::int64_t count = 0;

    std::vector<GISPoint> points;
    std::vector<GISPoly> polylines;
    std::vector<GISPoly> polygons;
    std::vector<GISMultiPoint> multipoints;
    std::vector<GISPointZ> pointsZ;
    std::vector<GISPolyZ> polylinesZ;
    std::vector<GISPolyZ> polygonsZ;
    std::vector<GISMultiPointZ> multipointsZ;
    std::vector<GISPointM> pointsM;
    std::vector<GISPolyM> polylinesM;
    std::vector<GISPolyM> polygonsM;
    std::vector<GISMultiPointM> multipointsM;
    std::vector<GISMultiPatch> multipatches;

    ImportProgress* progress = nullptr;

private:
    bool ReadHeader(kvinput::Cursor& c);
    bool ReadSHPNEntities(kvinput::Cursor& c);
    // One record whose content is `content` bytes at the cursor; `record` is its place.
    bool ReadEntity(kvinput::Cursor& c, std::int64_t record);
};

// One field of the table.
struct DBFFieldData {
    QM_String name;
    short kind = 1;  // 1 text, 0 number without decimals, -d a number with d decimals
    short length = 0;
    bool selected = false;
    // Where its bytes start in a record, the deletion flag counted.
    std::uint32_t offset = 0;
    // Its own column of cells, which stays with it when the field list is ordered.
    std::int32_t column = 0;

    // The field list's order by name (character codes).
    static bool SortFields(DBFFieldData* a, DBFFieldData* b, void*);
};

// One part of a shape; vertices in file coordinates.
struct SHPPolyData {
    std::vector<API_Coord3D> vertices;
    short state = 0;  // 0 normal, 3 outside the limited area

    // Whether the host regularises the closed part into itself: `status` 1 when it had to be
    // changed, else 0; false when it cannot be regularised, with `refused` set when that is
    // the host's refusal of memory rather than the part's shape.
    bool Regularize(short& status, bool* refused = nullptr) const;
};

// One shape of the uniform list.
struct SHPEntityData {
    std::vector<SHPPolyData> parts;
    double x = 0, y = 0, z = 0;
    short pointState = 0;  // 0 normal, 3 outside the limited area
    long shapeType = 0;
    short polygonState = 0;  // 0 normal, 1 too small an area
    std::int64_t row = 0;    // its record's place in the .shp file: its row of the table
};

// What the import dialogs show and edit.
struct SHPLoadData {
    std::vector<QM_String> gisObjects;
    std::vector<QM_String> matchingObjects;
    std::vector<DBFFieldData>* fields = nullptr;
    long objectIndex = 0;
    long entityCount = 0;
    long importableCount = 0;
    long toCorrectCount = 0;
    double dataBox[4] = {0, 0, 0, 0};
    bool limitImport = false;
    double limitBox[4] = {0, 0, 0, 0};
    double nodeMinDistance = 0;
    bool heightsFromDBF = false;
    long heightField = -1;
    long objectChoice = 1;
    bool withContours = false;
    bool verticalThinning = false;
    double offset[2] = {0, 0};
};

struct SHPMeshCoord {
    double x = 0, y = 0, z = 0;
    std::int32_t column = 0, row = 0;  // grid cell of the vertical thinning
    long entity = 0;
    // The run of coordinates that constraints join: one part of one entity, broken again
    // where the limited area cut coordinates out of it.
    long chain = 0;
};

struct SHPConstraintData {
    long first = 0, second = 0;
    bool valid = false;
};

// One own parameter of a GIS object.
struct SHPParamData {
    QM_String name;
    QM_String description;
    long type = 0;
    double value = 0;
    QM_String stringValue;
    QM_String field;

    SHPParamData() { Reset(); }
    void Reset();
};

// The largest table the reader takes: fields a record (a header holds at most this many
// descriptors in its 16-bit length) and bytes a field.
constexpr std::size_t kDBFMaxFields = 2046;
// Polygon parts with an area below this are too small to import.
constexpr double kSHPMinArea = 0.001;
// A node distance below this switches the thinnings off.
constexpr double kSHPNoThinning = 0.001;
// Offsets and area bounds within this are zero and inside.
constexpr double kSHPTolerance = 1e-7;
// The widest grid of the vertical thinning a side; finer grids only make more cells to compare.
constexpr double kSHPMaxGridCells = 2147483647.0;

// The own parameters of the GIS object last read or made, and the number of fixed parameters
// every GIS object has (those of GIS_SUBTYPE).
extern std::vector<SHPParamData> gParams;
extern long gNFixParams;

// The number of GIS_SUBTYPE's parameters; 0 when it is not loaded.
long GISFixedParamCount();
// The names of the GIS objects of the loaded libraries, sorted; false when GIS_SUBTYPE is not
// loaded or the host refuses the count.
bool GetGISObjects(std::vector<QM_String>& out);
// gParams from the named GIS object's own parameters ("XYZ" aside); empty for an unknown name.
void ParametersFromLibrary(QM_String const& objectName);
// The parameter section of `sections` with gParams after the fixed parameters; false without one.
bool UpdateParamsSect(QM_String const& name, QM_List<QM_LibPartSection>* sections);

// The GIS-object import's questions, answered by the command's dialogs.
struct ShapeLoadAsk {
    // The load settings; true when cancelled.
    std::function<bool(SHPLoadData&)> settings;
    // Which object the parts become; false when cancelled.
    std::function<bool(SHPLoadData&)> associate;
    // The new object's name; false when cancelled.
    std::function<bool(QM_String&)> name;
};

class ShapeCls {
public:
    ShapeCls() { Reset(); }
    void Reset();

    // Reads the .dbf beside the .shp file; false after message 8 when it is missing, cannot be
    // read or does not hold what its header says.
    [[nodiscard]] bool LoadDBFFile();
    // The same without the message.
    [[nodiscard]] bool ReadTable();
    // The host-free reading of a table: true, or false with `why` (fields and rows then empty).
    [[nodiscard]] bool ReadDBFBytes(std::string const& bytes, kvinput::Failure& why);
    // The cell of `row` in field `field` (an index into `fields`), trimmed of blanks; empty
    // when the table has no such row.
    std::string Cell(std::int64_t row, std::size_t field) const;
    std::int64_t Rows() const { return rows_; }
    // The number a number cell holds; an empty cell, and one that holds no number, give 0.
    static double CellNumber(std::string const& text);
    // Trims blanks (tabs stay) at both ends of a C string in place.
    static void CutBlanks(char* text);
    // A name or cell as the host takes it: UTF-8 when the bytes are, else one Latin-1
    // character a byte.
    static QM_String DBFText(std::string const& bytes);

    void DataToGISStructure(bool withPoints);
    void CheckPolys();
    // The extent of every vertex, and with points of every point entity.
    void ComputeExtent(bool withPoints);
    // The load settings' starting values from the analysis.
    void PrepareLoadData();
    void HeightsFromDBF();
    void FilterPolys();
    void FilterPoints();

    // The terrain import's steps, host-free.
    void ExtractPoints();
    void ApplyZFilter();
    void MoveCutCoords(double offsetX, double offsetY);
    void ExtractConstraints();

    // The terrain import in two halves around the command's settings dialog on `loadData`:
    // the files read and analysed (false when not chosen or not read), then the points and
    // constraints made (true when they were).
    bool SHAPEMeshRead();
    bool SHAPEMeshCreate();
    // The GIS-object import as one undo step, asking the command's dialogs through `ask`
    // where the user chooses; true when its elements were made.
    bool SHAPELoad(ShapeLoadAsk const& ask);
    void SetPointData(PointData& data) { pointDefaults = data; }
    // Creates the survey points and constraints in one undo step; false, rolled back, on a refusal.
    [[nodiscard]] bool CreatePointsConstraints();

    // The GIS-object import's steps.
    void GetGISObjectWithFields();
    // The name asked, then a new GIS object of the selected fields made from GIS_PROTOTYPE
    // (library index `protoIndex`) in the add-on's "QVW_Library"; false on cancel or after
    // message 63.
    bool NewObject(ShapeLoadAsk const& ask, QM_String& name, long protoIndex);
    // The new object's file deleted and the libraries read again, when the import made one.
    void RemoveNewPart();
    void CompensatingPolys();
    // The objects of every part; `made` is set once one was created. False on a refusal.
    [[nodiscard]] bool CreateData(QM_String const& objectName, long libIndex, API_AddParType** dialogParams,
                                  bool& made);
    [[nodiscard]] bool CreateElems(SHPPolyData const& part, long libIndex, API_AddParType** dialogParams,
                                   std::int64_t row, bool closed, bool& made);
    void StoreDataFromDBFFile(long count, API_ElementMemo& memo, std::int64_t row);

    std::vector<SHPEntityData> entities;
    std::vector<DBFFieldData> fields;
    SHPLoadData loadData;
    GISCls geometry;
    double extent[4] = {kSHPEmptyMin, kSHPEmptyMin, -kSHPEmptyMin, -kSHPEmptyMin};
    long importable = 0;
    long badParts = 0;
    long crossingParts = 0;
    std::vector<SHPMeshCoord> meshCoords;
    std::vector<SHPConstraintData> constraints;
    long constraintCounter = -1;
    PointData pointDefaults;
    ConstraintData constraintSettings;  // pen, line type and layer of the constraints

    ImportProgress* progress = nullptr;

private:
    QM_Location newPart_;  // the file of the GIS object this import made
    std::string records_;  // the table's records, one record length each
    std::uint32_t recordLength_ = 0;
    std::int64_t rows_ = 0;
};
