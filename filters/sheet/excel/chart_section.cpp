// Charts as vector sections: the charts embedded in a worksheet follow its cell section in the order they
// stand in the sheet, each named "Chart Obj " and its number; a workbook's chart sheet is a section of its own
// under its sheet name.
#include <string>

#include "filters/sheet/excel/chart.h"
#include "filters/sheet/excel/excel.h"

namespace vistrel::excel {

// The head of the sheet's embedded chart of that number (1 for the first), 0 when there is none.
DWORD ExcelFilter::embeddedChart(WORD number) {
    if (!saved.head.hasCells || number == 0) return 0;
    records_.seek(saved.head.firstCell);
    WORD seen = 0;
    while (records_.next() && records_.type() != static_cast<WORD>(Rec::Eof)) {
        if (!isBof(records_.type())) continue;
        const DWORD at = records_.position();
        const bool chart = records_.body().u16(2) == static_cast<WORD>(SubStream::Chart);
        if (chart && ++seen == number) return at;
        skipSubStream();
    }
    return 0;
}

// An embedded chart's data may be the cells of its sheet: they begin at the sheet's first cell record.
DWORD ExcelFilter::hostCells() const {
    return saved.chart.number != 0 && saved.head.hasCells ? saved.head.firstCell : 0;
}

bool ExcelFilter::startChart(WORD number) {
    const DWORD at = embeddedChart(number);
    if (at == 0) return false;
    saved.state = ReadState::Chart;
    saved.chart = ChartPlace{};
    saved.chart.start = at;
    saved.chart.number = number;
    return true;
}

void ExcelFilter::chartSection() {
    out.putSectionType(SectionType::Vector);
    if (saved.chart.number != 0) {
        const std::string name = "Chart Obj " + std::to_string(saved.chart.number);
        out.putSectionName(name.c_str());
    } else if (saved.sheet >= 1 && saved.sheet <= sheets_.size()) {
        out.putSectionName(sheets_[saved.sheet - 1u].name.c_str());
    }
    const ChartModel model = readChartModel(records_, saved.chart.start, date1904_, hostCells());
    saved.chart.shape = 0;
    saved.chart.state = vector::VectorState{};
    const vector::VectorWriter w(out, saved.chart.state);
    VectorHeader header;
    header.left = model.box.left;
    header.top = model.box.top;
    header.right = model.box.right;
    header.bottom = model.box.bottom;
    header.unitsX = header.unitsY = 1440;
    header.flags = kVectorYUp;
    w.header(header);
    w.startPalette();
    for (const DWORD colour : model.palette)
        w.paletteEntry(static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16));
    out.endPalette();
}

// The chart in memory is read again from its records whenever it is not the one asked for, so that every chunk
// is drawn from its own chart's model. Drawing never changes the model, so a chunk made again draws the same.
void ExcelFilter::readChart() {
    if (!drawing_ || drawingOf_ != saved.chart.start) {
        drawing_.emplace(readChartModel(records_, saved.chart.start, date1904_, hostCells()));
        drawingOf_ = saved.chart.start;
    }
    ChartDrawing& drawing = *drawing_;
    const vector::VectorWriter w(out, saved.chart.state);
    w.resend();
    while (saved.chart.shape < drawing.shapes()) {
        drawing.shape(saved.chart.shape, w);
        ++saved.chart.shape;
        if (w.groupBreak() == frame::Flow::Stop) return;
    }
    endChart();
}

// After a chart: the sheet's next chart, the workbook's next sheet, or the end of the file.
void ExcelFilter::endChart() {
    if (saved.chart.number != 0 && startChart(static_cast<WORD>(saved.chart.number + 1))) {
        out.putBreak(BreakType::EndOfSection);
        return;
    }
    if (version_ == Biff::V5 && nextSheet()) {
        out.putBreak(BreakType::EndOfSection);
        return;
    }
    saved.state = ReadState::FileEnd;
    out.putBreak(BreakType::EndOfFile);
}

}  // namespace vistrel::excel
