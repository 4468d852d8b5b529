// The piece table of a fast-saved Word document. Such a file keeps its text as pieces scattered through the
// file, each a run of characters at some file position with a property modifier that changes the formatting
// stored for that text. The complex part that holds the table is a run of entries, each a type byte: 2 is the
// piece table itself (its length, then the character position where each piece begins with one more for the
// end, then an 8-byte descriptor per piece: flags, file position of the text, property modifier), and any other
// type is a property list (16-bit length, then the list) that modifiers refer to by number. A document saved in
// full has no complex part; its text is one piece.
#pragma once

#include <vector>

#include "filters/wordproc/word/common/byte_view.h"

namespace vistrel::word {

struct PieceTableFormat {
    ByteOrder order = ByteOrder::Little;
    int tableLengthWidth = 2;  // bytes of the piece table's length: 2, or 4 from Word 6 on
    long base = 0;             // file offset that positions in the document count from
};

struct Piece {
    DWORD cpStart = 0;       // character position of its first character
    DWORD length = 0;        // in characters, one byte each
    DWORD textPosition = 0;  // file position of its text, counted from the base
    WORD modifier = 0;       // property modifier: a property list number, or one property inline

    DWORD textEnd() const { return textPosition + length; }
};

class PieceTable {
public:
    // Reads the complex part at position (from the base) of length bytes. Damage when it is cut, holds no
    // pieces or its character positions run backwards.
    void read(ByteSource& source, const PieceTableFormat& format, DWORD position, DWORD length);
    // A document saved in full: one piece of text.
    void single(DWORD textPosition, DWORD length);
    // The complex part when the document has one (its length is not 0), else one piece of the main text; gives
    // the number of pieces that hold the main text.
    std::size_t readMain(ByteSource& source, const PieceTableFormat& format, DWORD position, DWORD length,
                         DWORD textStart, DWORD mainTextLength) {
        if (length == 0) {
            single(textStart, mainTextLength);
            return 1;
        }
        read(source, format, position, length);
        return mainTextPieces(mainTextLength);
    }

    bool complex() const { return complex_; }
    std::size_t size() const { return pieces_.size(); }
    const Piece& operator[](std::size_t i) const { return pieces_[i]; }

    // The pieces of the main text: those before the first boundary equal to its length, or all when no boundary
    // but the first is.
    std::size_t mainTextPieces(DWORD mainTextLength) const;

    std::size_t propertyListCount() const { return lists_.size(); }
    // The bytes of property list k; empty when there is none.
    ByteView propertyList(std::size_t k) const;

private:
    struct ListSpan {
        std::size_t offset, length;  // in the complex part, without the length word
    };

    void readLists(const ByteView& part, std::size_t& at);
    void readPieces(const ByteView& table);

    std::vector<BYTE> part_;
    std::vector<ListSpan> lists_;
    std::vector<Piece> pieces_;
    ByteOrder order_ = ByteOrder::Little;
    bool complex_ = false;
};

}  // namespace vistrel::word
