// BaseLP's accessors and matrix helpers, and BaseIDLP's terrain parameters and services.
#include "ObjectLP.h"

#include "QM_General.h"
#include "QM_Language.h"
#include "QM_StringUnits.h"

#include "GS/Array.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Moves values between caller variables and a bound parameter list, addressing a parameter by a
// small index that the virtual ParamName turns into its name. Single values pass through Scalar
// and TextScalar, matrices through NumberMatrix and TextMatrix, and points and colours are
// flattened into real matrices on top of DblMatrixPar. The accessors work on whatever list params
// is bound to, so binding comes first; the object operations of BaseIDLP get this from OnObject,
// which binds an element's memo around a lambda and writes it back only if the lambda succeeded.
// Links to other elements are kept twice, in parameters and in user data, so the attach and unlink
// methods deal with both.
API_Coord gOffset = {0, 0};

void PaintInfo::Reset()
{
    nodes.SetSize(0, false);
    pattern = pen = patternPen = patternBackgroundPen = material = 0;
    heightDifference = 0;
}

namespace {

// Stands in for an index without a name. The accessors do not test for it, so such an index
// reaches the parameter list as a lookup of this text.
char const* const kUnknown = "???";

QM_String NameOf(char const* name) { return QM_String(name, QM_String::Application); }

// The host takes texts that hold a buffer; the empty text is written as one too.
QM_String Writable(QM_String const& t) { return QM_HasBuffer(t) ? t : QM_String("", QM_String::Application); }

bool TextScalar(QM_Params& p, QM_String& value, QM_String const& name, short mode)
{
    if (mode == 1) {
        // The write goes through a copy, so the caller's text keeps its value even when an empty
        // one had to be replaced by one with a buffer.
        QM_String w = Writable(value);
        return p.GetSetStringParam(w, name, 1);
    }
    return p.GetSetStringParam(value, name, mode);
}

// A read that failed because the parameter is of the other kind leaves 0 or the empty text.
template <class T>
bool Scalar(QM_Params& p, T& value, char const* name, short mode)
{
    const QM_String n = NameOf(name);
    bool ok = false;
    // The accessor is picked at compile time from the type of the value. QM_Long and the 32-bit
    // integers both end in the last branch.
    if constexpr (std::is_same_v<T, short>)
        ok = p.GetSetShortParam(value, n, mode);
    else if constexpr (std::is_same_v<T, double>)
        ok = p.GetSetDoubleParam(value, n, mode);
    else if constexpr (std::is_same_v<T, QM_String>)
        ok = TextScalar(p, value, n, mode);
    else {
        // A separate QM_Long gives the list a variable of the width it expects when T is narrower.
        // It is copied back only after a successful read.
        QM_Long v = QM_Long(value);
        ok = p.GetSetLongParam(v, n, mode);
        if (ok && mode != 1)
            value = T(v);
    }
    // The result stays false here too, so a caller can tell a reset value from one that was read.
    // Failures of other kinds are not reset by this step.
    if (!ok && mode != 1 && p.lastErr == QM_ParErr_WrongKind)
        value = T();
    return ok;
}

// Cells are one flat list, row after row, with the dimensions carried separately. Modes other than
// 0 and 1 are refused here, whereas Scalar hands them on to the list.
template <class T>
bool NumberMatrix(QM_Params& p, QM_List<T>& cells, QM_Long& rows, QM_Long& columns, char const* name, short mode)
{
    if (mode != 0 && mode != 1)
        return false;
    // The short and long matrix calls are given a plain char buffer, so the constant name is
    // copied together with its closing zero.
    std::vector<char> buf(name, name + std::strlen(name) + 1);
    if constexpr (std::is_same_v<T, short>)
        return p.GetSetMatrixShortParam(cells, rows, columns, buf.data(), mode);
    else if constexpr (std::is_same_v<T, double>)
        return p.GetSetMatrixDoubleParam(cells, rows, columns, NameOf(name), mode);
    else if constexpr (std::is_same_v<T, QM_Long>)
        return p.GetSetMatrixLongParam(cells, rows, columns, buf.data(), mode);
    else {
        // 32-bit cells travel through the platform's long cells.
        QM_List<QM_Long> wide;
        if (mode == 1)
            for (QM_Long i = 0; i < cells.count; ++i)
                wide.AddData(QM_Long((*cells.handle)[i]), -1);
        if (!p.GetSetMatrixLongParam(wide, rows, columns, buf.data(), mode))
            return false;
        // Read values are appended after whatever cells already holds; a caller that wants only
        // the stored matrix passes an empty list.
        if (mode == 0)
            for (QM_Long i = 0; i < wide.count; ++i)
                cells.AddData(T((*wide.handle)[i]), -1);
        return true;
    }
}

// A text array is written from cells that each hold a text, the empty one too.
bool WriteTexts(QM_Params& p, QM_List<QM_String>& cells, QM_Long& rows, QM_Long& columns, QM_String const& name)
{
    QM_List<QM_String> filled;
    for (QM_Long i = 0; i < cells.count; ++i) {
        const QM_String& t = (*cells.handle)[i];
        filled.AddData(Writable(t), -1);
    }
    return p.GetSetMatrixStringParam(filled, rows, columns, name, 1);
}

bool TextMatrix(QM_Params& p, QM_List<QM_String>& cells, QM_Long& rows, QM_Long& columns, QM_String const& name,
                short mode)
{
    if (mode == 1)
        return WriteTexts(p, cells, rows, columns, name);
    if (mode != 0)
        return false;
    return p.GetSetMatrixStringParam(cells, rows, columns, name, 0);
}

}  // namespace

// ---- BaseLP ------------------------------------------------------------

char const* BaseLP::ParamName(long index)
{
    // Derived adapters fall back to this table for indices outside their own range, as BaseIDLP
    // does below 3 and above 38.
    switch (index) {
    case 0: return "A";
    case 1: return "B";
    case 2: return "ZZYZX";
    default: return kUnknown;
    }
}

// ParamName is virtual, so this one body serves the derived adapters as well: the same index can
// name a different parameter in each of them.
bool BaseLP::ShrtPar(short& value, long index, short mode) { return Scalar(params, value, ParamName(index), mode); }
bool BaseLP::LngPar(QM_Long& value, long index, short mode) { return Scalar(params, value, ParamName(index), mode); }
#if defined(KV_VARIANT_WINDOWS)
bool BaseLP::LngPar32(Int32& value, long index, short mode) { return Scalar(params, value, ParamName(index), mode); }
bool BaseLP::LngMatrixPar32(QM_List<Int32>& cells, QM_Long& rows, QM_Long& columns, long index, short mode)
{
    return NumberMatrix(params, cells, rows, columns, ParamName(index), mode);
}
#endif
bool BaseLP::DblPar(double& value, long index, short mode) { return Scalar(params, value, ParamName(index), mode); }
bool BaseLP::StrPar(QM_String& value, long index, short mode)
{
    return Scalar(params, value, ParamName(index), mode);
}

// Works like DblPar but takes the name itself, which lets CopyParamsExcept handle parameters that
// have no index. A read of a parameter of the wrong kind sets 0 and still returns false.
bool BaseLP::DblParName(double& value, QM_String& name, short mode)
{
    if (!params.GetSetDoubleParam(value, name, mode)) {
        if (mode != 1 && params.lastErr == QM_ParErr_WrongKind)
            value = 0;
        return false;
    }
    return true;
}

bool BaseLP::StrParName(QM_String& value, QM_String& name, short mode)
{
    if (!TextScalar(params, value, name, mode)) {
        if (mode != 1 && params.lastErr == QM_ParErr_WrongKind)
            value = QM_String();
        return false;
    }
    return true;
}

bool BaseLP::ShrtMatrixPar(QM_List<short>& cells, QM_Long& rows, QM_Long& columns, long index, short mode)
{
    return NumberMatrix(params, cells, rows, columns, ParamName(index), mode);
}

bool BaseLP::LngMatrixPar(QM_List<QM_Long>& cells, QM_Long& rows, QM_Long& columns, long index, short mode)
{
    return NumberMatrix(params, cells, rows, columns, ParamName(index), mode);
}

bool BaseLP::DblMatrixPar(QM_List<double>& cells, QM_Long& rows, QM_Long& columns, long index, short mode)
{
    return NumberMatrix(params, cells, rows, columns, ParamName(index), mode);
}

bool BaseLP::DblMatrixParName(QM_List<double>& cells, QM_Long& rows, QM_Long& columns, QM_String& name,
                              short mode)
{
    if (mode != 0 && mode != 1)
        return false;
    return params.GetSetMatrixDoubleParam(cells, rows, columns, name, mode);
}

bool BaseLP::StrMatrixPar(QM_List<QM_String>& cells, QM_Long& rows, QM_Long& columns, long index, short mode)
{
    return TextMatrix(params, cells, rows, columns, NameOf(ParamName(index)), mode);
}

bool BaseLP::StrMatrixParName(QM_List<QM_String>& cells, QM_Long& rows, QM_Long& columns, QM_String& name,
                              short mode)
{
    return TextMatrix(params, cells, rows, columns, name, mode);
}

bool BaseLP::ShrtColumn(QM_List<short>& cells, long index, short mode)
{
    // The dimensions are locals, so after a read the caller learns the size from cells.count
    // alone. For a write of five values they describe a 5 by 1 matrix.
    QM_Long rows = cells.count, columns = 1;
    return ShrtMatrixPar(cells, rows, columns, index, mode);
}

bool BaseLP::DblColumn(QM_List<double>& cells, long index, short mode)
{
    QM_Long rows = cells.count, columns = 1;
    return DblMatrixPar(cells, rows, columns, index, mode);
}

bool BaseLP::StrColumn(QM_List<QM_String>& cells, long index, short mode)
{
    // Other modes count as success with nothing done; without this test StrMatrixPar would return
    // false for them.
    if (mode != 0 && mode != 1)
        return true;
    QM_Long rows = cells.count, columns = 1;
    return StrMatrixPar(cells, rows, columns, index, mode);
}

// Points as the rows of a real matrix, `width` numbers a row: written through `toRow`, read
// back (appended) through `fromRow`. Cells beyond the last full row belong to no point; a
// written empty list is one cell.
namespace {
template <class Point, class Matrix, class ToRow, class FromRow>
bool PointRows(QM_List<Point>& points, QM_Long width, short mode, Matrix matrix, ToRow toRow, FromRow fromRow)
{
    if (mode == 1) {
        QM_List<double> cells;
        // This buffer limits width to 4. The callers pass 3 or 4, and their toRow has to fill that
        // many numbers.
        double row[4];
        for (QM_Long i = 0; i < points.count; ++i) {
            toRow((*points.handle)[i], row);
            // A list cut short by refused memory would be written as the wrong matrix.
            for (QM_Long k = 0; k < width; ++k)
                if (!cells.Append(row[k]))
                    return false;
        }
        // Two points of width 3 give six cells, written as 2 rows by 3 columns.
        QM_Long rows = points.count, columns = width;
        return matrix(cells, rows, columns, short(1));
    }
    if (mode != 0)
        return true;
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0;
    if (!matrix(cells, rows, columns, short(0)))
        return false;
    // The cells are split by width alone, not by the stored column count. With width 3 and 7
    // cells, points start at 0 and 3; a start at 6 would need 9 cells, so the last cell is
    // dropped. Points appended before a failure stay in the list.
    for (QM_Long k = 0; k + width <= cells.count; k += width)
        if (!points.Append(fromRow(*cells.handle + k)))
            return false;
    return true;
}
}  // namespace

bool BaseLP::Points3D(QM_List<API_Coord3D>& points, long index, short mode)
{
    return PointRows(
        points, 3, mode,
        [&](QM_List<double>& c, QM_Long& r, QM_Long& n, short m) { return DblMatrixPar(c, r, n, index, m); },
        [](const API_Coord3D& p, double* row) {
            row[0] = p.x;
            row[1] = p.y;
            row[2] = p.z;
        },
        [](const double* d) { return API_Coord3D{d[0], d[1], d[2]}; });
}

bool BaseLP::CodedPoints(QM_List<QM_CoordLong>& points, long index, short mode)
{
    return PointRows(
        points, 3, mode,
        [&](QM_List<double>& c, QM_Long& r, QM_Long& n, short m) { return DblMatrixPar(c, r, n, index, m); },
        [](const QM_CoordLong& p, double* row) {
            row[0] = p.coord.x;
            row[1] = p.coord.y;
            // The status shares a real matrix with the coordinates, so it is stored as a double
            // and cast back on reading, which drops any fraction.
            row[2] = double(p.status);
        },
        [](const double* d) { return QM_CoordLong{{d[0], d[1]}, QM_Long(d[2])}; });
}

bool BaseLP::CodedPoints3D(QM_List<QM_Coord3DLong>& points, long index, short mode, bool statusBeforeZ)
{
    // Two column orders are in use: x, y, z, status or x, y, status, z. A point (1, 2, 5) with
    // status 7 becomes 1, 2, 7, 5 when statusBeforeZ is set, as the three perimeter lists ask.
    // Reading with the other order would swap height and status without an error.
    const int zAt = statusBeforeZ ? 3 : 2;
    const int statusAt = statusBeforeZ ? 2 : 3;
    return PointRows(
        points, 4, mode,
        [&](QM_List<double>& c, QM_Long& r, QM_Long& n, short m) { return DblMatrixPar(c, r, n, index, m); },
        [&](const QM_Coord3DLong& p, double* row) {
            row[0] = p.coord.x;
            row[1] = p.coord.y;
            row[zAt] = p.coord.z;
            row[statusAt] = double(p.status);
        },
        [&](const double* d) { return QM_Coord3DLong{{d[0], d[1], d[zAt]}, QM_Long(d[statusAt])}; });
}

bool BaseLP::Point2D(API_Coord& point, long index, short mode)
{
    if (mode == 1) {
        QM_List<double> cells;
        cells.AddData(point.x, -1);
        cells.AddData(point.y, -1);
        QM_Long rows = 1, columns = 2;
        return DblMatrixPar(cells, rows, columns, index, 1);
    }
    if (mode != 0)
        return true;
    // Reading into a local list leaves the caller's point untouched on failure. Cells after the
    // second are ignored.
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0;
    if (!DblMatrixPar(cells, rows, columns, index, 0) || cells.count < 2)
        return false;  // fewer than two cells hold no point
    point.x = (*cells.handle)[0];
    point.y = (*cells.handle)[1];
    return true;
}

bool BaseLP::Colours(API_RGBColor& c1, API_RGBColor& c2, API_RGBColor& c3, API_RGBColor& c4, long index,
                     short mode)
{
    // The order of this array is the storage order, one colour per row, and both directions rely
    // on it.
    API_RGBColor* c[4] = {&c1, &c2, &c3, &c4};
    if (mode == 1) {
        QM_List<double> cells;
        for (API_RGBColor* k : c) {
            cells.AddData(k->f_red, -1);
            cells.AddData(k->f_green, -1);
            cells.AddData(k->f_blue, -1);
        }
        QM_Long rows = 4, columns = 3;
        return DblMatrixPar(cells, rows, columns, index, 1);
    }
    if (mode != 0)
        return true;
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0;
    if (!DblMatrixPar(cells, rows, columns, index, 0) || cells.count < 12)
        return false;  // twelve cells make the four colours
    // Colour k starts at cell 3 * k, so c3, with k = 2, takes cells 6, 7 and 8. The count was
    // checked before, so no colour is changed by a matrix that is too short.
    const double* d = *cells.handle;
    for (int k = 0; k < 4; ++k) {
        c[k]->f_red = d[3 * k];
        c[k]->f_green = d[3 * k + 1];
        c[k]->f_blue = d[3 * k + 2];
    }
    return true;
}

bool BaseLP::WriteLanguage()
{
    // A gQM_Language of 0 is stored as 1. Value and name are both variables because DblParName
    // takes them by non-const reference.
    double language = double(gQM_Language + 1);
    QM_String name("language");
    return DblParName(language, name, 1);
}

bool BaseLP::CopyParamsExcept(BaseLP& target, char const* const* skipped, int nSkipped)
{
    // The walk is by position in this list, but values are read and written by name, so the two
    // lists need not have the same order. The first failure ends the copy, and parameters already
    // written stay in the target.
    for (QM_Long i = 0; i < params.nParams; ++i) {
        QM_String name = params.GetParamName(i);
        const QM_CString bytes = name.ToCStr();
        bool skip = false;
        // The comparison is exact, including case. The null test comes first because strcmp needs
        // a real string; a name without bytes is not skipped.
        for (int k = 0; k < nSkipped && !skip; ++k)
            skip = bytes.bytes && std::strcmp(bytes.bytes, skipped[k]) == 0;
        if (skip)
            continue;
        bool isArray = false, isText = false;
        if (params.GetParamType(i, isArray, isText) < 0)
            return false;
        QM_Long rows = 0, columns = 0;
        bool ok = false;
        // Array and text flags give four cases. Numeric parameters travel as double whatever their
        // own number type, so no further distinction is needed.
        if (!isArray && !isText) {
            double v = 0;
            ok = DblParName(v, name, 0) && target.DblParName(v, name, 1);
        } else if (!isArray) {
            QM_String v;
            ok = StrParName(v, name, 0) && target.StrParName(v, name, 1);
        } else if (!isText) {
            QM_List<double> v;
            ok = DblMatrixParName(v, rows, columns, name, 0) && target.DblMatrixParName(v, rows, columns, name, 1);
        } else {
            QM_List<QM_String> v;
            ok = StrMatrixParName(v, rows, columns, name, 0) && target.StrMatrixParName(v, rows, columns, name, 1);
        }
        if (!ok)
            return false;
    }
    return true;
}

// ---- BaseIDLP ----------------------------------------------------------

char const* BaseIDLP::ParamName(long index)
{
    // The position in this table is the index minus 3, from 3 for IDresult to 38 for
    // original_mesh_level. Methods below use the numbers directly, such as 6 for IDterrain, 17 for
    // change_level and 30 for macro_name, so inserting or reordering entries would redirect them.
    // Adding one at the end also means raising the upper limit of the range test.
    static char const* const kNames[] = {
        "IDresult", "IDcut", "IDfill", "IDterrain", "operatore", "penna3D", "mesh_skirt_material", "mesh_skirt",
        "mesh_min_level", "mesh_max_level", "nodi_ostacoli", "ostacolo", "cuts_enne", "cuts_node", "change_level",
        "slope_inc_fill", "slope_inc_cut", "cancella_obs", "perimetro_base_SX", "perimetro_base_DX",
        "level_material", "cut_material", "fill_material", "show_2d", "perimetro_base", "quota_minima",
        "quota_massima", "macro_name", "penna_fill", "penna_bkg_fill", "penna_2D", "resol_arco", "tlinea_obs",
        "penna_obs", "show_2D_obs", "original_mesh_level"};
    if (index >= 3 && index <= 38)
        return kNames[index - 3];
    return BaseLP::ParamName(index);
}

bool BaseIDLP::ostacolo(QM_List<QM_Long>& counts, QM_List<QM_CoordLong>& nodes, short mode)
{
    if (mode == 1) {
        // The obstacles occupy two parameters: 13 holds the node count of each, and 14 a matrix
        // with one row per node position and three columns per obstacle. nodes is one flat list
        // with the obstacles' nodes one after the other.
        QM_Long rows = counts.count, columns = 1;
        if (!LngMatrixPar(counts, rows, columns, 13, 1))
            return false;
        // The obstacle with the most nodes sets the number of rows. Starting at 0 keeps m from
        // being negative.
        QM_Long m = 0;
        for (QM_Long i = 0; i < counts.count; ++i)
            m = std::max(m, (*counts.handle)[i]);
        const QM_Long n = counts.count;
        QM_List<double> cells;
        if (n > 0 && m > 0) {
            cells.SetSize(m * 3 * n, false);
            // Obstacles with fewer than m nodes leave cells that the loop below does not reach, so
            // these are zeroed first.
            std::fill(*cells.handle, *cells.handle + cells.count, 0.0);
            QM_Long first = 0;
            for (QM_Long i = 0; i < n; ++i) {
                const QM_Long c = (*counts.handle)[i];
                // The second condition keeps the loop inside nodes when the counts add up to more
                // than the list holds; the missing nodes stay zero.
                for (QM_Long j = 0; j < c && first + j < nodes.count; ++j) {
                    const QM_CoordLong& p = (*nodes.handle)[first + j];
                    // With counts 2 and 1, n is 2 and a row has 6 cells. Node 1 of obstacle 0
                    // starts at cell 6, node 0 of obstacle 1 at cell 3, and cells 9 to 11 are
                    // padding.
                    double* cell = *cells.handle + j * 3 * n + 3 * i;
                    cell[0] = p.coord.x;
                    cell[1] = p.coord.y;
                    cell[2] = double(p.status);
                }
                first += c;
            }
        }
        rows = m;
        columns = 3 * n;
        return DblMatrixPar(cells, rows, columns, 14, 1);
    }
    // The counts are read into a local list and checked against the matrix before the caller's
    // list is replaced.
    QM_List<QM_Long> readCounts;
    QM_Long rows = 0, columns = 0;
    if (!LngMatrixPar(readCounts, rows, columns, 13, 0))
        return false;
    // A single 0 is taken as no obstacles, since an empty list is stored as one cell. The matrix
    // is not read in that case.
    if (readCounts.count == 1 && (*readCounts.handle)[0] == 0) {
        counts.SetSize(0, false);
        return true;
    }
    QM_Long m = 0;
    for (QM_Long i = 0; i < readCounts.count; ++i)
        m = std::max(m, (*readCounts.handle)[i]);
    QM_List<double> cells;
    QM_Long mRows = 0, mColumns = 0;
    if (!DblMatrixPar(cells, mRows, mColumns, 14, 0))
        return false;
    // Stored matrices are trusted only as far as their dimensions reach.
    const QM_Long n = readCounts.count;
    // The product is formed in Int64 so that large stored dimensions cannot overflow a narrower
    // QM_Long. Together with the count check below, this keeps the last cell read within the list:
    // at most row mRows - 1, column 3 * n - 1.
    if (Int64(mRows) * Int64(mColumns) > Int64(cells.count) || (m > 0 && mColumns < 3 * n))
        return false;
    for (QM_Long i = 0; i < n; ++i) {
        const QM_Long c = (*readCounts.handle)[i];
        if (c < 0 || c > mRows)
            return false;
    }
    // counts is replaced while nodes is appended to, so the two match only if nodes came in empty.
    counts = readCounts;
    if (m == 0)
        return true;  // obstacles without nodes: the matrix written for them is one zero
    for (QM_Long i = 0; i < n; ++i) {
        const QM_Long c = (*readCounts.handle)[i];
        for (QM_Long j = 0; j < c; ++j) {
            // Rows are stepped by the stored column count, not by 3 * n, so a matrix with extra
            // columns is still read correctly.
            const double* cell = *cells.handle + j * mColumns + 3 * i;
            nodes.AddData(QM_CoordLong{{cell[0], cell[1]}, QM_Long(cell[2])}, -1);
        }
    }
    return true;
}

bool BaseIDLP::cutsennenode(QM_List<QM_CoordLong>& first, QM_List<QM_CoordLong>& second)
{
    QM_List<QM_Long> counts;
    // The two counts are stored because the shorter list is padded with zeros in the matrix, and a
    // zero triple there could also be a real node.
    counts.AddData(first.count, -1);
    counts.AddData(second.count, -1);
    QM_Long rows = 1, columns = 2;
    if (!LngMatrixPar(counts, rows, columns, 15, 1))
        return false;
    const QM_Long m = std::max(first.count, second.count);
    QM_List<double> cells;
    for (QM_Long i = 0; i < m; ++i) {
        // Each row holds a node of the first list in columns 0 to 2 and one of the second in
        // columns 3 to 5. With 2 and 1 nodes the matrix has 12 cells, and the last three are
        // padding.
        for (QM_List<QM_CoordLong>* list : {&first, &second}) {
            if (i < list->count) {
                const QM_CoordLong& p = (*list->handle)[i];
                cells.AddData(p.coord.x, -1);
                cells.AddData(p.coord.y, -1);
                cells.AddData(double(p.status), -1);
            } else {
                for (int k = 0; k < 3; ++k)
                    cells.AddData(0.0, -1);
            }
        }
    }
    rows = m;
    columns = 6;
    return DblMatrixPar(cells, rows, columns, 16, 1);
}

bool BaseIDLP::perimetrobaseSX(QM_List<QM_Coord3DLong>& points, short mode)
{
    return CodedPoints3D(points, 21, mode, true);
}
bool BaseIDLP::perimetrobaseDX(QM_List<QM_Coord3DLong>& points, short mode)
{
    return CodedPoints3D(points, 22, mode, true);
}
bool BaseIDLP::perimetrobase(QM_List<QM_Coord3DLong>& points, short mode)
{
    return CodedPoints3D(points, 27, mode, true);
}

bool BaseIDLP::GetOperator(API_Element& obj, QM_String& role)
{
    // The role is cleared first, so a kind that HasTrio turns down reports success with an empty
    // text.
    role = QM_String();
    if (!HasTrio(kind))
        return true;
    return OnObject(obj, false, [&] { return StrPar(role, 7, 0); });
}

bool BaseIDLP::GetAttachTerrain(Entities k, API_Elem_Head& head, API_Guid& terrain, bool anyKind)
{
    // Set before the lookup, so a failure leaves the null GUID and not an old value. The link is
    // taken from the user data, not from the IDterrain parameter.
    terrain = APINULLGuid;
    UserData ud;
    if (!ud.FromEntity(k, head, anyKind))
        return false;
    terrain = QM_General::StringToGuid(ud.terrainLink);
    return true;
}

bool BaseIDLP::GetAttachEntities(API_Element& obj, API_Guid* result, API_Guid* cut, API_Guid* fill, QM_String* role,
                                 Entities k, bool anyKind)
{
    // The GUID outputs are optional: a null pointer means the caller does not want that one. Those
    // asked for start as the null GUID, which is what remains if a later step fails.
    for (API_Guid* g : {result, cut, fill})
        if (g)
            *g = APINULLGuid;
    // The role is a parameter of the object, while the three GUIDs come from its user data. A
    // failed role read ends the call before the user data is looked at.
    if (role && !OnObject(obj, false, [&] { return StrPar(*role, 7, 0); }))
        return false;
    UserData ud;
    if (!ud.FromEntity(k, obj.header, anyKind))
        return false;
    if (result)
        *result = QM_General::StringToGuid(ud.resultID);
    if (cut)
        *cut = QM_General::StringToGuid(ud.cutID);
    if (fill)
        *fill = QM_General::StringToGuid(ud.fillID);
    return true;
}

bool BaseIDLP::UnlinkAttachTerrain(Entities k, API_Element& obj)
{
    // The IDterrain parameter is set to -1 first. If that fails, the link in the user data is left
    // as it was.
    if (!OnObject(obj, true, [&] {
            QM_Long none = -1;
            return LngPar(none, 6, 1);
        }))
        return false;
    UserData ud;
    return ud.DetachEntityTerrain(k, obj, false);
}

bool BaseIDLP::UnlinkAttachTerrainNoUData(API_Element& obj)
{
    return OnObject(obj, true, [&] {
        QM_Long none = -1;
        QM_String empty;
        // Only the parameters change here, and the macro name is emptied with the link. If either
        // write fails, OnObject does not change the element, so it gets both or neither.
        return LngPar(none, 6, 1) && StrPar(empty, 30, 1);
    });
}

bool BaseIDLP::UnlinkAttachEntities(API_Element& obj, Entities k)
{
    if (!OnObject(obj, true, [&] {
            // These are IDresult, IDcut, IDfill and IDterrain. They are written in one OnObject
            // call, so the element is changed once with all four cleared.
            for (long index : {3L, 4L, 5L, 6L}) {
                QM_Long none = -1;
                if (!LngPar(none, index, 1))
                    return false;
            }
            return true;
        }))
        return false;
    UserData ud;
    return ud.DetachEntity(k, obj);
}

bool BaseIDLP::SetChangeLevel(API_Element& obj, short value)
{
    return OnObject(obj, true, [&] { return ShrtPar(value, 17, 1); });
}

// The flag is stored inverted: true gives 0 and false gives 1. The cast to short selects the other
// overload; a plain int would be ambiguous between short and bool.
bool BaseIDLP::SetChangeLevel(API_Element& obj, bool xyEdit) { return SetChangeLevel(obj, short(xyEdit ? 0 : 1)); }

bool BaseIDLP::InvertChangeLevel(API_Element& obj)
{
    return OnObject(obj, true, [&] {
        short v = 0;
        if (!ShrtPar(v, 17, 0))
            return false;
        // Only 1 turns into 0; 0 and other stored values become 1. Reading and writing share one
        // memo, so the element is fetched and changed once.
        short inverted = v == 1 ? 0 : 1;
        return ShrtPar(inverted, 17, 1);
    });
}

bool BaseIDLP::SetMeshSkirtMater(API_Element& obj, short& material)
{
    return OnObject(obj, true, [&] { return ShrtPar(material, 9, 1); });
}

bool BaseIDLP::SetMeshSkirt(API_Element& obj, double& level)
{
    return OnObject(obj, true, [&] { return DblPar(level, 10, 1); });
}

bool BaseIDLP::SetMeshSkirtMaterLevel(API_Element& obj, API_Element& mesh, bool material, bool level)
{
    // With neither part requested the object is not touched and the call succeeds.
    if (!material && !level)
        return true;
    return OnObject(obj, true, [&] {
        short m = short(mesh.mesh().sideMat);
        double l = mesh.mesh().skirtLevel;
        // A part that was not requested counts as done. With only material set, index 9 is written
        // and the skirt level keeps its value.
        return (!material || ShrtPar(m, 9, 1)) && (!level || DblPar(l, 10, 1));
    });
}

bool BaseIDLP::SetShow2D(API_Element& obj, short value)
{
    return OnObject(obj, true, [&] { return ShrtPar(value, 26, 1); });
}

bool BaseIDLP::ResetMacroName(API_Element& obj)
{
    return OnObject(obj, true, [&] {
        QM_String empty;
        return StrPar(empty, 30, 1);
    });
}

bool MoveFields(BaseLP& lp, LPField const* fields, int n, short mode)
{
    for (int k = 0; k < n; ++k) {
        const LPField& f = fields[k];
        // A read-only field is passed over on writing and does not count as a failure.
        if (mode == 1 && f.readOnly)
            continue;
        bool ok = false;
        // The field is an untyped pointer, so kind has to match the variable it points to; FS, FL,
        // FD and FT build entries where it does. Fields moved before a failure stay moved, which
        // is why OnWorkingCopy runs such moves on a copy of the record.
        switch (f.kind) {
        case LPField::Short: ok = lp.ShrtPar(*static_cast<short*>(f.field), f.index, mode); break;
        case LPField::Long: ok = lp.LngPar(*static_cast<QM_Long*>(f.field), f.index, mode); break;
        case LPField::Double: ok = lp.DblPar(*static_cast<double*>(f.field), f.index, mode); break;
        case LPField::Text: ok = lp.StrPar(*static_cast<QM_String*>(f.field), f.index, mode); break;
        }
        if (!ok)
            return false;
    }
    return true;
}
