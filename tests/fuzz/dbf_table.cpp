// Attribute tables: any bytes read without harm; a refused table has no field and no row, and
// every cell of an accepted one lies within its field.
#include "SHPFile.h"
#include "FuzzSession.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::TheSession();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ShapeCls t;
    kvinput::Failure why;
    const bool ok = t.ReadDBFBytes(bytes, why);
    if (ok == why.Failed())
        std::abort();
    if (!ok) {
        if (!t.fields.empty() || t.Rows() != 0)
            std::abort();
        return 0;
    }
    // Bounded work: the first rows only.
    const std::int64_t rows = t.Rows() < 64 ? t.Rows() : 64;
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::size_t f = 0; f < t.fields.size(); ++f) {
            const std::string cell = t.Cell(r, f);
            if (cell.size() > std::size_t(t.fields[f].length))
                std::abort();
            (void)ShapeCls::CellNumber(cell);
        }
    return 0;
}
