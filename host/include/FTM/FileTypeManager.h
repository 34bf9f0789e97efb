// The host's registry of file types that file dialogs offer as filters.
#pragma once
#include "GS/GSTypes.h"

#include <string>

namespace FTM {

using GeneralID = UInt32;
constexpr GeneralID UnknownType = 0;

struct GroupID {
    UInt32 value = 0;
};
// The top group of every file-type manager.
constexpr GroupID RootGroup{0};

using ContentChecker = bool (*)(const char* data, Int32 nBytes);

// One file type: a description and an extension (without the dot, application encoding).
class FileType {
public:
    FileType(const char* description, const char* extension, GSType creator, GSType macType, short iconID,
             ContentChecker checker, const char* mime, bool openable);
    const std::string& Description() const { return description_; }
    const std::string& Extension() const { return extension_; }

private:
    std::string description_, extension_;
};

class FileTypeManager {
public:
    explicit FileTypeManager(const char* name);
    // Registers the type in the session; its identifier, UnknownType when refused.
    GeneralID AddType(const FileType& type, GroupID group = RootGroup);

private:
    std::string name_;
};

// The description and extension of a registered type; false when unknown.
bool GetTypeText(GeneralID id, std::string* description, std::string* extension);

}  // namespace FTM
