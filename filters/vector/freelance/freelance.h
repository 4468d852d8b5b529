// RF67FLW shows a Freelance presentation: every page is one vector section.
//
// The file is a chain of records {WORD type, WORD length, data}; bit 15 of the type says that the data goes on in
// the next record. Before the pages come the drawing's extent, the palette, the colour map, the text styles, the
// symbol library and the named layouts; each page record is followed by its drawing objects (shapes, curves, text
// blocks and charts) up to the next page. A page first plays the objects of its layout.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/filter.h"
#include "filters/vector/freelance/chart.h"

namespace vistrel::freelance {

using frame::Flow;

inline constexpr std::size_t kMostSymbols = 15;
inline constexpr std::size_t kLevels = 10;
inline constexpr WORD kContinued = 0x8000;

enum RecordType : WORD {
    kHeader = 0x0100,
    kExtent = 2,
    kPage = 3,
    kLayout = 4,
    kPalette = 6,
    kCloseLevel = 12,
    kEndDrawing = 14,
    kStyleCount = 29,
    kStyle = 30,
    kShape = 52,
    kOpenLevel = 59,
    kCurve = 63,
    kTextBlock = 64,
    kShape2 = 65,
    kBorderOn = 80,
    kBorderOff = 81,
    kLibraryBegin = 83,
    kLibraryEnd = 84,
    kColourMap = 87,
    kObjectColours = 89,
    kChartBegin = 501,
    kChartData = 502,
    kChartEnd = 503,
    kEndOfFile = 0x7FFF,
};

// The header of a record in the file.
struct Record {
    WORD type = 0;  // without the continuation flag
    WORD length = 0;
    bool continued = false;
};

// Little-endian fields of data held in memory; a read past the end gives 0, so that a short record never leads
// outside it.
class Fields {
public:
    explicit Fields(std::span<const BYTE> data) : data_(data) {}
    BYTE u8() { return at_ < data_.size() ? data_[at_++] : (at_++, BYTE{0}); }
    WORD u16() {
        const BYTE low = u8();
        return static_cast<WORD>(low | (u8() << 8));
    }
    SHORT s16() { return static_cast<SHORT>(u16()); }
    // Low word, then high word, unsigned.
    DWORD u32() {
        const DWORD low = u16();
        return low | (DWORD{u16()} << 16);
    }
    // A point of two words, or of two DWORDs whose low words are kept.
    VectorPoint point(bool wide) {
        if (!wide) {
            const SHORT x = s16();
            return {x, s16()};
        }
        const auto x = static_cast<SHORT>(u32());
        return {x, static_cast<SHORT>(u32())};
    }
    void skip(std::size_t n) { at_ += n; }
    void seek(std::size_t at) { at_ = at; }
    std::size_t offset() const { return at_; }
    std::size_t size() const { return data_.size(); }
    std::size_t left() const { return at_ < data_.size() ? data_.size() - at_ : 0; }
    std::span<const BYTE> data() const { return data_; }

private:
    std::span<const BYTE> data_;
    std::size_t at_ = 0;
};

struct Symbol {
    long position = 0;  // of the record that starts it
    VectorRect box;     // left, top, right, bottom
};

// What the section scans find; later pages keep what earlier scans found.
struct Scanned {
    VectorHeader header;
    long palette = -1;     // the first palette record
    long firstStyle = -1;  // the first style record
    long titleLayout = -1;
    long basicLayout = -1;
    WORD styleCount = 0;
    std::array<BYTE, 18> colourMap{};  // from the palette record
    std::array<BYTE, 64> objectMap{};  // from the colour-map record
    WORD symbolCount = 0;
    std::array<Symbol, kMostSymbols> symbols{};
};

// Where the object in progress stands, so that a read step can take it up again.
struct ObjectProgress {
    WORD type = 0;       // 0 none, kCurve or kTextBlock
    long body = 0;       // of its first record
    Record record;       // the header of its first record
    WORD subpath = 0;    // curves: the sub-path to draw next; the count when all are drawn
    WORD written = 0;    // curves: points of that sub-path already sent, a multiple of 128
    WORD textIndex = 0;  // text blocks: the character to read next
};

// The paragraph format a text block's styles and markup set.
struct ParagraphFormat {
    SHORT firstIndent = 0;
    SHORT indent = 0;
    SHORT rightIndent = 0;
    SHORT lineSpacing = 0;
    SHORT paragraphSpacing = 0;
    WORD align = 1;
};

struct Bullet {
    BYTE kind = 0;  // 0 none
    SHORT size = 0;
    DWORD colour = 0;
};

// The text state that goes on from paragraph to paragraph and from block to block.
struct TextState {
    WORD level = 0;
    std::array<WORD, kLevels> counters{};
    std::array<WORD, kLevels> levelStyle{};
    ParagraphFormat format;
    Bullet bullet;
    VectorFont font;          // the font in force for the text, sent at every group end
    bool keepColour = false;  // a group set the text colour: the next style leaves it
    bool rotated = false;     // the block opened a rotation group
};

struct SaveData {
    long position = 0;
    Scanned scan;
    bool pageStart = false;   // the page's layout is still to be played
    bool layoutSeek = false;  // and the read has not yet moved into it
    long afterPage = 0;       // where the page's own records begin
    SHORT layoutKind = -1;
    DWORD background = 0;  // colour number of the page
    bool border = false;   // text blocks get a rectangle
    ObjectProgress object;
    TextState text;
    ChartProgress chart;
    vector::VectorState state;
};

class FreelanceFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::Freelance), FormatClass::Vector, "Freelance for Windows"}};

    OpenResult open(FormatId);
    void section();
    void read();
    void seek();

    // What the module exports by name for a host that drives the reader through its instance: the next word
    // and the next double word of the file, one chart item, the chart's layout and its drawing step.
    WORD nextWord() { return in.u16leOrFF(); }
    DWORD nextDoubleWord() { return chartInput_.dword(); }
    void chartItem(WORD count, WORD id) { chart_.item(chartInput_, saved.chart, count, id); }
    void layOutChart();
    bool drawChartStep();

private:
    // The record layer as the chart reads it.
    class ChartRecords : public ChartInput {
    public:
        explicit ChartRecords(FreelanceFilter& f) : f_(f) {}
        // Bytes past the end of the file read as 0xFF, so that the type read there is the end of the file.
        BYTE byte() override { return f_.in.u8OrFF(); }
        WORD word() override { return f_.in.u16leOrFF(); }
        DWORD dword() override { return f_.in.u32leOrFF(); }
        void skip(long count) override { f_.in.skip(count); }
        long tell() override { return f_.in.tell(); }
        void seek(long position) override { f_.in.seek(position); }
        long recordStart() override { return start_; }
        WORD recordType() override { return record_.type; }
        WORD recordLength() override { return record_.length; }
        bool continued() override { return record_.continued; }
        void nextRecord() override;
        DWORD colour(DWORD number) override { return f_.colourOf(number); }
        // Makes a record the reader has read the head of the current one.
        void current(long start, const Record& r) {
            start_ = start;
            record_ = r;
        }

    private:
        FreelanceFilter& f_;
        long start_ = 0;
        Record record_;
    };

    vector::VectorWriter writer() { return vector::VectorWriter(out, saved.state); }

    // Records
    Record nextRecord();
    std::vector<BYTE> load(long body, const Record& first);

    // Section set-up
    void defaults();
    void scan(VectorHeader& header);
    void extent(const Record& r);
    void page(const Record& r);
    void symbolBox(long at, const Record& r, WORD level, bool& open);
    void palette(const vector::VectorWriter& w);

    // Colours, pens and brushes
    DWORD colourOf(DWORD number) const;
    DWORD objectColourOf(WORD value) const;
    DWORD plainColourOf(DWORD colour) const;
    struct Head {
        BYTE kind = 0;
        bool wide = false;
        VectorPen pen;
        VectorBrush brush;
    };
    Head objectHead(Fields& f, bool symbol) const;
    void sendPenAndBrush(const vector::VectorWriter& w, const Head& h) const;
    void lookAhead(const vector::VectorWriter& w);

    // Objects
    Flow drawObject(const vector::VectorWriter& w, const Record& r, bool symbol);
    Flow shape(const vector::VectorWriter& w, Fields& f, bool symbol);
    Flow curve(const vector::VectorWriter& w, std::span<const BYTE> data, ObjectProgress& p, bool begun, bool symbol);
    Flow layout(const vector::VectorWriter& w);
    ChartOutput chartOutput(const vector::VectorWriter& w, vector::VectorState& current) const;

    // Text blocks
    Flow textBlock(const vector::VectorWriter& w, std::span<const BYTE> data, bool begun);
    void applyStyle(const vector::VectorWriter& w, WORD style, bool& colourSet);
    void applyKey(const vector::VectorWriter& w, std::string_view key, std::string_view value, bool& colourSet);
    void styleMap(std::span<const BYTE> map);
    void clearDeeper(WORD level);
    void paragraphFormat(const vector::VectorWriter& w);
    void bullet(const vector::VectorWriter& w);
    void symbolBullet(const vector::VectorWriter& w, SHORT size);
    void playSymbol(const vector::VectorWriter& w, const Symbol& s, long end);

    // Text styles by id, as the style records hold them, read once from the first style record.
    struct Style {
        WORD id = 0;
        std::string text;
    };
    std::vector<Style> styles_;
    long stylesFrom_ = -2;
    // The section palette's colours as 0x00BBGGRR, for the records that take no palette index.
    std::vector<DWORD> paletteRgb_;
    ChartRecords chartInput_{*this};
    Chart chart_;
};

}  // namespace vistrel::freelance
