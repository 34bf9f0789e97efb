// The railway's adapter and the railway defaults of the preferences object.
#include "RailwayLP.h"

char const* RailwayLP::ParamName(long index)
{
    static char const* const kNames[] = {
        "slope_SX_cut",    "slope_DX_cut",    "slope_SX_fill",   "slope_DX_fill",   "road_SX",
        "road_DX",         "IDoriginal",      "sezione",         "penna_divisori",  "penna_rette",
        "penna_curve",     "penna_linee",     "penna_terreno",   "font",            "size",
        "font_pen",        "livello_minimo",  "tlinea_divisore", "tlinea_rette",    "mostra_strada",
        "left_section",    "right_section",   "flip_left",       "flip_right",      "flag_modificato",
        "language",        "use_new_slope",   "slope_depth_fill", "slope_depth_cut", "et_num_track",
        "et_GaugeTrack",   "et_rail_material", "et_tie_material", "et_DistTie",     "et_bLevelCrossing"};
    if (index >= 39 && index < 39 + long(std::size(kNames)))
        return kNames[index - 39];
    return BaseIDLP::ParamName(index);
}

bool RailwayLP::Data(RailwayData& rec, short mode)
{
    RailwayData w = rec;
    if (!DblFields(w, {{39, 1}, {40, 2}, {41, 3}, {42, 4}}, mode) ||
        !ShrtFields(w, {{70, 6}, {71, 7}, {23, 8}, {25, 9}, {24, 10}, {34, 11}, {26, 12}, {33, 13}, {37, 15}, {36, 16}},
                    mode) ||
        !DblFields(w, {{67, 18}, {66, 19}}, mode))
        return false;
    short lineType = w.GetShrt(17);
    short tracks = w.GetShrt(21) != 0 ? 2 : 1;
    double gauge = w.GetDbl(22), ties = w.GetDbl(23);
    short crossing = w.GetShrt(24);
    if (!ShrtPar(lineType, 35, mode) || !ShrtPar(tracks, 68, mode) || !DblPar(gauge, 69, mode) ||
        !DblPar(ties, 72, mode) || !ShrtPar(crossing, 73, mode))
        return false;
    if (mode == 1)
        return true;
    // The depths are the extensions; only an object not yet converted to them still keeps
    // its extensions in the common slope parameters, which nothing writes any more.
    short newSlope = 1;
    if (!ShrtPar(newSlope, 65, mode))
        return false;
    double cut = w.GetDbl(18), fill = w.GetDbl(19);
    if (newSlope == 0 && (!DblPar(cut, 19, mode) || !DblPar(fill, 18, mode)))
        return false;
    w.SetShrt(17, lineType);
    // A count other than 2 is one track.
    w.SetShrt(20, 1);
    w.SetShrt(21, tracks == 2 ? 1 : 0);
    w.SetDbl(22, gauge);
    w.SetDbl(23, ties);
    w.SetShrt(24, crossing);
    w.SetDbl(18, cut);
    w.SetDbl(19, fill);
    rec = w;
    return true;
}

bool PrefsLP::DefaultsRailway(RailwayData& rec, short mode)
{
    RailwayData w = rec;
    // Fields in index order; 15 to 17 come from the shared obstacle settings, read only.
    struct F { long index; short field; char kind; };
    const F fields[] = {{154, 1, 'd'},  {156, 2, 'd'},  {155, 3, 'd'},  {157, 4, 'd'},  {167, 5, 't'},
                        {161, 8, 's'},  {163, 9, 's'},  {162, 10, 's'}, {160, 11, 's'}, {164, 12, 's'},
                        {165, 13, 's'}, {166, 14, 's'}, {158, 18, 'd'}, {159, 19, 'd'}};
    for (const F& f : fields) {
        bool ok = false;
        if (f.kind == 'd') {
            double v = w.GetDbl(f.field);
            ok = DblPar(v, f.index, mode);
            if (ok && mode != 1)
                w.SetDbl(f.field, v);
        } else if (f.kind == 's') {
            short v = w.GetShrt(f.field);
            ok = ShrtPar(v, f.index, mode);
            if (ok && mode != 1)
                w.SetShrt(f.field, v);
        } else {
            QM_String v = w.GetStr(f.field);
            ok = StrPar(v, f.index, mode);
            if (ok && mode != 1)
                w.SetStr(f.field, v);
        }
        if (!ok)
            return false;
    }
    if (mode == 1)
        return true;
    for (short field = 15; field <= 17; ++field) {
        short v = 0;
        if (!ShrtPar(v, Idx(153 + field - 15), mode))
            return false;
        w.SetShrt(field, v);
    }
    rec = w;
    return true;
}
