// Operator sequences that once made the overlay refuse an operator or fold cells over one
// another: a mesh outline, its level points, and triangular operators with planar tops.
#pragma once
#include "model3d/MeshCore.h"

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace overlaytest {

using kvhost::model3d::Pt2;
using kvhost::model3d::Pt3;
using kvhost::model3d::SolidOp;

// Brace initialisation fills the members in declared order, so each row in the table gives c
// first, then a and b; {10.708148144513787, 0, 0} leaves both a and b zero. Reordering the members
// would silently change every plane.
struct TopPlane {
    double c, a, b;
};
// The corners listed below all run counter-clockwise in x, y: for the last operator the cross
// product of the edges from p[0] is 0.311 * 5.696 + 5.294 * 6.544, about 36.4.
struct Op {
    SolidOp op;
    Pt2 p[3];
    TopPlane top;
};

struct Example {
    const char* name;
    std::vector<Pt3> outline;
    std::vector<Pt3> levelPoints;
    std::vector<Op> ops;
};

// Keep every digit: some points coincide exactly. In the first example the fourth operator's first
// two corners are the second's last two; in the second, the SubtractDown triangle takes one corner
// from the Add triangle and one from the first level point. Neither outline's four corners are
// coplanar.
inline const std::vector<Example> kExamples = {
    {"refused fourth operator",
     {{0, 0, 10.111834203994418}, {100, 0, 11.238484138278555}, {100, 100, 12.936275580024182}, {0, 100, 10.102847984780688}},
     {},
     {{SolidOp::Add,
       {{23.769753599049, 37.227188185394496}, {64.939997874443065, 89.473518367345761}, {13.527510915397869, 42.91802308043151}},
       {4.9634151884899618, 0.083361201845077212, 0.064456869594886321}},
      {SolidOp::SubtractDown,
       {{45.550573133031314, 77.779870025534535}, {48.095472610508374, 77.962398104452774}, {68.676863782055861, 82.534907498244394}},
       {21.090055820617177, -0.056936801818387998, -0.083212036987489982}},
      {SolidOp::SubtractUp,
       {{37.064699128734041, 68.405080626705384}, {65.320917131451267, 84.549247399176238}, {66.80843082824947, 86.00421293279507}},
       {10.708148144513787, 0, 0}},
      {SolidOp::SubtractUp,
       {{48.095472610508374, 77.962398104452774}, {68.676863782055861, 82.534907498244394}, {53.80611152677178, 86.74474958958659}},
       {6.8489888701999835, 0.073286260648386267, -0.024853009639967394}}}},
    {"overlapping cells",
     {{0, 0, 12.576638684328312}, {100, 0, 10.115585244642469}, {100, 100, 12.690676514010605}, {0, 100, 12.146922231395644}},
     {{23.196068587907231, 35.59998304390497, 9.9925087121857388}, {11.588367365936701, 42.877547434116607, 11.40062007697226}, {30, 30, 9.9}},
     {{SolidOp::Add,
       {{91.994608569217348, 53.63494038593516}, {22.775816818246252, 42.534996163735279}, {26.598034293953617, 32.799991521952485}},
       {12.238440804408487, 0, 0}},
      {SolidOp::SubtractDown,
       {{26.387908409123128, 36.267498081867643}, {22.775816818246252, 42.534996163735279}, {23.196068587907231, 35.59998304390497}},
       {10.051190812211781, 0.075948422280214881, -0.088875796487070613}},
      {SolidOp::SubtractUp,
       {{24.816488571074945, 29.026573876910337}, {25.12713139729382, 34.320142852099984}, {18.272424020069447, 34.722398056961659}},
       {11.263675108459413, 0.041946788336791163, -0.092669460247268687}}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Example.
inline void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

// A test name for the example at local (offset 0) or survey coordinates.
inline std::string ExampleName(const Example& e, double offset)
{
    // GoogleTest accepts only letters, digits and underscores here, so "overlapping cells" at
    // offset 0 becomes "overlapping_cells_local". Names differing only in punctuation would
    // collide.
    std::string n = e.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    // A negative offset also yields "_local".
    return n + (offset > 0 ? "_survey" : "_local");
}

}  // namespace overlaytest
