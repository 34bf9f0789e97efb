// The export of the terrain's points to a text file: the mesh's own definition points, or the
// vertices of its modelled surface, one point a line.
#pragma once
#include "QM_List.h"
#include "QM_File.h"
#include "QM_String.h"

#include "API/Elements.h"

class ExportCls {
public:
    API_Element terrain{};
    QM_Location file;
    short decimals = 0;
    bool withModifications = false;
    bool xFirst = true;

    ExportCls();

    // The save dialog: true with `cancelled` set when the user cancelled, true for a name
    // ending in TXT (any case), false for another extension.
    bool AskForFile(bool& cancelled);
    // The compact and extended layouts on this object; false on OK, true on Cancel.
    bool DlgHandleExit();
    // The settings asked for, then the file written in one call; true on success or Cancel.
    [[nodiscard]] bool WriteFile(API_Element& terrainMesh, bool& cancelled);
    [[nodiscard]] bool FillData(QM_List<QM_String>& lines);
    [[nodiscard]] bool WriteData(QM_List<QM_String>& lines);
    // The file's name: its path after the last separator; empty when the path is or ends so.
    void GetFileName(QM_String& name) const;
};
