// The project's offset and shape height in its add-on data.
#include "ProjectData.h"

#include "ObjectLP.h"

#include "QM_General.h"

#include "API/Database.h"

#include <charconv>
#include <cmath>
#include <string>

double gShapeH = kShapeHUnset;

namespace {

constexpr double kUnsetTolerance = 1e-7;
constexpr double kZeroTolerance = 1e-7;

constexpr char kHead[] = "OFFSET DATA   ";
constexpr char kX[] = "X: ";
constexpr char kY[] = " Y: ";
constexpr char kShape[] = "   SHAPE HEIGHT   ";
constexpr char kH[] = " H: ";
constexpr char kNoHeight[] = "*****";

std::string Bytes(QM_String const& text)
{
    const QM_CString c = text.ToCStr(QM_String::Application);
    return c.bytes ? std::string(c.bytes) : std::string();
}

// The number of the piece; `fallback` when it is none.
double PieceValue(std::string const& piece, double fallback)
{
    if (!QM_String::IsNumber(piece.c_str()))
        return fallback;
    return QM_String::ToDouble(piece.c_str());
}

std::string Between(std::string const& text, std::size_t from, std::size_t to)
{
    return to > from ? text.substr(from, to - from) : std::string();
}

}  // namespace

bool ShapeHUnset(double height) { return std::abs(height - kShapeHUnset) < kUnsetTolerance; }

QM_String ExactNumberText(double value)
{
    // Fixed notation with the fewest digits that read back exactly: the user's count of
    // decimals would round the offset, and an exponent is no number to the reader.
    char buf[400];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QM_String("0", QM_String::Application);
    return QM_String(std::string(buf, r.ptr).c_str(), QM_String::Application);
}

QM_String ProjectDataText(API_Coord const& offset, double shapeH)
{
    std::string text = kHead;
    text += kX + Bytes(ExactNumberText(offset.x));
    text += kY + Bytes(ExactNumberText(offset.y));
    text += kShape;
    text += kH;
    text += ShapeHUnset(shapeH) ? std::string(kNoHeight) : Bytes(ExactNumberText(shapeH));
    return QM_String(text.c_str(), QM_String::Application);
}

bool ProjectDataParse(QM_String const& stored, API_Coord& offset, double& shapeH)
{
    offset = {0, 0};
    shapeH = kShapeHUnset;
    const std::string text = Bytes(stored);
    const std::size_t x = text.find(kX), y = text.find(kY), shape = text.find(kShape), h = text.find(kH);
    if (x == std::string::npos || y == std::string::npos || shape == std::string::npos || h == std::string::npos)
        return false;
    offset.x = PieceValue(Between(text, x + sizeof kX - 1, y), 0);
    offset.y = PieceValue(Between(text, y + sizeof kY - 1, shape), 0);
    shapeH = PieceValue(text.substr(h + sizeof kH - 1), kShapeHUnset);
    return true;
}

void ProjectDataWrite()
{
    if (std::abs(gOffset.x) < kZeroTolerance && std::abs(gOffset.y) < kZeroTolerance && ShapeHUnset(gShapeH)) {
        (void)ACAPI_ModulData_Delete(GS::UniString());  // an entry that is not there is as good
        return;
    }
    (void)QM_General::DoModuleDataStore(ProjectDataText(gOffset, gShapeH));  // a failed write lets the save go on
}

void ProjectDataRead()
{
    QM_String text;
    API_Coord offset{0, 0};
    double height = kShapeHUnset;
    if (QM_General::DoModuleDataRead(text))
        (void)ProjectDataParse(text, offset, height);
    gOffset = offset;
    gShapeH = height;
}
