// What a filter writes through: one call for each stream-output slot, in the format's vocabulary. Whoever
// reads the filter (the chunker, the text reader, a test's trace) has filled the slots; an empty slot does
// nothing.
#pragma once

#include <span>
#include <string_view>

#include "contracts/stream_output.h"

namespace vistrel::frame {

// Whether the filter goes on reading after a break.
enum class Flow { Continue, Stop };

// Thrown after a bail-out that the sink let return, so that the rest of the read step is skipped.
struct BailedOut {};

class Output {
public:
    explicit Output(const SOSlotTable& slots) : slots_(slots) {}

    // Characters.
    void putChar(WORD ch) const { call<Slot::PutChar>(ch); }
    void putCharX(WORD ch, WORD flags) const { call<Slot::PutCharX>(ch, flags); }
    void putSpecial(SpecialChar code, WORD flags = kCountsAsChar) const {
        call<Slot::PutSpecialCharX>(static_cast<WORD>(code), flags);
    }
    void putString(std::string_view text) const {
        call<Slot::PutString>(reinterpret_cast<const BYTE*>(text.data()), static_cast<WORD>(text.size()));
    }
    void putAttr(CharAttr attr, bool on) const { call<Slot::PutCharAttr>(static_cast<WORD>(attr), WORD{on}); }
    void putHeight(WORD halfPoints) const { call<Slot::PutCharHeight>(halfPoints); }
    void putFontById(DWORD id) const { call<Slot::PutCharFontById>(id); }
    void putFontByName(WORD family, const char* face) const { call<Slot::PutCharFontByName>(family, face); }

    // Paragraphs.
    void putAlign(ParaAlign align) const { call<Slot::PutParaAlign>(static_cast<WORD>(align)); }
    void putIndents(LONG left, LONG right, LONG firstLine) const { call<Slot::PutParaIndents>(left, right, firstLine); }
    void putMargins(LONG left, LONG right) const { call<Slot::PutMargins>(left, right); }
    void putSpacing(LineSpacing kind, LONG line, LONG before, LONG after) const {
        call<Slot::PutParaSpacing>(static_cast<WORD>(kind), line, before, after);
    }
    void startTabs() const { call<Slot::StartTabStops>(); }
    void putTab(const TabStop& stop) const { call<Slot::PutTabStop>(&stop); }
    void endTabs() const { call<Slot::EndTabStops>(); }
    // The whole list of a paragraph's tab stops.
    void putTabs(std::span<const TabStop> stops) const {
        startTabs();
        for (const TabStop& stop : stops) putTab(stop);
        endTabs();
    }
    Flow putBreak(BreakType type, DWORD information = 0) const {
        return call<Slot::PutBreak>(static_cast<WORD>(type), information) ? Flow::Stop : Flow::Continue;
    }
    void subdocInfo(WORD kind, WORD which) const { call<Slot::SubdocInfo>(kind, which); }
    void tagBegin(DWORD tag) const { call<Slot::TagBegin>(tag); }
    void tagEnd() const { call<Slot::TagEnd>(); }

    // Sections.
    void putSectionType(SectionType type) const { call<Slot::PutSectionType>(static_cast<WORD>(type)); }
    void putSectionName(const char* name) const { call<Slot::PutSectionName>(name); }
    void setDateBase(DWORD julianDay, WORD flags) const { call<Slot::SetDateBase>(julianDay, flags); }
    void startHeaderInfo() const { call<Slot::StartHdrInfo>(); }
    void putHeaderEntry(const char* first, const char* second, WORD type) const {
        call<Slot::PutHdrEntry>(first, second, type);
    }
    void endHeaderInfo() const { call<Slot::EndHdrInfo>(); }
    void startFontTable() const { call<Slot::StartFontTable>(); }
    void putFontTableEntry(DWORD id, WORD family, const char* face) const {
        call<Slot::PutFontTableEntry>(id, family, face);
    }
    void endFontTable() const { call<Slot::EndFontTable>(); }

    // Tables, pictures and positions in text.
    void beginTable() const { call<Slot::BeginTable>(); }
    void endTable() const { call<Slot::EndTable>(); }
    void putRowFormat(LONG left, WORD height, WORD heightKind, WORD gap, WORD align, WORD cells) const {
        call<Slot::PutTableRowFormat>(left, height, heightKind, gap, align, cells);
    }
    void putCellInfo(const TableCellInfo& cell) const { call<Slot::PutTableCellInfo>(&cell); }
    void putGraphic(const GraphicObject& object) const { call<Slot::PutGraphicObject>(&object); }
    void gotoPosition(const Position& position) const { call<Slot::GotoPosition>(&position); }
    void drawLine(const Position& position, DWORD colour, WORD shade, LONG width, LONG height) const {
        call<Slot::DrawLine>(&position, colour, shade, width, height);
    }

    // Cells and fields.
    void startCellInfo() const { call<Slot::StartCellInfo>(); }
    void putColumnInfo(const ColumnInfo& info) const { call<Slot::PutColumnInfo>(&info); }
    void endCellInfo() const { call<Slot::EndCellInfo>(); }
    void putDataCell(const DataCell* cell) const { call<Slot::PutDataCell>(cell); }
    void putTextCell(const TextCellHeader& header, std::span<const BYTE> text, bool more) const {
        call<Slot::PutTextCell>(&header, static_cast<WORD>(text.size()), text.data(), WORD{more});
    }
    void putMoreText(std::span<const BYTE> text, bool more) const {
        call<Slot::PutMoreText>(static_cast<WORD>(text.size()), text.data(), WORD{more});
    }
    void startFieldInfo() const { call<Slot::StartFieldInfo>(); }
    void putFieldInfo(const FieldInfo& info) const { call<Slot::PutFieldInfo>(&info); }
    void endFieldInfo() const { call<Slot::EndFieldInfo>(); }
    void putField(const void* value) const { call<Slot::PutField>(value); }
    void putVarField(std::span<const BYTE> text, bool more) const {
        call<Slot::PutVarField>(text.data(), static_cast<WORD>(text.size()), WORD{more});
    }
    void putMoreVarField(std::span<const BYTE> text, bool more) const {
        call<Slot::PutMoreVarField>(text.data(), static_cast<WORD>(text.size()), WORD{more});
    }
    // The first and last column the reader wants; false when it does not say.
    bool columnRange(WORD& first, WORD& last) const {
        WORD answer[2] = {0xFFFF, 0xFFFF};
        call<Slot::GetInfo>(static_cast<WORD>(OutputInfo::ColumnRange), answer);
        if (answer[0] == 0xFFFF && answer[1] == 0xFFFF) return false;
        first = answer[0];
        last = answer[1];
        return true;
    }

    // Whether the reader keeps nothing more of this read step: the filter may then return from its read.
    bool stepStopped() const {
        WORD answer[2] = {0, 0};
        call<Slot::GetInfo>(static_cast<WORD>(OutputInfo::StepStopped), answer);
        return answer[0] == 1;
    }

    // Bitmaps.
    void putBitmapHeader(const BitmapHeader& header) const { call<Slot::PutBitmapHeader>(&header); }
    void startPalette() const { call<Slot::StartPalette>(); }
    void putPaletteEntry(BYTE red, BYTE green, BYTE blue) const { call<Slot::PutPaletteEntry>(red, green, blue); }
    void endPalette() const { call<Slot::EndPalette>(); }
    void putScanLine(const BYTE* line) const { call<Slot::PutScanLineData>(line); }

    // Vector drawings and archives.
    void putVectorHeader(const void* header) const { call<Slot::PutVectorHeader>(header); }
    void vectorObject(WORD id, WORD size, const void* data) const { call<Slot::VectorObject>(id, size, data); }
    void vectorAttr(WORD id, WORD size, const void* data) const { call<Slot::VectorAttr>(id, size, data); }
    void putArchiveField(ArchiveFieldId id, std::span<const BYTE> bytes) const {
        call<Slot::PutArchiveField>(static_cast<WORD>(id), static_cast<WORD>(bytes.size()), bytes.data());
    }

    // User save data: blocks the filter hands over and takes back by index.
    WORD saveUserData(const void* block) const { return call<Slot::UserSaveData>(block); }
    bool retrieveUserData(WORD index, void* out) const { return call<Slot::UserRetrieveData>(index, out) == 0; }

    // The filter cannot go on. The sink normally throws; when it returns, the rest of the step is skipped.
    [[noreturn]] void bailOut(WORD code = 0) const {
        call<Slot::BailOut>(code);
        throw BailedOut{};
    }

private:
    template <Slot S, class... Args>
    typename SlotSignature<S>::Result call(Args... args) const {
        return slots_.call<S>(args...);
    }

    const SOSlotTable& slots_;
};

}  // namespace vistrel::frame
