// The closing report of a session: how many elements of each type (objects also by
// library part) the project holds, and each mesh's volume with and without its
// solid operators.
#pragma once
#include "API/Elements.h"

#include <string>
#include <vector>

namespace kvhost {

struct ElementTally {
    std::string type;  // the project file's type name
    std::string part;  // objects and lamps: the library part's name; empty: the whole type
    int count = 0;
};
// Every element of every database, by type name and then part name, in that order.
std::vector<ElementTally> ElementTallies();

struct MeshVolume {
    API_Guid guid = APINULLGuid;
    std::string idText;
    GSErrCode error = NoError;  // of the model with, then without, the operators
    double withOperators = 0.0;
    double withoutOperators = 0.0;
};
// The floor plan's meshes in the host's order.
std::vector<MeshVolume> MeshVolumes();

// From now on the model of mesh `guid` with its solid operators cannot be computed while an
// object is one of them, as when such an operation fails (journalled as such).
void FailOperationsOn(const API_Guid& guid);

// Both as lines of text, each line indented by two blanks under its heading.
std::string ModelReport();

}  // namespace kvhost
