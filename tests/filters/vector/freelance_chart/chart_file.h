// Pages of chart records for the chart host RF99FLCH, built from readable recipes: a chart's begin record, its
// items (each an announcing record and a data record) and its end.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "tests/support/bytes.h"

namespace vistrel::test {

inline constexpr WORD kChartPage = 1598;

struct ChartRect {
    int left = 1000, top = 6500, right = 9000, bottom = 1500;
};

class ChartFile {
public:
    ChartFile() { b_.text("FLCH"); }

    // Record 501 with the file's chart type code.
    ChartFile& begin(int code, ChartRect r = {}) {
        return record(501, ByteBuilder()
                               .u8(0)
                               .u8(0)
                               .u8(static_cast<unsigned>(code))
                               .u16le(static_cast<unsigned>(r.left))
                               .u16le(static_cast<unsigned>(r.top))
                               .u16le(static_cast<unsigned>(r.right))
                               .u16le(static_cast<unsigned>(r.bottom))
                               .u32le(0)
                               .bytes());
    }
    // An item: its announcement with the count, then its data.
    ChartFile& item(unsigned id, unsigned count, const Bytes& data) {
        record(502, ByteBuilder().u8(20).u16le(id).u16le(0).u16le(count).u16le(0).u16le(0).u8(0).bytes());
        return record(502, ByteBuilder().u8(30).raw(data).bytes());
    }
    // Series k (from 0) with one value per category.
    ChartFile& series(unsigned k, const std::vector<double>& values) {
        ByteBuilder d;
        d.fill(8);
        for (const double v : values) doubleLe(d, v);
        return item(k + 1, static_cast<unsigned>(values.size() + 1), d.bytes());
    }
    ChartFile& valueAxis(double minimum, double maximum, double major, double minor) {
        ByteBuilder d;
        for (const double v : {minimum, maximum, major, minor}) doubleLe(d, v);
        return item(258, 5, d.bytes());
    }
    ChartFile& word(unsigned id, unsigned value) { return item(id, 2, ByteBuilder().u16le(value).bytes()); }
    ChartFile& dword(unsigned id, std::uint32_t value) { return item(id, 2, ByteBuilder().u32le(value).bytes()); }
    // A name list: a byte, then the names.
    ChartFile& names(unsigned id, const std::vector<std::string>& list) {
        ByteBuilder d;
        d.u8(0);
        for (const std::string& s : list) d.cstr(s);
        return item(id, static_cast<unsigned>(list.size() + 1), d.bytes());
    }
    // A list of texts: labels or titles.
    ChartFile& texts(unsigned id, const std::vector<std::string>& list) {
        ByteBuilder d;
        for (const std::string& s : list) d.cstr(s);
        return item(id, static_cast<unsigned>(list.size() + 1), d.bytes());
    }
    // Colour numbers of the series (item 80) or of the pie slices (81).
    ChartFile& colours(unsigned id, const std::vector<unsigned>& numbers) {
        ByteBuilder d;
        d.u16le(0);
        for (const unsigned n : numbers) d.u16le(n);
        return item(id, static_cast<unsigned>(numbers.size() + 1), d.bytes());
    }
    // Item 89: the pie-label flag and the data-table flag.
    ChartFile& tableFlags(bool pieLabels, bool dataTable) {
        return item(89, 2, ByteBuilder().fill(10).u16le(pieLabels ? 1 : 0).fill(22).u16le(dataTable ? 1 : 0).bytes());
    }
    // Item 1113: the legend's frame colour, its place as the file numbers it, and the outside flag.
    ChartFile& legendPlace(unsigned frameColour, unsigned place, bool outside) {
        return item(1113, 2,
                    ByteBuilder().fill(4).u16le(frameColour).fill(6).u16le(place).u16le(outside ? 1 : 0).bytes());
    }
    // Item 1095: the legend and table font's size code and effects.
    ChartFile& legendFont(unsigned size, unsigned effects) {
        return item(1095, 2, ByteBuilder().u16le(0).u16le(size).fill(6).u16le(0).fill(6).u16le(effects).bytes());
    }
    // Item 68 (line styles) or 69 (marker kinds), one byte per series.
    ChartFile& styles(unsigned id, const std::vector<unsigned>& codes) {
        ByteBuilder d;
        d.u8(0);
        for (std::size_t k = 0; k < 26; ++k) d.u8(k < codes.size() ? codes[k] : 0);
        return item(id, 27, d.bytes());
    }
    ChartFile& end() { return record(503, {}); }

    ChartFile& line() { return record(10, {}); }
    ChartFile& fontHeight(unsigned h) { return record(11, ByteBuilder().u16le(h).bytes()); }
    ChartFile& page() { return record(3, {}); }
    ChartFile& record(unsigned type, const Bytes& body) {
        b_.u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body);
        return *this;
    }

    Bytes bytes() const {
        ByteBuilder out = b_;
        out.u16le(14).u16le(0);
        return out.bytes();
    }

private:
    static void doubleLe(ByteBuilder& b, double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        b.u32le(static_cast<std::uint32_t>(bits)).u32le(static_cast<std::uint32_t>(bits >> 32));
    }
    ByteBuilder b_;
};

}  // namespace vistrel::test
