// The framework's RGB colour (16-bit channels holding 0 to 255), its named colours and colour scales.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_List.h"

#include <cstdint>

struct QM_Color {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;

    bool operator==(QM_Color const& o) const { return red == o.red && green == o.green && blue == o.blue; }
    bool operator!=(QM_Color const& o) const { return !(*this == o); }

    // Empties `scale` and fills it with `count` colours from `first` to `last` (two when count < 3).
    static void ComputeScale(QM_Color const& first, QM_Color const& last, QM_Long const& count,
                             QM_List<QM_Color>& scale);
};

extern const QM_Color gQM_Black_Color;
extern const QM_Color gQM_White_Color;
extern const QM_Color gQM_Red_Color;
extern const QM_Color gQM_Gray_Color;
extern const QM_Color gQM_Green_Color;
extern const QM_Color gQM_Blue_Color;
extern const QM_Color gQM_Yellow_Color;
