// The conversion of a project made by an earlier version: its numeric element identifiers
// become GUID texts in every link record and feature object, in one undo step.
#pragma once
#include "QM_List.h"
#include "QM_String.h"

#include "API/Database.h"

// The project event of an older project: on the floor plan, with the preferences part in the
// library, the conversion as one undoable command, then the add-on's library reloaded and the
// terrains' contour-line previews rebuilt. Silent when it cannot start.
void ConvertOldProject();

// The feature objects of the floor plan; the terrains' old and new identifiers at the same
// positions of the two lists.
void Notify_Project_ConvertUnID_Objects(QM_List<QM_String>& oldIDs, QM_List<QM_String>& newIDs,
                                        API_DatabaseInfo const& floorPlan);
// The road cross sections of the current section or elevation database.
void Notify_Project_ConvertUnID_CutPlanesSects(API_DatabaseInfo const& floorPlan);
