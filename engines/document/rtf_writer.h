// The RTF writer: a stretch of the document as RTF, with its fonts, character and paragraph formats, tabs and
// tables, for the clipboard and for saving. The output is plain 7-bit RTF: every other byte is escaped.
#pragma once

#include <string>

#include "engines/document/document.h"

namespace vistrel::doc {

// The text from one place to another (the end excluded), as a whole RTF document.
std::string writeRtf(Document& doc, DocPos from, DocPos to);

// The same stretch as plain text with CR LF line ends.
std::string writePlainText(Document& doc, DocPos from, DocPos to);

// The place after the document's last character.
DocPos documentEnd(Document& doc);

}  // namespace vistrel::doc
