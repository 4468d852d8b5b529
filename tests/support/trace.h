// A sink that turns a filter's stream output into readable text, and a runner that drives a filter module
// through its routine table as filter access and the readers do.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contracts/filter.h"
#include "tests/support/bytes.h"

namespace vistrel::test {

struct TraceOptions {
    bool paragraphs = false;        // alignment, indents, margins, spacing and tab stops
    bool fonts = false;             // heights, fonts and font tables
    bool sections = false;          // section types, names and header entries
    bool tables = false;            // row formats and cell information
    bool pictures = false;          // the scaled size of graphic objects
    bool objectData = false;        // the kind, crop and file of graphic objects and where their data lies
    bool textSectionsOnly = false;  // what cell, field and other sections hold is left out
};

// The formatting in force at a character, as an engine would see it.
struct TextState {
    unsigned attributes = 0;  // bit n: CharAttr n is on
    WORD height = 0;
    std::string font;
    WORD align = 0;
    LONG indents[3] = {};
    LONG margins[2] = {};
    std::string spacing;
    std::string tabs;
    std::string vector;  // the vector attributes in force, by record name and value
    bool operator==(const TextState&) const = default;
};

// One character or break of the output with the state it was given in.
struct StyledChar {
    std::string glyph;  // the character as UTF-8, or a tag such as <tab> or <para>
    TextState state;
    bool operator==(const StyledChar&) const = default;
};

// How the trace shows a special character: a tab as itself, the others as a tag such as <br>.
std::string specialGlyph(WORD code);

// Fills a filter's slot table with routines that record every call.
class TraceSink {
public:
    explicit TraceSink(TraceOptions options = {});

    // Installs the routines in the filter through its routine table.
    void install(const FilterRoutineTable& routines, VwInstance* instance);

    // Bytes of a scan line of the bitmap section being read, from its header.
    std::size_t bitmapRowBytes = 0;
    // Whether breaks that a reader takes a position at end the read step.
    bool stopAtPositions = false;
    // Whether the text and the styled output are kept; a run that only asks whether the filter ends keeps neither.
    bool keepsOutput = true;
    // Called at every break where a reader takes a position.
    std::function<void()> onPosition;

    const std::string& text() const { return text_; }
    const std::vector<StyledChar>& styled() const { return styled_; }
    bool endOfFile() const { return endOfFile_; }
    bool sectionEnded() const { return sectionEnded_; }
    void clearSectionEnded() { sectionEnded_ = false; }
    bool bailedOut() const { return bailedOut_; }
    std::size_t calls() const { return calls_; }
    // The state a fresh chunk starts from.
    void resetState() {
        state_ = {};
        vectorAttrs_.clear();
    }
    // Whether a table is open, which a reader carries over to a chunk that starts inside it.
    bool inTable() const { return inTable_; }
    void continueTable(bool inTable) { inTable_ = inTable; }
    // The columns of the cell section being read, which the sink asks the filter for; a row ends after the last,
    // and a reader takes a position there. A step that resumes at a row start carries them over.
    WORD columns() const { return columns_; }
    void continueCells(WORD columns) {
        columns_ = columns;
        cellInRow_ = 0;
    }
    // The columns are declared (again: a sheet's columns may grow at a row start, never inside a row).
    void startColumns();
    void setCharSet(WORD charSet) { charSet_ = charSet; }
    // The fields of the section being read, whose names and types the trace gives each value.
    const std::vector<FieldInfo>& fields() const { return fields_; }
    void setFields(const std::vector<FieldInfo>& fields) { fields_ = fields; }
    // The character count of every piece of counted text, in order.
    const std::vector<WORD>& textPieces() const { return pieces_; }

    // Stream-output entries, called by the routines installed in the filter.
    void character(WORD code, WORD flags);
    void special(WORD code, WORD flags);
    void attribute(WORD attr, WORD on);
    WORD breakOf(WORD type);
    void note(const std::string& tag, bool shown);  // a tag in the trace; a change of state when not shown
    void noteState(const std::string& tag, bool shown) { note(tag, shown); }
    void table(bool begins);
    // A vector record: an attribute changes the state in force, an object is shown with it.
    void vectorRecord(WORD id, WORD size, const void* data);
    void vectorHeader(const void* header);
    // A new section starts from the defaults, as a reader's first chunk of it does.
    void startSection(WORD type) {
        section_ = type;
        state_ = {};
        vectorAttrs_.clear();
    }
    void startFields() {
        fields_.clear();
        field_ = 0;
    }
    void fieldInfo(const FieldInfo& info);
    void fieldValue(const void* value);
    void varFieldPiece(const BYTE* chars, WORD count, WORD more, bool opens);
    void cell(const std::string& glyph);  // a cell of a cell section, as it stands in the output
    [[noreturn]] void bailOut(WORD code);
    WORD saveUser(const void* block);
    WORD retrieveUser(WORD index, void* out) const;

    TextState& state() { return state_; }
    const TraceOptions& options() const { return options_; }
    void setUserSize(WORD size) { userSize_ = size; }

private:
    void append(const std::string& glyph);
    void count();
    std::string ansiText(const BYTE* chars, std::size_t count) const;
    std::string fieldName() const;

    TraceOptions options_;
    TextState state_;
    std::string text_;
    std::vector<StyledChar> styled_;
    bool endOfFile_ = false;
    bool sectionEnded_ = false;
    bool bailedOut_ = false;
    bool inTable_ = false;
    WORD columns_ = 0;
    WORD cellInRow_ = 0;
    int nesting_ = 0;
    std::size_t calls_ = 0;
    WORD charSet_ = static_cast<WORD>(CharSet::Ansi);
    WORD userSize_ = 0;
    std::vector<std::vector<BYTE>> userBlocks_;
    std::vector<FieldInfo> fields_;
    std::size_t field_ = 0;  // of the record being read
    bool varOpen_ = false;
    std::string varText_;
    std::vector<WORD> pieces_;
    WORD section_ = 0;                         // the type of the section being read
    std::map<WORD, std::string> vectorAttrs_;  // the last value of each vector attribute
};

// Thrown by the trace sink's bail-out.
struct TraceBailOut {
    WORD code;
};

// Thrown when a filter calls the sink more often than any file could need: a hang.
struct TraceRunaway {};

// A filter module opened on a file through its routine table.
class FilterRun {
public:
    // Loads the module from the module directory and opens the file with the format id (0: the filter's first).
    FilterRun(const std::string& module, const std::string& path, WORD formatId = 0);
    ~FilterRun();
    FilterRun(const FilterRun&) = delete;
    FilterRun& operator=(const FilterRun&) = delete;

    bool loaded() const { return instance_ != nullptr; }
    SHORT openResult() const { return openResult_; }
    bool opened() const { return loaded() && openResult_ >= 0; }
    const FilterOpenInfo& openInfo() const { return openInfo_; }
    std::vector<WORD> formatIds() const;
    WORD info(FilterInfoType type) const;

    // Installs the sink and declares the first section.
    void start(TraceSink& sink);
    // One read step; false once the file has ended or the filter bailed out.
    bool step();
    // Reads to the end of the file, across sections; false when more than maxSteps were needed.
    bool readAll(std::size_t maxSteps = 1000000);

    std::vector<BYTE> saveData();
    void restore(const std::vector<BYTE>& save);
    std::vector<BYTE> sectionData();
    // The section data as the filter gave it right after declaring the section being read, which is what a
    // reader keeps for the section and restores.
    const std::vector<BYTE>& declaredSectionData() const { return declared_; }
    void restoreSection(const std::vector<BYTE>& data);
    const FilterRoutineTable& routines() const { return routines_; }
    VwInstance* instance() const { return instance_; }
    HFILE file() const { return file_; }

private:
    HINSTANCE module_;
    HFILE file_;
    FilterRoutineTable routines_{};
    VwInstance* instance_ = nullptr;
    SHORT openResult_ = -1;
    FilterOpenInfo openInfo_{};
    TraceSink* sink_ = nullptr;
    std::vector<BYTE> declared_;
};

// The trace of a whole file read by a filter module: the text with the options' formatting, or a line saying
// how the open failed.
std::string trace(const std::string& module, const Bytes& file, TraceOptions options = {}, WORD formatId = 0);
std::string trace(const std::string& module, std::string_view file, TraceOptions options = {}, WORD formatId = 0);
std::string traceFile(const std::string& module, const std::string& path, TraceOptions options = {}, WORD formatId = 0);

}  // namespace vistrel::test
