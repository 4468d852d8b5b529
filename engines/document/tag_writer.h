// The tag-markup clipboard writer: text with its paragraph, font and attribute changes as tags in angle
// brackets, after a header of 0x01 and the length. Three variants differ in the length field (a WORD for the
// first two, a DWORD for the third) and in whether a table is reported.
#pragma once

#include <string>

#include "engines/document/document.h"
#include "engines/document/options.h"

namespace vistrel::doc {

enum class TagVariant { Ami = 0, AmiOld = 1, ProWrite = 2 };

struct TagWriterOptions {
    TagVariant variant = TagVariant::Ami;
    WORD include = 0x3F;
    std::string defaultFace = "Helv";
    WORD defaultHalfPoints = 20;
};

// The bytes of the clipboard block, its terminating zero included; tableMet tells a variant-0 caller that a
// table was written as text.
// graphicMet tells that the stretch held a picture, which is left out.
std::string writeTagMarkup(Document& doc, DocPos from, DocPos to, const TagWriterOptions& options,
                           bool* tableMet = nullptr, bool* graphicMet = nullptr);

// The plain tag text of "WSWin Text" (legacy false) and "Legacy Text" (legacy true, without font and page-break
// tags): paragraph ends as blank lines, changes as tags of two letters and a number. Ends in a zero byte.
std::string writeTagText(Document& doc, DocPos from, DocPos to, const TagWriterOptions& options, bool legacy,
                         bool* graphicMet = nullptr);

// The writers' attribute bit of a CharAttr code.
WORD writerAttrOf(WORD charAttr);

}  // namespace vistrel::doc
