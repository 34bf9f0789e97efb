// The test-facing side of the host's project: views and stories as a user
// sets them up, the user's own drawing and editing actions (each one undo
// step), undo and redo, and the project file.
#pragma once
#include "API/Database.h"
#include "API/Notify.h"

#include <string>
#include <vector>

namespace kvhost {

// Adds a view window (section, elevation, interior elevation, detail,
// worksheet) with its own database; returns its index.
Int32 AddViewWindow(API_WindowTypeID type, const std::string& name);
// Brings a window to front as the user would (its database becomes current).
bool SetFrontWindow(API_WindowTypeID type, Int32 index = 0);
void SetZoom(const API_Box& box);  // of the front window
// The grid settings as the user sets them (spacing > 0 along x and y, the snap switch).
void SetGridSettings(double spaceX, double spaceY, bool snapOn);

struct StorySpec {
    Int16 index;
    double level;
    std::string name;
};
void SetStories(const std::vector<StorySpec>& stories, Int16 current);

// The terrain tools' host settings: the count of decimals the user set for lengths in the
// preferences (negative: as few as the value needs).
void SetLengthDecimals(Int16 decimals);
// The user chooses a tool of the toolbox (API_ZombieElemID: the arrow); a change reaches the
// add-on's tool change handler. False for a type the host does not know.
bool UserChooseTool(const API_ToolBoxItem& item);
// The user sets the length unit of the preferences (0 metre, 1 centimetre, 2 millimetre): the
// dialog manager formats lengths in it and the add-ons get the units event when it changes.
// False for another value.
bool UserSetLengthUnit(Int32 unit);
// Which cameras of a path the plan shows: 0 none, 1 the current one, 2 all.
Int16 PathCamerasShown();
// The marquee drawn by the user (closed polygon, 0-based here); empty removes it.
void SetMarquee(const std::vector<API_Coord>& polygon);

// Adds to a view's database the cut of a floor-plan element, as the host does
// when a section passes through it.
GSErrCode AddSectionElement(Int32 sectionIndex, const API_Guid& parent, API_Guid* created);

// Places on the floor plan the marker that opens view window (type, index): a section
// marker for a section, an elevation or interior-elevation marker for those windows.
GSErrCode AddViewMarker(API_WindowTypeID type, Int32 index, const API_Coord& pos, API_Guid* created);

// User actions, each one undo step with its notifications.
GSErrCode UserCreate(API_Element& element, API_ElementMemo* memo, const std::string& stepName = "Create");
GSErrCode UserDelete(const std::vector<API_Guid>& guids);
// Deletes operators as a project made elsewhere can have them deleted: the targets keep
// their links to the operators that are gone.
GSErrCode UserDeleteKeepingLinks(const std::vector<API_Guid>& guids);
GSErrCode UserDrag(const std::vector<API_Guid>& guids, double dx, double dy);
// Copies the elements moved by (dx, dy), sending copy events; the copies carry memo, user
// data and ID text, but no solid links and no observer. `copies` gets their GUIDs in order.
GSErrCode UserCopy(const std::vector<API_Guid>& guids, double dx, double dy,
                   std::vector<API_Guid>* copies = nullptr);
// One value of the object settings dialog: a number, or the text of a text parameter.
struct UserParam {
    std::string name;
    double number = 0;
    std::string text;
    bool isText = false;
    UserParam(std::string n, double value) : name(std::move(n)), number(value) {}
    UserParam(std::string n, std::string value) : name(std::move(n)), text(std::move(value)), isText(true) {}
};
// The object settings dialog's OK on one element: the named simple parameters take the
// values, as one step with a change event. Unknown names, arrays and a number for a text
// (or the reverse) change nothing.
GSErrCode UserChangeParameters(const API_Guid& guid, const std::vector<UserParam>& values);
// The host's edit tools as the user applies them, each one undo step whose edit event carries
// the transformation: a rotation about `centre` by `angle` (radians, counter-clockwise), a
// mirror across the line through a and b, an elevation by `dz`.
GSErrCode UserRotate(const std::vector<API_Guid>& guids, const API_Coord& centre, double angle);
GSErrCode UserMirror(const std::vector<API_Guid>& guids, const API_Coord& a, const API_Coord& b);
GSErrCode UserElevate(const std::vector<API_Guid>& guids, double dz);
// The element settings dialog's OK on one element: the header and part fields marked in `mask`
// take the values of `values`, and the ID text becomes `idText` when given; one step with a
// change event (whose parent is the element as it was).
GSErrCode UserChangeSettings(const API_Guid& guid, const API_Element& values, const API_Element& mask,
                             const std::string* idText = nullptr);
void UserSelect(const std::vector<API_Guid>& guids, bool add);
// A click of the Object tool: an object of the tool's current defaults and parameters (as an
// add-on armed it) placed at `pos` in the front window's database. APIERR_BADPARS when the
// armed tool is not the Object tool.
GSErrCode UserPlaceObject(const API_Coord& pos, API_Guid* created = nullptr);
std::vector<API_Guid> SelectedGuids();

bool Undo();
bool Redo();
std::size_t UndoDepth();
std::size_t RedoDepth();
std::string UndoStepName();  // of the step that Undo would undo

Int32 RebuildCount();
Int32 RegenerateCount();
// All elements of every database in the host's order.
std::vector<API_Guid> AllElements();
// The host's name of an element type ("mesh", "slab", "object", ...): false when none is so named.
bool ElementTypeNamed(const std::string& name, API_ElemTypeID* type);
// The elements of one type, and the windows, doors, objects, lamps and zones made of the
// library part so named, in the host's order.
std::vector<API_Guid> ElementsOfType(API_ElemTypeID type);
std::vector<API_Guid> ElementsOfPart(const std::string& partName);

// The project file: every element with its memo, user data and ID text, the
// solid links, the module data, the attributes, stories and views, as JSON.
std::string ProjectJson();
// The element defaults (the tools' settings), as JSON. They belong to the running host,
// not to the project file, so ProjectJson leaves them out.
std::string DefaultsJson();
// Saves (sending the before-save and save events) to a path inside the
// session folder, or anywhere when the path is absolute.
GSErrCode SaveProject(const std::string& path);
// Opens a project file, replacing the current project only when the whole file
// was read; sends the open event. Undo history is cleared.
GSErrCode OpenProject(const std::string& path, std::string* error = nullptr);
// The project's file as the host knows it after a save, without writing anything
// ('/'-separated; empty: untitled).
void SetProjectFile(const std::string& path);
// Starts a fresh untitled project; sends the new-project event.
void NewProject();
void CloseProject();

// The floor plan as an SVG drawing.
std::string PlanSvg();

}  // namespace kvhost
