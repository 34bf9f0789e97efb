// Trees: YT_TREE objects placed one per click, standing on the terrain when the click falls
// inside it, each with its own random branch skeleton; and the edit of selected trees.
#pragma once
#include "TreeData.h"
#include "TreeSkeleton.h"

#include "QM_List.h"
#include "QM_Params.h"

#include "API/Elements.h"

constexpr char const* kTreePart = "YT_TREE";

// Places trees by clicks until the user cancels; `terrain` is a terrain mesh or null.
void Tree(API_Element* terrain);
// Edits the given YT_TREE objects (not empty) with the settings of the last of them.
void ModificaTree(QM_List<API_Element>& trees);

// Fills the settings from an object's parameter list and its header's layer; the slider
// copies of the branch and depth counts are left alone.
void InizializzaDialogoTree(QM_Params& params, TreeData* settings, API_Element& object);
// Every field that has a parameter, from the list: integers truncated toward zero, angles
// from radians; the layer and the slider copies are left alone.
void TreeReadParams(QM_Params& params, TreeData& settings);
// The appearance parameters from the settings (each pen's first copy, angles in radians), and
// with `counts` the branch and generation counts; parameters the list lacks are left out.
void TreeWriteParams(QM_Params& params, TreeData const& settings, bool counts);

// The settings the next tree dialog starts from, and the flags of the last confirmed exchange.
TreeData& TreeSettings();
TreeDataChg& TreeSettingsChanged();
// Back to a freshly loaded add-on: empty settings, not yet filled from the part.
void TreeResetState();
