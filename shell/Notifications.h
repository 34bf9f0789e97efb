// The host's notifications to the add-on: element events for the collector, project events
// for the project's data and upgrades, and their installation as the add-on is initialised.
#pragma once
#include "API/Notify.h"
#include "API/UserInterface.h"

GSErrCode Notify_Element_Proc(const API_NotifyElementType* event);
GSErrCode Notify_Project_Proc(API_NotifyEventID event, Int32 param);
GSErrCode Notify_ToolChange_Proc(const API_ToolBoxItem* newTool);

// The element, project and tool change callbacks, installed as the add-on's initialisation
// does; the first refusal is returned, those installed before it stay.
GSErrCode InstallNotifications();
