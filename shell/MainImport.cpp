// The point-file import commands and the results step they share with the DXF import.
#include "Main.h"

#include "ASCFile.h"
#include "DXFFile.h"
#include "DialogsDXF.h"
#include "DialogsImport.h"
#include "Errors.h"
#include "ImportHost.h"
#include "ImportOffset.h"
#include "ObjectLP.h"
#include "TextFile.h"

namespace {

// One point-file import on `reader` of `kind`: `settings(reader, head)` is its settings step
// (true: cancelled). A file of another extension brings message 2 and the file dialog again,
// for the grids too: the message names the text files' extension.
template <class Reader, class Settings>
void RunPointImport(Main& main, Reader& reader, short kind, Settings&& settings)
{
    gCodeErr = Err_None;
    if (!main.SwitchToPlan(true)) {
        Errors(Err_Database, -1);
        return;
    }
    reader.kind = kind;
    bool cancelled = false;
    while (!reader.AskForFile(cancelled))
        Errors(Err_NoTxtExtension, -1);
    if (cancelled)
        return;
    reader.SetPointData(main.pointData);
    ImportOffset offset;
    for (;;) {
        (void)ImportReadFile(
            reader, [&](std::string const& head) { return settings(reader, head); }, cancelled);
        if (cancelled)
            return;
        reader.area = reader.extent;
        if (main.DlgHandleExitResult(&reader))
            return;
        gOffset.x = reader.offsetX;
        gOffset.y = reader.offsetY;
        if (!reader.importAgain)
            break;
        reader.Reset();
        reader.importAgain = false;
    }
    if (!ImportCreatePoints(reader, reader.points, reader.overwriteCode)) {
        Errors(Err_ObjectModifyCreate, -1);
        return;
    }
    offset.Keep();
}

}  // namespace

void Main::ImportTXT()
{
    TextFileCls reader;
    RunPointImport(*this, reader, 0, TextFileDlgHandleExit);
}

void Main::ImportASC()
{
    ASCFile::ASCFileCls reader;
    RunPointImport(*this, reader, 1, ASCFileDlgHandleExit);
}

void Main::ImportDXF()
{
    DXFFileCls reader;
    gCodeErr = Err_None;
    if (!SwitchToPlan(true)) {
        Errors(Err_Database, -1);
        return;
    }
    reader.kind = 2;
    bool cancelled = false;
    while (!reader.AskForFile(cancelled))
        Errors(Err_NoDxfExtension, -1);
    if (cancelled)
        return;
    reader.SetPointData(pointData);
    // The constraints go onto the layers of the drawing, so the record's layer is not taken.
    reader.constraintPen = constraintData.pen;
    reader.constraintLineType = constraintData.lineType;
    // The reading's result dialogs move gOffset.
    ImportOffset offset;
    // The reader's own code: 8 for a file that cannot be read, 34 for no entity to read.
    const short code = reader.ReadDrawing();
    if (code != 0) {
        gCodeErr = CodeErrs(code);
        Errors(CodeErrs(code), -1);
        return;
    }
    // Layers asked, the chosen ones read, the results shown; "import again" goes round.
    for (;;) {
        if (DXFFileDlgHandleExit(reader))
            return;
        reader.ReadChosenShown();
        if (DlgHandleExitResult(static_cast<BaseFileCls*>(&reader)))
            return;
        gOffset.x = reader.offsetX;
        gOffset.y = reader.offsetY;
        if (!reader.importAgain)
            break;
        reader.importAgain = false;
        reader.ClearRead();
    }
    if (!reader.CreatePointsConstraints()) {
        Errors(Err_ObjectModifyCreate, -1);
        return;
    }
    offset.Keep();
}

bool Main::DlgHandleExitResult(void* reader)
{
    CResultDlg compact;
    FileResultDlg extended;
    return !DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) { return onCompact ? compact.ShowDialog(reader) : extended.ShowDialog(reader); },
        [](bool) {});
}
