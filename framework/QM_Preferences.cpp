// The preferences file: entries from and to parameter handles, file format.
#include "QM_Preferences.h"

#include "API/HostErrors.h"
#include "QM_AddonConfig.h"
#include "QM_FileAccess.h"
#include "QM_Params.h"
#include "QM_StringUnits.h"

#include <cstring>

namespace {

constexpr char kMagic[4] = {'Q', 'M', 'P', 'F'};

QM_String Empty() { return QM_String("", QM_String::Application); }

void PutI32(std::string& out, Int32 v)
{
    const UInt32 u = UInt32(v);
    for (int i = 0; i < 4; ++i)
        out += char((u >> (8 * i)) & 0xFF);
}

void PutF64(std::string& out, double d)
{
    UInt64 u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        out += char((u >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const QM_String& s)
{
    std::string b = QM_ToAppBytes(s);
    while (!b.empty() && b.back() == '\0')
        b.pop_back();
    PutI32(out, Int32(UInt32(b.size())));
    out += b;
}

// Reads little-endian values, every length checked against what is left.
class Reader {
public:
    Reader(const char* d, std::size_t n) : d_(d), n_(n) {}
    std::size_t Left() const { return n_ - at_; }
    bool Byte(Int8& v)
    {
        if (Left() < 1)
            return false;
        v = Int8(d_[at_++]);
        return true;
    }
    bool I32(Int32& v)
    {
        if (Left() < 4)
            return false;
        UInt32 u = 0;
        for (int i = 0; i < 4; ++i)
            u |= UInt32(UInt8(d_[at_ + i])) << (8 * i);
        at_ += 4;
        v = Int32(u);
        return true;
    }
    bool F64(double& v)
    {
        if (Left() < 8)
            return false;
        UInt64 u = 0;
        for (int i = 0; i < 8; ++i)
            u |= UInt64(UInt8(d_[at_ + i])) << (8 * i);
        at_ += 8;
        std::memcpy(&v, &u, 8);
        return true;
    }
    // A count of 0 leaves the text as it was.
    bool Text(QM_String& s)
    {
        Int32 len = 0;
        if (!I32(len))
            return false;
        const UInt32 n = UInt32(len);
        if (n == 0)
            return true;
        if (n > Left())
            return false;
        s = QM_String(d_ + at_, n, QM_String::Application);
        at_ += n;
        return true;
    }

private:
    const char* d_;
    std::size_t n_;
    std::size_t at_ = 0;
};

// Smallest stored size of one cell of an array kind.
std::size_t MinCellBytes(Int32 kind) { return kind == 5 ? 8 : 4; }

}  // namespace

QM_PrefElem::QM_PrefElem() : name(Empty()), textValue(Empty()) {}

QM_Location QM_Preferences::GetDefaultPrefLoc()
{
    QM_Location location;
    IO::Location folder;
    if (QM_UserSettingsFolder(folder) == NoError)
        location.Set(QM_ChildLocation(folder, (std::string(sett_ADDON_SETTINGS_FILE_NAME) + ".prf").c_str()));
    return location;
}

void QM_Preferences::Serialize(std::string& out) const
{
    out.assign(kMagic, 4);
    PutI32(out, Int32(count));
    for (QM_Long i = 0; i < count; ++i) {
        const QM_PrefElem& e = (*handle)[i];
        out += char(e.kind & 0xFF);
        PutText(out, e.name);
        switch (e.kind) {
        case 1:
            PutI32(out, e.intValue);
            break;
        case 2:
            PutF64(out, e.realValue);
            break;
        case 3:
            PutText(out, e.textValue);
            break;
        case 4:
        case 5:
        case 6:
            PutI32(out, e.dim1);
            PutI32(out, e.dim2);
            for (QM_Long k = 0; e.kind == 4 && k < e.intCells.count; ++k)
                PutI32(out, (*e.intCells.handle)[k]);
            for (QM_Long k = 0; e.kind == 5 && k < e.realCells.count; ++k)
                PutF64(out, (*e.realCells.handle)[k]);
            for (QM_Long k = 0; e.kind == 6 && k < e.textCells.count; ++k)
                PutText(out, (*e.textCells.handle)[k]);
            break;
        default:
            break;
        }
    }
}

bool QM_Preferences::Deserialize(const char* data, std::size_t n)
{
    Reader r(data, n);
    for (char m : kMagic) {
        Int8 b = 0;
        if (!r.Byte(b) || char(b) != m)
            return false;
    }
    Int32 entries = 0;
    if (!r.I32(entries))
        return false;
    for (Int32 i = 0; i < entries; ++i) {
        const QM_Long before = count;
        AddData(QM_PrefElem(), -1);
        if (count != before + 1)
            return false;  // out of host memory: the list gave up its entries
        QM_PrefElem& e = (*handle)[count - 1];
        Int8 kind = 0;
        if (!r.Byte(kind))
            return false;
        e.kind = kind;
        if (!r.Text(e.name))
            return false;
        bool ok = true;
        switch (e.kind) {
        case 1:
            ok = r.I32(e.intValue);
            break;
        case 2:
            ok = r.F64(e.realValue);
            break;
        case 3:
            ok = r.Text(e.textValue);
            break;
        case 4:
        case 5:
        case 6: {
            if (!r.I32(e.dim1) || !r.I32(e.dim2))
                return false;
            const Int32 cells = Int32(UInt32(e.dim1) * UInt32(e.dim2));
            if (cells <= 0)
                break;
            // Every cell takes at least a few bytes: a count the file cannot
            // hold is refused before anything is allocated for it.
            if (std::size_t(cells) > r.Left() / MinCellBytes(e.kind))
                return false;
            for (Int32 k = 0; ok && k < cells; ++k) {
                if (e.kind == 4) {
                    Int32 v = 0;
                    ok = r.I32(v);
                    if (ok)
                        e.intCells.AddData(v, -1);
                } else if (e.kind == 5) {
                    double v = 0;
                    ok = r.F64(v);
                    if (ok)
                        e.realCells.AddData(v, -1);
                } else {
                    e.textCells.AddData(Empty(), -1);
                    ok = e.textCells.count == k + 1 && r.Text((*e.textCells.handle)[k]);
                }
                const QM_Long held = e.kind == 4 ? e.intCells.count : e.kind == 5 ? e.realCells.count : e.textCells.count;
                if (ok && held != k + 1)
                    ok = false;  // out of host memory
            }
            break;
        }
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool QM_Preferences::SavePreferences(QM_Location const& location)
{
    std::string bytes;
    Serialize(bytes);
    return QM_ReplaceFile(location, bytes.data(), bytes.size());
}

bool QM_Preferences::LoadPreferences(QM_Location const& location, bool clear)
{
    std::string bytes;
    if (QM_ReadWholeFile(location, kQM_PrefsMaxBytes, bytes) != QM_ReadResult::Ok)
        return false;
    if (clear)
        Reset();
    return Deserialize(bytes.data(), bytes.size());
}

void QM_Preferences::ImportFromParams(API_AddParType** params, bool clear)
{
    QM_Params p;
    p.Bind(params);
    if (clear)
        Reset();
    const QM_String cur;  // the current parameter
    for (QM_Long i = 0; i < p.nParams; ++i) {
        const QM_Long before = count;
        AddData(QM_PrefElem(), -1);
        if (count != before + 1)
            return;  // out of host memory
        QM_PrefElem& e = (*handle)[count - 1];
        e.name = p.GetParamName(i);
        p.actParam = i;
        bool isArray = false, isText = false;
        p.GetParamType(i, isArray, isText);
        if (isArray) {
            const API_AddParType& rec = (*params)[i];
            e.dim1 = rec.dim1;
            e.dim2 = rec.dim2;
            const Int64 cells = rec.dim1 > 0 && rec.dim2 > 0 ? Int64(rec.dim1) * rec.dim2 : 0;
            e.kind = isText ? 6 : 5;
            for (Int64 k = 0; k < cells; ++k) {
                if (isText)
                    e.textCells.AddData(p.GetTextArrayParam(cur, QM_Long(k), -1), -1);
                else
                    e.realCells.AddData(p.GetRealArrayParam(cur, QM_Long(k), -1), -1);
            }
        } else if (isText) {
            e.kind = 3;
            e.textValue = p.GetTextParam(cur);
        } else {
            e.kind = 2;
            e.realValue = p.GetRealParam(cur);
        }
    }
}

bool QM_Preferences::ExportToParams(API_AddParType** params)
{
    if (count == 0)
        return true;
    QM_Params p;
    p.Bind(params);
    const QM_String cur;
    for (QM_Long i = 0; i < count; ++i) {
        const QM_PrefElem& e = (*handle)[i];
        const QM_Long found = p.GetParIndex(e.name);
        if (found < 0)
            return false;
        p.actParam = found;
        bool isArray = false, isText = false;
        p.GetParamType(found, isArray, isText);
        switch (e.kind) {
        case 1:
        case 2:
            if (isArray || isText || p.SetRealParam(cur, e.kind == 1 ? double(e.intValue) : e.realValue) < 0)
                return false;
            break;
        case 3:
            if (isArray || !isText || p.SetTextParam(cur, e.textValue) < 0)
                return false;
            break;
        case 4:
        case 5:
        case 6: {
            if (!isArray || isText != (e.kind == 6))
                return false;
            if (p.ReDimArrayParam(cur, e.dim1, e.dim2, true) < 0)
                return false;
            const QM_Long n = e.kind == 4 ? e.intCells.count : e.kind == 5 ? e.realCells.count : e.textCells.count;
            for (QM_Long k = 0; k < n; ++k) {
                QM_Long r = -1;
                if (e.kind == 4)
                    r = p.SetRealArrayParam(cur, k, -1, double((*e.intCells.handle)[k]));
                else if (e.kind == 5)
                    r = p.SetRealArrayParam(cur, k, -1, (*e.realCells.handle)[k]);
                else
                    r = p.SetTextArrayParam(cur, k, -1, (*e.textCells.handle)[k]);
                if (r < 0)
                    return false;
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}
