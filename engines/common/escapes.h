// The escapes of the clipboard and file writers: how a character or a face name from a viewed document is
// written into RTF and into the tag-markup formats so that it can neither break nor extend the markup.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/types.h"

namespace vistrel {

// One ANSI character as RTF text: backslash and braces are escaped, bytes outside printable ASCII become \'hh.
void appendRtfChar(std::string& out, BYTE c);
void appendRtfText(std::string& out, std::string_view text);

// A face name for an RTF font table: escaped as text, without ';' (which ends a table entry).
std::string rtfFaceName(std::string_view face);

// A face name for a tag-markup writer: without '<' and '>', and without ',' where the format separates by it.
std::string tagFaceName(std::string_view face, bool dropComma);

}  // namespace vistrel
