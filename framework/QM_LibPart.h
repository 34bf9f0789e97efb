// QM_LibPart: finding library parts and telling things about them; reading, changing and
// adding their sections; creating new parts.
#pragma once
#include "API/LibPart.h"
#include "QM_ErrorCode.h"
#include "QM_File.h"
#include "QM_LibPartSection.h"
#include "QM_List.h"
#include "QM_String.h"

struct API_Elem_Head;


class QM_LibPart {
public:
    // Lookup. Search and the LibPart overloads leave the host's location object in the
    // record; the caller deletes it (DeleteLocation).
    [[nodiscard]] static GSErrCode Search(QM_String const& name, API_LibTypeID type, API_LibPart& rec);
    static bool LibPart(QM_String const& name, API_LibTypeID type, API_LibPart& rec);
    static bool LibPart(char const* name, API_LibTypeID type, API_LibPart& rec);
    static bool LibPart(QM_Long const& index, API_LibPart& rec);
    static bool LibPart(char const* unID, API_LibPart& rec);
    static bool LibPart(QM_Location const& file, API_LibTypeID type, API_LibPart& rec);
    static QM_Long Index(QM_String const& name, API_LibTypeID type);
    static QM_Long Index(char const* name, API_LibTypeID type);
    static bool Exist(QM_Long const& index);
    static bool Exist(QM_Location const& file, API_LibTypeID type);
    static bool Location(QM_Long index, QM_Location& out);
    static bool Location(QM_Location const& file, API_LibTypeID type, QM_Location& out);
    static bool OwnUnID(QM_String const& name, API_LibTypeID type, QM_String& out);
    static QM_String OwnUnID(QM_Long index);
    static bool DocuName(QM_Long index, QM_String& out);
    static QM_String DocuName(QM_Long index);
    // Whether the element is a placed object of the part; the answer is also in `result`.
    static bool IsType(QM_Long const& index, API_Elem_Head& head, bool& result);
    static bool IsSuccessor(char* parentUnID, QM_String const& name, bool& result, bool directOnly);
    static bool IsEmbedded(QM_Location& loc);
    // The index, loading the add-on's full library or asking the user for a folder when the
    // part is not loaded yet; -1.
    static QM_Long IndexFullLib(QM_String const& name, API_LibTypeID type);
    static QM_Long IndexFullLibNoCheckLibs(QM_String const& name, API_LibTypeID type);
    // The documentation name a file location stands for: its last component less its
    // extension; empty for a location without one.
    static QM_String NameFromLocation(QM_Location const& file);
    // Deletes the location object the host put into the record.
    static void DeleteLocation(API_LibPart& rec);

    // Sections. `pw` goes to the host's section calls as their password.
    static bool Sections(QM_Long index, QM_List<QM_LibPartSection>& out, QM_String* pw);
    static bool Section(QM_Long index, unsigned int type, QM_LibPartSection& out, int* err, QM_String* pw);
    static void SectionData(QM_LibPartSection& section, QM_List<QM_String>& lines, bool addNewline);
    static bool SectionUpd(QM_Long index, QM_LibPartSection& section, API_LibPartDetails* details, QM_String* pw);
    static bool SectionUpd_Text(QM_Long index, unsigned int type, QM_List<QM_String>& lines,
                                API_LibPartDetails* details, short subIdent, QM_String* pw);
    static bool SectionAdd(QM_LibPartSection& section);
    static void SectionRemove(QM_List<QM_LibPartSection>& list, unsigned int type);
    static bool SetSections(API_LibPart& rec, QM_List<QM_LibPartSection>& list, API_AddParType** params, double* a,
                            double* b, bool defaultDetails, API_LibPartDetails* details, QM_String* pw);

    // Creation
    static bool Create(API_LibPart& rec, QM_List<QM_LibPartSection>& list, API_AddParType** params, double* a,
                       double* b, bool defaultDetails, API_LibPartDetails* details, QM_Long* index, QM_String* pw);
    static bool Create(QM_Long const& templateIndex, QM_Location const& location, QM_List<QM_LibPartSection>& list,
                       bool placeable, bool flag2, QM_String const& docuName, QM_String const& parentUnID,
                       bool setParent, API_AddParType** params, double* a, double* b, bool defaultDetails,
                       API_LibPartDetails* details, QM_Long* index, QM_String* pw);
    static bool SetPlaceable(QM_String const& name, bool placeable, QM_String* pw);
    static void SetDocuName(API_LibPart& rec, QM_String const& name);
    static bool Params(QM_Long const& index, API_AddParType*** params, double* a, double* b, QM_Long* count);

    // Whether a documentation name may become a part file inside its target folder: not
    // empty, at most 255 units, no path separator, not "." or "..".
    static bool IsSafeName(QM_String const& name);
};
