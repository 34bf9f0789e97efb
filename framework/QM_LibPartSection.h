// QM_LibPartSection: one section of a library part (header, nominal sizes, bytes and/or text).
#pragma once
#include "API/LibPart.h"
#include "QM_List.h"
#include "QM_String.h"

// Section type codes the add-on names; any other code is passed through.
inline constexpr unsigned int kQM_SectParams = FourCC("PARD");
inline constexpr unsigned int kQM_Sect2DScript = FourCC("2DSC");
inline constexpr unsigned int kQM_Sect3DScript = FourCC("3DSC");
inline constexpr unsigned int kQM_SectAncestry = FourCC("ANCS");

// A copy of a parameter handle with its records' own handles; null when the source is null,
// is not a whole number of records, or memory runs out. The caller disposes of it with
// ACAPI_DisposeAddParHdl.
[[nodiscard]] GSHandle QM_CopyParamHandle(GSConstHandle params);

// A value: copies are deep. For a 'PARD' section the data is a parameter handle
// (API_AddParType records) whose records own their array and value-list handles, so it is
// copied record by record and released with ACAPI_DisposeAddParHdl; any other section's
// data is plain bytes.
class QM_LibPartSection {
public:
    API_LibPartSection header;
    double a = 0;
    double b = 0;
    GSHandle data = nullptr;
    GS::UniString* text = nullptr;

    QM_LibPartSection();
    QM_LibPartSection(unsigned int type, QM_List<QM_String>& lines, double const& a, double const& b,
                      short subIdent, short other);
    QM_LibPartSection(API_LibPartSection const& header, char** data, GS::UniString* text, double const& a,
                      double const& b);
    QM_LibPartSection(QM_LibPartSection const& other);
    QM_LibPartSection(QM_LibPartSection&& other) noexcept;
    QM_LibPartSection& operator=(QM_LibPartSection const& other);
    ~QM_LibPartSection();

    bool SetText(QM_List<QM_String>& lines);
    QM_String GetText() const;
    bool Set_BinData(unsigned int type, char** data, double const& a, double const& b, short subIdent, short other);
    void CopyData(char** data, bool isParameters);
    void ClearData();
    [[nodiscard]] char** GetDataCopy() const;

    bool IsParameters() const { return header.sectType == kQM_SectParams; }

private:
    void SetHeader(unsigned int type, short subIdent, short other);
};
