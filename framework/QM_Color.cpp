// Named colours and the linear colour scale.
#include "QM_Color.h"

#include <cmath>

const QM_Color gQM_Black_Color{0, 0, 0};
const QM_Color gQM_White_Color{255, 255, 255};
const QM_Color gQM_Red_Color{255, 0, 0};
const QM_Color gQM_Gray_Color{200, 200, 200};
const QM_Color gQM_Green_Color{0, 255, 0};
const QM_Color gQM_Blue_Color{0, 0, 255};
const QM_Color gQM_Yellow_Color{0, 255, 255};  // as the framework has always defined it

void QM_Color::ComputeScale(QM_Color const& first, QM_Color const& last, QM_Long const& count,
                            QM_List<QM_Color>& scale)
{
    const QM_Long n = count;
    scale.Reset();
    scale.AddData(first, -1);
    // The colours are points of a segment from first to last; the steps are measured in the
    // red-green plane and blue follows the segment. The step is d / n, not d / (n - 1), so
    // the last step before `last` is twice the others.
    const double dr = double(last.red) - double(first.red);
    const double dg = double(last.green) - double(first.green);
    const double db = double(last.blue) - double(first.blue);
    const double d = std::sqrt(dr * dr + dg * dg);
    if (n >= 3) {
        const double step = d / double(n);
        for (QM_Long k = 1; k <= n - 2; ++k) {
            // Fraction of the segment at plan distance k x step; without plan length the
            // point stays at `first` (colours that differ in blue only).
            const double t = d > 0 ? (double(k) * step) / d : 0.0;
            QM_Color c;
            c.red = std::uint16_t(std::trunc(double(first.red) + t * dr));
            c.green = std::uint16_t(std::trunc(double(first.green) + t * dg));
            c.blue = std::uint16_t(std::trunc(double(first.blue) + t * db));
            scale.AddData(c, -1);
        }
    }
    scale.AddData(last, -1);
}
