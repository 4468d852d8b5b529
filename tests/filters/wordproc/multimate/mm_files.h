// Builders of MultiMate documents: pages of text laid out in 512-byte blocks with their page and allocation
// tables, as the two document versions keep them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace vistrel::test {

// The start of a document's first page: character mode 3 and a format line with its spacing code "1", a text
// column from cell 10 to cell 70 and tabs at cells 20 and 30.
std::string mmFirstFormatLine();

// A page's text, or an empty page (first block 0).
struct MmPage {
    std::string text;
    bool empty = false;
};

// MultiMate 4.0: word tables in block 1 (page index) and block 2 (allocation table), text from block 3.
Bytes mm4Document(const std::vector<MmPage>& pages, unsigned pitch = 0);
// MultiMate 3.6 and Advantage II: byte tables in the header area, text from block 2. The font code is 0 for
// 3.6 and a capital letter for Advantage II.
Bytes mm36Document(const std::vector<MmPage>& pages, unsigned fontCode = 0);

}  // namespace vistrel::test
