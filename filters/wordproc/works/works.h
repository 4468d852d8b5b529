// The Works word-processor filter's records and its class; works_filter.cpp describes the format.
#pragma once

#include <array>

#include "filters/common/storage/storage_reader.h"
#include "filters/frame/filter.h"

namespace vistrel::works {

// The picture table: a character position for each picture, counted from kPictureAnchorBase, then their
// descriptions.
constexpr DWORD kPictureAnchorBase = 256;
constexpr std::size_t kPictureEntrySize = 4, kPictureDescriptionSize = 36;

// Which Works wrote the document, as far as its text bytes go.
enum class Kind : BYTE {
    Dos,       // Works for DOS 1 and 2: the DOS character set
    Windows,   // the first Works for Windows: its own character set, translated to ANSI
    Windows3,  // Works for Windows 3: ANSI, in the stream "MN0" of a compound file
};

// The fields of the document header that the filter reads.
struct Header {
    static constexpr std::size_t kSize = 134;

    DWORD textStart = 0;
    DWORD textEnd = 0;  // the text ends 2 bytes before the stored position
    DWORD charBins = 0, paraBins = 0;
    WORD charBinsSize = 0, paraBinsSize = 0;
    DWORD fontTable = 0;
    WORD fontTableSize = 0;
    WORD leftMargin = 0, rightMargin = 0, pageWidth = 0;
    DWORD pictureTable = 0;
    WORD pictureTableSize = 0;
};

struct CharProps {
    WORD font = 0;
    WORD size = 24;  // half points
    bool bold = false, underline = false, italic = false, strikeout = false, special = false;
    bool subscript = false, superscript = false;
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    static constexpr WORD kNoneApplied = 0xFFFF;  // matches no property offset

    WORD alignment = 0;  // 0 left, 1 centre, 2 right, 3 justified
    WORD tabCount = 0;
    LONG lineSpacing = 240;
    LONG spaceBefore = 0, spaceAfter = 0;
    SHORT leftIndent = 0, firstLineIndent = 0, rightIndent = 0;  // the first line counts from the left indent
    WORD lastApplied = kNoneApplied;                             // the property offset applied last
};

// A 128-byte property page: run limits, then an offset byte per run into the page, the run count last.
struct PropertyPage {
    static constexpr std::size_t kSize = 128;
    static constexpr WORD kNone = 0xFFFF;

    WORD number = kNone;  // the page loaded
    std::array<BYTE, kSize> bytes{};
    std::size_t runs = 0;
    std::size_t run = 0;  // the current run

    DWORD limit(std::size_t i) const;
    DWORD runLimit() const { return runs ? limit(run) : 0; }
    DWORD lastLimit() const { return runs ? limit(runs - 1) : 0; }
    BYTE offset() const { return runs ? bytes[4 + 4 * runs + run] : 0; }
};

// Everything needed to go on from the character after a paragraph break.
struct SaveData {
    DWORD position = 0;               // of the next character
    WORD paraPage = 0, charPage = 0;  // the pages wanted
    DWORD nextAnchor = 0;             // the position of the next picture's character
    DWORD nextPictureEntry = 0;       // the picture table's next position entry
    DWORD nextDescription = 0;        // and its next description
};

class WorksFilter : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {
        {static_cast<WORD>(FormatId::MicrosoftWorks10), FormatClass::WordProcessing, "Microsoft Works 1.0"},
        {static_cast<WORD>(FormatId::MicrosoftWorks20), FormatClass::WordProcessing, "Microsoft Works 2.0"},
        {static_cast<WORD>(FormatId::WindowsWorksWP), FormatClass::WordProcessing, "Microsoft Works (Windows)"},
        {static_cast<WORD>(FormatId::WindowsWorks3WP), FormatClass::WordProcessing, "Microsoft Works (Windows) 3"}};
    static constexpr const char* kBuildDate = "Jun 23 1994";
    static constexpr const char* kBuildTime = "15:31:02";

    OpenResult open(FormatId id);
    void section();
    void read();
    void tell() {}
    void seek() {}
    void close() { document_.close(); }

private:
    // Reading (works_filter.cpp).
    struct Boundary {
        DWORD position;
        bool charRun, paraRun, textEnd;
    };
    Boundary nextBoundary() const;
    frame::Flow handle(BYTE byte, DWORD limit);
    BYTE textByte(DWORD position);

    // Properties (works_props.cpp).
    void loadPage(PropertyPage& page, WORD number);
    void findRun(PropertyPage& page, WORD& wanted, DWORD position);
    void updateChars(bool force);
    void putChars(const CharProps& now, bool force);
    void updatePara(bool force);
    void readParaProps(ParaProps& p);
    void putPicture();
    void putBuiltInFonts();

    compound::StorageDocument document_;
    Kind kind_ = Kind::Dos;
    Header header_;
    PropertyPage charPage_, paraPage_;
    CharProps chars_;
    ParaProps para_;
    std::array<BYTE, 4096> text_{};
    DWORD textAt_ = 0;
    std::size_t textCount_ = 0;
};

}  // namespace vistrel::works
