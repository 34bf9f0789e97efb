// The SOSI import's dialogs: the choice of the import, the object types of each kind, the
// results with the import area and the locator's offset, and the locator's settings. They
// work on the reader itself through a pointer, on a working copy of its object types.
#pragma once
#include "DialogBase.h"
#include "ObjectLP.h"
#include "SOSIFile.h"

#include <vector>

// The reader's settings that the object-type and results dialogs show as plain items; the
// altitude bounds and the equidistance are taken only while the filter is on.
template <>
struct DlgFields<SOSIFileCls> {
    static constexpr DlgField<SOSIFileCls> list[] = {
        {0, &SOSIFileCls::distance},     {1, &SOSIFileCls::filterDistance}, {2, &SOSIFileCls::group},
        {3, &SOSIFileCls::showAllTypes}, {4, &SOSIFileCls::skipHeights},    {5, &SOSIFileCls::limited},
        {6, &SOSIFileCls::altitudeFilter}};
};
// The locator's settings; font and style go through a pop-up and two check boxes.
template <>
struct DlgFields<SOSICoLPData> {
    static constexpr DlgField<SOSICoLPData> list[] = {
        {0, &SOSICoLPData::x},          {1, &SOSICoLPData::y},        {2, &SOSICoLPData::z},
        {3, &SOSICoLPData::markerSize}, {4, &SOSICoLPData::fontSize}, {5, &SOSICoLPData::contourPen},
        {6, &SOSICoLPData::textPen},    {7, &SOSICoLPData::font},     {8, &SOSICoLPData::style}};
};

// The check icons of the list cells.
constexpr short kSOSIIconTicked = 32713;
constexpr short kSOSIIconEmpty = 32714;
constexpr short kSOSIIconTickedGrey = 32715;
constexpr short kSOSIIconEmptyGrey = 32716;
// The string family of the SOSI texts (base; the language index is added).
constexpr short kSOSIStrings = 32570;

// Dialog 32538: one click on a step chooses it and confirms.
class SOSIChooseDlg {
public:
    static constexpr short kWidth = 500;
    static constexpr short kHeight = 181;
    short dialogId = 0;
    short step = 1;  // 1 terrain survey, 2 objects, 3 worksheet

    bool ShowDialog();
    void SetItems();
    short MsgClick(short item);
};
short SOSIChooseDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// One column of an object-type list: its tab field, its span and what it shows.
struct SOSIColumn {
    enum Shows { Import, Constraint, Name, OwnPen, Swatch, Pen, PenControl, OwnLineType, LineSample, LineControl,
                 OwnFilter, Filter };
    Shows shows;
    short begin, end;
};

// The base of the object-type dialogs of the objects and worksheet imports (dialogs 32539, 32542).
class SOSIDlg {
public:
    static constexpr short kWidth = 555;
    static constexpr short kHeight = 535;
    short dialogId = 0;
    SOSIFileCls* importer = nullptr;
    std::vector<SOSIOType> types;
    bool allTypes = false, allPens = false, allFilters = false;
    short dialogResId = 0;
    short tabFieldCount = 0;
    // How much wider than its layout the dialog has been made: the list's columns follow.
    short columnShift = 0;

    SOSIDlg() { Reset(); }
    virtual ~SOSIDlg() = default;
    virtual void SetSizes() {}
    virtual void Reset();
    virtual void InitIDs() {}
    virtual void SetItems();
    virtual void GetItems();
    // `data`: the row (from 1) of a click in the list.
    virtual short MsgClick(short item, DGMessageData data);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);
    // `data`: the host's DGResizeMsgData, the growth of the client area.
    virtual void MsgResize(DGMessageData data);
    bool ShowDialog(void* reader);
    // The distances, the dialog's plain items over the reader.
    DlgTable Items() const;

    void InitList();
    void UpdateCB(long index, short row);
    void InstallPen(long const& index);
    void InstallFilter(long const& index);
    void UpdatePen();

private:
    // One column of every row (of the imported rows only, when `importedOnly`) switched with its all-button.
    void ToggleAll(bool& all, bool SOSIOType::*column, bool importedOnly);
    void AllTypes();
    void AllPens();
    void AllFilters();
};

class SOSIGDLDlg : public SOSIDlg {
public:
    SOSIGDLDlg() { Reset(); }
    void SetSizes() override;
    void InitIDs() override;
};

class SOSI2DDlg : public SOSIDlg {
public:
    SOSI2DDlg() { Reset(); }
    void SetSizes() override;
    void InitIDs() override;
    void SetItems() override;
    void GetItems() override;
    short MsgClick(short item, DGMessageData data) override;
    void MsgResize(DGMessageData data) override;
};
short SOSIDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Dialog 32543: the terrain import's object types, every type or only the terrain ones.
class SOSIMeshDlg {
public:
    static constexpr short kWidth = 675;
    static constexpr short kHeight = 595;
    short dialogId = 0;
    SOSIFileCls* importer = nullptr;
    std::vector<SOSIOType> types;
    std::vector<SOSIOType> terrainTypes;
    bool allTypes = false, allPens = false, allFilters = false, allConstrs = false, allLTypes = false;
    short columnShift = 0;  // as in SOSIDlg

    SOSIMeshDlg() { Reset(); }
    void Reset();
    bool ShowDialog(void* reader);
    void SetItems();
    void GetItems();
    // `data`: the row (from 1) of a click in the list.
    short MsgClick(short item, DGMessageData data = 0);
    void MsgChange(short item);
    void MsgTrack(short item);
    void MsgUpdate(short item, DGMessageData data);
    void MsgResize(DGMessageData data);
    DlgTable Items() const;

    // The list the dialog shows, and an entry changed in both lists.
    std::vector<SOSIOType>& Shown();
    template <class Change>
    void ChangeEntry(long index, Change&& change);
    void InitList();
    void UpdateCB(long index, short row);
    void InstallRow(long index);
    void UpdatePen();
    void UpdateLType();
};
short SOSIMeshDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Dialogs 32540 (every import) and 32544 (the terrain import, with the altitude filter).
class SOSIResultDlg {
public:
    static constexpr short kWidth = 510;
    static constexpr short kHeight = 533;
    short dialogId = 0;
    SOSIFileCls* importer = nullptr;
    API_Coord savedOffset{0, 0};

    virtual ~SOSIResultDlg() = default;
    bool ShowDialog(void* reader);
    virtual void SetItems();
    virtual void GetItems();
    void SetBoxes();
    short MsgClick(short item);
    virtual void MsgChange(short item);
    void MsgUpdate(short item, DGMessageData data);
    // The dialog's plain items over the reader; the area's bounds move with the offset by their own rule.
    virtual DlgTable Items() const;

protected:
    virtual short ResourceId() const { return 32540; }
    virtual DGDialCallBack CallBack() const;
    // The locator of worksheet `index` gives the offset.
    void TakeLocator(long index);
};
short SOSIResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

class SOSIMeshResultDlg : public SOSIResultDlg {
public:
    static constexpr short kWidth = 510;
    static constexpr short kHeight = 613;
    void SetItems() override;
    void GetItems() override;
    void MsgChange(short item) override;
    DlgTable Items() const override;

protected:
    short ResourceId() const override { return 32544; }
    DGDialCallBack CallBack() const override;
};
short SOSIMeshResultDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// Dialog 32541: the coordinate locator's settings; the record changes on OK only.
class SOSILocSettsDlg {
public:
    static constexpr short kWidth = 420;
    static constexpr short kHeight = 363;
    short dialogId = 0;
    SOSICoLPData* data = nullptr;

    bool ShowDialog(void* record);
    void SetItems();
    void GetItems();
    short MsgClick(short item);
    void MsgChange(short item);
    void MsgTrack(short item);
    DlgTable Items() const;
};
short SOSILocSettsDlg_CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data);

// The style word of the locator's text from its two check boxes, and back.
QM_String SOSIStyleWord(bool bold, bool italic);
void SOSIStyleChecks(QM_String const& word, bool& bold, bool& italic);

// The object-type dialog of the reader's import kind; false when it was cancelled.
bool SOSIObjectTypesDialog(SOSIFileCls& reader);
