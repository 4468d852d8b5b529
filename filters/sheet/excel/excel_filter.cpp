// RF70XL5 shows Excel 2, 3, 4 and 5 worksheets as cell sections, one for each worksheet of the file, and Excel
// 2-4 chart files as drawings.
//
// The file is a sequence of records: a type word, a length word and that many bytes, all little-endian. An
// Excel 2-4 file is one worksheet: a BOF record, the records that describe the sheet and its formats (fonts,
// XF records, column widths, dimensions), then the cell records in row order, then an EOF record. An Excel 5
// file is a compound file whose stream "Book" holds a workbook: a globals part (BOF of type 5, fonts, XF
// records, one BOUNDSHEET per sheet with the stream position of the sheet's BOF, EOF), then each sheet as a
// part of its own from BOF to EOF. A plain file is read as the stream itself.
//
// Cell records name their row and column; Excel 2 gives a cell's look in three attribute bytes, later versions
// by the index of an XF record. Numbers are doubles, 16-bit integers (Excel 2) or RK numbers packed into 32 bits;
// a formula carries its last result, a text result in the STRING record behind it. Charts, embedded in a sheet
// or in a workbook's chart sheets, are drawn as vector sections of their own (chart_section.cpp).
#include "filters/frame/exports.h"
#include "filters/sheet/excel/excel.h"

namespace vistrel::excel {

bool isBof(WORD type) {
    switch (static_cast<Rec>(type)) {
        case Rec::Bof2:
        case Rec::Bof3:
        case Rec::Bof4:
        case Rec::Bof5:
            return true;
        default:
            return false;
    }
}

bool isCellRecord(WORD type) {
    switch (static_cast<Rec>(type)) {
        case Rec::Blank2:
        case Rec::Integer2:
        case Rec::Number2:
        case Rec::Label2:
        case Rec::BoolErr2:
        case Rec::Formula:
        case Rec::Blank:
        case Rec::Number:
        case Rec::Label:
        case Rec::BoolErr:
        case Rec::Formula3:
        case Rec::Rk:
        case Rec::Formula4:
        case Rec::MulRk:
        case Rec::RString:
            return true;
        default:
            return false;
    }
}

namespace {

Biff versionOf(FormatId id) {
    switch (id) {
        case FormatId::MicrosoftExcel30:
        case FormatId::Excel30Chart:
            return Biff::V3;
        case FormatId::MicrosoftExcel40:
        case FormatId::Excel40Chart:
            return Biff::V4;
        case FormatId::MicrosoftExcel50:
            return Biff::V5;
        default:
            return Biff::V2;
    }
}

}  // namespace

OpenResult ExcelFilter::open(FormatId id) {
    version_ = versionOf(id);
    if (const OpenResult refused = document_.open(*this, "Book"); refused != OpenResult::Ok) return refused;
    const bool chartFile = id == FormatId::Excel2XChart || id == FormatId::Excel30Chart || id == FormatId::Excel40Chart;
    const OpenResult result = chartFile ? readChartFile() : readGlobals();
    if (result != OpenResult::Ok) document_.close();
    return result;
}

void ExcelFilter::seek() {
    records_.seek(saved.position);
}

void ExcelFilter::section() {
    if (saved.state == ReadState::Chart) {
        chartSection();
        return;
    }
    out.putSectionType(SectionType::Cells);
    if (version_ == Biff::V5 && saved.sheet >= 1 && saved.sheet <= sheets_.size())
        out.putSectionName(sheets_[saved.sheet - 1u].name.c_str());
    if (date1904_) {
        out.setDateBase(sheet::kDateBase1904, 0);
    } else {
        out.setDateBase(sheet::kDateBase1900, sheet::kCountsLeapDay1900);
    }
    declareColumns();
}

void ExcelFilter::read() {
    if (saved.state == ReadState::Chart) {
        readChart();
        return;
    }
    sheet::GridWalk walk(out, saved.cursor, saved.head.lastColumn);
    for (;;) {
        if (saved.state != ReadState::Cells) {
            if (endSheet(walk) == Step::Stop) return;
            continue;
        }
        records_.seek(saved.position);
        if (handleRecord(walk) == Step::Stop) return;
    }
}

}  // namespace vistrel::excel

VISTREL_FILTER(vistrel::excel::ExcelFilter)
