// GS::Guid: 16-byte identifiers with the host's text form
// ("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case hex).
#pragma once
#include "API/HostErrors.h"
#include "GS/UniString.h"

#include <array>
#include <string>

namespace GS {

class Guid {
public:
    Guid() : bytes_{} {}
    explicit Guid(const std::array<UInt8, 16>& bytes) : bytes_(bytes) {}

    // A new GUID from the current session's seeded generator.
    static Guid Generate();
    // Parses the text form (case-insensitive, braces allowed); false on bad text.
    static bool FromText(std::string_view text, Guid& out);

    std::string ToText() const;
    UniString ToUniString() const;
    bool IsNull() const;
    // The host's conversions by text: ErrParam (and no change) on text that is no GUID.
    GSErrCode ConvertFromString(const char* text);
    GSErrCode ConvertToString(std::string& text) const;
    const std::array<UInt8, 16>& Bytes() const { return bytes_; }

    bool operator==(const Guid& o) const { return bytes_ == o.bytes_; }
    bool operator!=(const Guid& o) const { return bytes_ != o.bytes_; }
    bool operator<(const Guid& o) const { return bytes_ < o.bytes_; }

private:
    std::array<UInt8, 16> bytes_;
};

// The null GUID (all zero).
extern const Guid NULLGuid;

}  // namespace GS
