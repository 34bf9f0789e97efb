// The survey imports' dialogs: the settings pairs of the text reader and the grid reader, each
// with its live preview of the file's first rows, and the results pair that sets the offset and
// the limited import area. They work on the reader itself, through a pointer: no working copy.
#pragma once
#include "ASCFile.h"
#include "DialogBase.h"
#include "TextFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The readers' settings that the layouts show as plain items; the point group's pen and layer
// are the reader's point defaults, through PointData's fields.
template <>
struct DlgFields<TextFileCls> {
    static constexpr DlgField<TextFileCls> list[] = {{0, &TextFileCls::distance},
                                                     {1, &TextFileCls::swapXY},
                                                     {2, &TextFileCls::skipFirstRow},
                                                     {3, &TextFileCls::overwriteCode}};
};
template <>
struct DlgFields<ASCFile::ASCFileCls> {
    static constexpr DlgField<ASCFile::ASCFileCls> list[] = {{0, &ASCFile::ASCFileCls::distance},
                                                             {1, &ASCFile::ASCFileCls::swapXY},
                                                             {2, &ASCFile::ASCFileCls::skipFirstRow},
                                                             {3, &ASCFile::ASCFileCls::overwriteCode}};
};
template <>
struct DlgFields<BaseFileCls> {
    static constexpr DlgField<BaseFileCls> list[] = {{0, &BaseFileCls::limited}};
};

// --- Text point files --------------------------------------------------------------------------

// Where a text settings layout puts its items; the choices that are radio groups in the
// extended layout are pop-ups in the compact one.
struct TextDlgItems {
    short dialog, raw, list, skip, swap, unit, minRun, otherChar, distance, overwrite, codeLabel, code, number,
        penValue, penControl, layer, layoutSwitch;
    bool compact;
};

// What both text layouts share: the items, the preview and the settings exchange.
class TextImportDlg : public CDlgBase {
public:
    TextFileCls* reader = nullptr;
    std::string const* head = nullptr;  // the file's first bytes, which the preview reads

    // Layout code 1 to 7 that the dialog shows now, 0 when none is chosen.
    int GetFormat() const;
    // Reads the rows again and refreshes the list; the raw text only when `withRawText`.
    // `firstRefresh`: the reader's own separator, else the dialog's current choice.
    void UpdPreview(bool firstRefresh, bool withRawText);
    void DoPreview(std::vector<std::string>& rows, bool firstRefresh);

    void SetItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    // The layout's plain items over the reader, and over its point defaults.
    DlgTable Items() const { return values_; }
    DlgTable PointItems() const { return points_; }

protected:
    TextImportDlg(TextDlgItems const& items, DlgTable values, DlgTable points)
        : at_(items), values_(values), points_(points)
    {
    }
    bool Show(void* importer, std::string const& bytes, DGDialCallBack callback);
    TextDlgItems const& at_;
    DlgTable values_;  // over the reader
    DlgTable points_;  // over its point defaults

private:
    // The separator choice shown now: 1 tab, 2 semicolon, 3 blank runs, 4 another character.
    int ShownSeparatorMode() const;
    void ShowSeparatorFields(int mode);
    void SetFocusAsOpened();
};

// Compact layout, dialog 32568.
class CTXTDlg : public TextImportDlg {
public:
    static constexpr short kWidth = 480;
    static constexpr short kHeight = 612;
    CTXTDlg();
    // True when the dialog ended with OK.
    bool ShowDialog(void* importer, std::string const& bytes);
};
short CTXTDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32500.
class TextFileDlg : public DlgPictured<TextImportDlg> {
public:
    static constexpr short kWidth = 590;
    static constexpr short kHeight = 744;
    TextFileDlg();
    bool ShowDialog(void* importer, std::string const& bytes);
};
short TextFileDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The settings step of one reading pass on the file's first bytes: detection runs at the first
// opening, the compact layout opens first and the user may switch between the two. True when
// the user cancelled.
bool TextFileDlgHandleExit(TextFileCls& reader, std::string const& head);

// --- ESRI ASCII grids --------------------------------------------------------------------------

struct AscDlgItems {
    short dialog, raw, list, swap, unit, minRun, otherChar, distance, overwrite, codeLabel, code, number, penValue,
        penControl, layer, layoutSwitch;
    bool compact;
};

class AscImportDlg : public CDlgBase {
public:
    ASCFile::ASCFileCls* reader = nullptr;
    std::string const* head = nullptr;

    // `storedSeparator`: the reader's own separator, else the dialog's current choice.
    void UpdPreview(bool storedSeparator, bool showRawText);
    void DoPreview(std::vector<std::string>& rows, bool storedSeparator);

    void SetItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    DlgTable Items() const { return values_; }
    DlgTable PointItems() const { return points_; }

protected:
    AscImportDlg(AscDlgItems const& items, DlgTable values, DlgTable points)
        : at_(items), values_(values), points_(points)
    {
    }
    bool Show(void* importer, std::string const& bytes, DGDialCallBack callback);
    AscDlgItems const& at_;
    DlgTable values_;
    DlgTable points_;

private:
    int ShownSeparatorMode() const;
};

// Compact layout, dialog 32577: the one the user works with.
class CASCDlg : public AscImportDlg {
public:
    static constexpr short kWidth = 480;
    static constexpr short kHeight = 582;
    CASCDlg();
    bool ShowDialog(void* importer, std::string const& bytes);
};
short CASCDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32576: no layout offers the way to it.
class ASCFileDlg : public DlgPictured<AscImportDlg> {
public:
    static constexpr short kWidth = 590;
    static constexpr short kHeight = 744;
    ASCFileDlg();
    bool ShowDialog(void* importer, std::string const& bytes);
    // One row as its preview line: x, y and z from the first three fields, "0.0" where the row
    // has none, each converted and scaled by `factor`.
    static void DoPreview(char separator, bool reversed, double const& factor, std::string& row);
};
short ASCFileDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The grid's settings step; true when the user cancelled.
bool ASCFileDlgHandleExit(ASCFile::ASCFileCls& reader, std::string const& head);

// --- Results -------------------------------------------------------------------------------------

// Where a results layout puts its items (0: the layout has none).
struct ResultDlgItems {
    short dialog, read, kept, skipped, warning, icon1, icon2, again, previous, xmin, ymin, xmax, ymax, lowerLeft,
        upperRight, areaCheck, areaXmin, areaYmin, areaXmax, areaYmax, layoutSwitch;
    bool compact;
};

// More points than this left for import bring the warning.
constexpr std::int64_t kImportComplexTerrain = 5000;

class ResultImportDlg : public CDlgBase {
public:
    BaseFileCls* reader = nullptr;

    void SetItems();
    void GetItems();
    // The eight coordinate fields from the reader, relative to its offset.
    void SetBoxes();
    short MsgClick(short item);
    void MsgChange(short item);
    DlgTable Items() const { return values_; }

protected:
    ResultImportDlg(ResultDlgItems const& items, DlgTable values) : at_(items), values_(values) {}
    bool Show(void* importer, DGDialCallBack callback);
    ResultDlgItems const& at_;
    DlgTable values_;

private:
    void ShowArea(bool limited);
    void ReadArea();
};

// Compact layout, dialog 32569.
class CResultDlg : public ResultImportDlg {
public:
    static constexpr short kWidth = 400;
    static constexpr short kHeight = 390;
    CResultDlg();
    bool ShowDialog(void* importer);
};
short CResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Extended layout, dialog 32501.
class FileResultDlg : public DlgPictured<ResultImportDlg> {
public:
    static constexpr short kWidth = 510;
    static constexpr short kHeight = 521;
    FileResultDlg();
    bool ShowDialog(void* importer);
};
short FileResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The text of a count as the results show it: the whole number.
QM_String ImportCountText(std::int64_t value);
