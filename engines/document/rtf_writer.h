// The RTF writer: a stretch of the document as RTF, with its fonts, character and paragraph formats, tabs and
// tables, for the clipboard and for saving. The output is plain 7-bit RTF: every other byte is escaped.
// What it writes is limited by the clipboard options' include bits.
#pragma once

#include <string>

#include "engines/document/document.h"
#include "engines/document/options.h"

namespace vistrel::doc {

// What the clipboard options let the RTF writer include, and the font of text that names none.
struct RtfOptions {
    WORD include = 0x3F;  // IncludeBits
    std::string defaultFace = "Helv";
    BYTE defaultPitchAndFamily = 0;  // of the default face's LOGFONT
    WORD defaultHalfPoints = 20;
};

// The text from one place to another (the end excluded), as a whole RTF document. Pictures are left out;
// graphicMet tells whether the stretch held one.
std::string writeRtf(Document& doc, DocPos from, DocPos to, const RtfOptions& options = {}, bool* graphicMet = nullptr);

// The same stretch as plain text: paragraphs and rows end in CR LF, cells in a tab.
std::string writePlainText(Document& doc, DocPos from, DocPos to, bool* graphicMet = nullptr);

// The place after the document's last character.
DocPos documentEnd(Document& doc);

}  // namespace vistrel::doc
