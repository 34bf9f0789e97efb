// Every error code the host returns, in one place.
#pragma once
#include "GS/GSTypes.h"

constexpr GSErrCode NoError = 0;

// Memory manager
constexpr GSErrCode ErrMemoryFull = static_cast<GSErrCode>(0x80000002);
constexpr GSErrCode ErrParam = static_cast<GSErrCode>(0x80000003);
constexpr GSErrCode ErrNilHandle = static_cast<GSErrCode>(0x80000004);

// File system (IO)
constexpr GSErrCode ErrIOGeneral = static_cast<GSErrCode>(0x81000100);         // any other I/O failure
constexpr GSErrCode ErrIOFileNotFound = static_cast<GSErrCode>(0x81010100);    // no such file or folder
constexpr GSErrCode ErrIOAccessDenied = static_cast<GSErrCode>(0x81010102);    // permission refused
constexpr GSErrCode ErrIOFileAlreadyOpen = static_cast<GSErrCode>(0x81010103); // already open / locked
constexpr GSErrCode ErrIOEndOfFile = static_cast<GSErrCode>(0x81000101);       // read past the end
constexpr GSErrCode ErrIOBadLocation = static_cast<GSErrCode>(0x81000102);     // not a valid location

// Add-on API
constexpr GSErrCode APIERR_GENERAL = static_cast<GSErrCode>(0x81060001);  // the general error
constexpr GSErrCode APIERR_MEMFULL = static_cast<GSErrCode>(0x810600CF);
constexpr GSErrCode APIERR_BADPARS = static_cast<GSErrCode>(0x810600D0);
constexpr GSErrCode APIERR_BADID = static_cast<GSErrCode>(0x810600D2);
constexpr GSErrCode APIERR_BADINDEX = static_cast<GSErrCode>(0x810600D3);
constexpr GSErrCode APIERR_BADNAME = static_cast<GSErrCode>(0x810600D4);
constexpr GSErrCode APIERR_NAMEALREADYUSED = static_cast<GSErrCode>(0x810600D5);  // file exists, overwriting not allowed
constexpr GSErrCode APIERR_LINKEXIST = static_cast<GSErrCode>(0x810600DE);  // solid link already made
constexpr GSErrCode APIERR_LINKNOTEXIST = static_cast<GSErrCode>(0x810600DF);
constexpr GSErrCode APIERR_NOTSUPPORTED = static_cast<GSErrCode>(0x810600E8);
constexpr GSErrCode APIERR_CANCEL = static_cast<GSErrCode>(0x81060003);  // the user cancelled an input
constexpr GSErrCode APIERR_REFUSEDCMD = static_cast<GSErrCode>(0x81060004);
// Commands between add-ons
constexpr GSErrCode APIERR_MODULNOTINSTALLED = static_cast<GSErrCode>(0x81060150);        // no such add-on loaded
constexpr GSErrCode APIERR_MODULCMDNOTSUPPORTED = static_cast<GSErrCode>(0x81060151);     // it does not answer the command
constexpr GSErrCode APIERR_MODULCMDVERSNOTSUPPORTED = static_cast<GSErrCode>(0x81060152); // not in that version
constexpr GSErrCode APIERR_RESOURCE = static_cast<GSErrCode>(0x81060100);  // no such resource or index

// Element database, undo, module data and attributes
constexpr GSErrCode APIERR_NOSEL = static_cast<GSErrCode>(0x810600CE);            // nothing selected
constexpr GSErrCode APIERR_BADDATABASE = static_cast<GSErrCode>(0x81060110);      // not in (or not allowed in) the current database
constexpr GSErrCode APIERR_NEEDSUNDOSCOPE = static_cast<GSErrCode>(0x81060111);   // a change outside an undoable command
constexpr GSErrCode APIERR_NOUSERDATA = static_cast<GSErrCode>(0x81060112);       // the element has no user data
constexpr GSErrCode APIERR_BADELEMENTTYPE = static_cast<GSErrCode>(0x81060113);   // type unknown or not allowed here
constexpr GSErrCode APIERR_IRREGULARPOLY = static_cast<GSErrCode>(0x81060114);    // memo polygon inconsistent with its counts
constexpr GSErrCode APIERR_CIRCULARREF = static_cast<GSErrCode>(0x81060115);      // group, hotlink or parent references form a loop
constexpr GSErrCode APIERR_NOTEDITABLE = static_cast<GSErrCode>(0x81060116);      // locked element or layer, or in a hotlink
constexpr GSErrCode APIERR_BADPROJECTFILE = static_cast<GSErrCode>(0x81060117);   // a project file that cannot be read
constexpr GSErrCode APIERR_GUIDINUSE = static_cast<GSErrCode>(0x81060118);        // a new element's GUID names another element
constexpr GSErrCode APIERR_ATTREXIST = static_cast<GSErrCode>(0x8106012D);        // an attribute of that name exists
constexpr GSErrCode APIERR_NOMODULEDATA = static_cast<GSErrCode>(0x81060195);     // no module data of that name
