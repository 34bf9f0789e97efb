// The railway record's built-in values and its access by field index.
#include "RailwayData.h"

#include <cstddef>

namespace {

using R = RailwayData;
constexpr std::size_t kFields = kRailwayFields;
constexpr short kName = 5;

constexpr double R::* const kDoubles[kFields] = {
    nullptr,          &R::leftCutAngle, &R::rightCutAngle, &R::leftFillAngle, &R::rightFillAngle,
    nullptr,          nullptr,          nullptr,           nullptr,           nullptr,
    nullptr,          nullptr,          nullptr,           nullptr,           nullptr,
    nullptr,          nullptr,          nullptr,           &R::cutExtension,  &R::fillExtension,
    nullptr,          nullptr,          &R::trackGauge,    &R::tieDistance,   nullptr};

constexpr short R::* const kShorts[kFields] = {
    &R::layer,          nullptr,         nullptr,          nullptr,         nullptr,
    nullptr,            &R::railMaterial, &R::tieMaterial, &R::bedMaterial, &R::fillMaterial,
    &R::cutMaterial,    &R::resolution,  &R::show2D,       &R::pen2D,       &R::pen3D,
    &R::obstacleShow2D, &R::obstaclePen, &R::obstacleLineType, nullptr,     nullptr,
    &R::firstTrack,     &R::secondTrack, nullptr,          nullptr,         &R::levelCrossing};

bool InRange(short index) { return index >= 0 && std::size_t(index) < kFields; }

}  // namespace

void RailwayData::Reset()
{
    *this = RailwayData();
}

void RailwayData::Default()
{
    layer = 1;
    leftCutAngle = 1.0471975511965976;  // 60 degrees
    rightCutAngle = 1.0471975511965976;
    leftFillAngle = 0.7853981633974483;  // 45 degrees
    rightFillAngle = 0.7853981633974483;
    name = "RAILWAY";
    railMaterial = 99;
    tieMaterial = 3;
    bedMaterial = 76;
    fillMaterial = 78;
    cutMaterial = 77;
    resolution = 6;
    show2D = 1;
    pen2D = 4;
    pen3D = 4;
    obstacleShow2D = 0;
    obstaclePen = 3;
    obstacleLineType = 5;
    cutExtension = 2.0;
    fillExtension = 2.0;
    firstTrack = 1;
    secondTrack = 0;
    trackGauge = 1.435;
    tieDistance = 0.6;
    levelCrossing = 0;
}

void RailwayData::DefaultBase()
{
    layer = 1;
    obstacleShow2D = 0;
    obstaclePen = 3;
    obstacleLineType = 5;
}

double RailwayData::GetDbl(short index) const
{
    if (!InRange(index))
        return 0.0;
    if (kDoubles[index])
        return this->*kDoubles[index];
    if (index == 20 || index == 21)
        return double(this->*kShorts[index]);
    return 0.0;
}

short RailwayData::GetShrt(short index) const
{
    return InRange(index) && kShorts[index] ? this->*kShorts[index] : short(0);
}

QM_String const& RailwayData::GetStr(short index) const
{
    return index == kName ? name : EmptyText();
}

void RailwayData::SetDbl(short index, double value)
{
    if (InRange(index) && kDoubles[index])
        this->*kDoubles[index] = value;
}

void RailwayData::SetShrt(short index, short value)
{
    if (InRange(index) && kShorts[index])
        this->*kShorts[index] = value;
}

void RailwayData::SetStr(short index, QM_String const& value)
{
    if (index == kName)
        name = value;
}

bool RailwayDataChg::Any() const
{
    for (unsigned char f : flags)
        if (f)
            return true;
    return false;
}

void RailwayDataChg::FillParams(RailwayData& to, RailwayData& from) const
{
    for (short k = 1; k <= 21; ++k) {
        if (!flags[k] || k == kName || k == 14)
            continue;
        if (kDoubles[k])
            to.SetDbl(k, from.GetDbl(k));
        else if (kShorts[k])
            to.SetShrt(k, from.GetShrt(k));
    }
}
