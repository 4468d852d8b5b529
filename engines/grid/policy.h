// What sets the spreadsheet engine and the database engine apart: one table per engine, read by the grid core,
// so that the two modules are the same code over different models.
#pragma once

#include <memory>

#include "engines/grid/model.h"
#include "engines/grid/options.h"

namespace vistrel::grid {

enum class ModelKind { Cells, Fields };

struct GridPolicy {
    const char* displayName;  // "Spreadsheet", "Database": also the name of the option block
    ModelKind model;
    WORD sectionType;
    // Headings: the spreadsheet's row headings start one pixel left of the window, the database's at its edge.
    int rowHeadingLeft;
    bool verticalGridlines;  // between columns on screen
    bool runOverSearch;      // text running in from cells outside a repainted range
    bool wholeCellOpaque;    // the opaque rectangle of a text covers its cell; otherwise only the text
    bool rowHeadingsInPrint;
    bool defaultUnknownMessages;  // private messages it does not know go to DefWindowProc
    bool headingsInCopies;        // the writers may put a first row of field names
    // The option dialogs' captions and help topics.
    const char* displayCaption;
    const char* printCaption;
    const char* clipboardCaption;
    const char* printHeadingsLabel;
    WORD printHelp, clipboardHelp, displayHelp;
    GridOptions (*options)();
};

extern const GridPolicy kSheetPolicy;
extern const GridPolicy kDatabasePolicy;

inline std::unique_ptr<GridModel> makeModel(const GridPolicy& p, HGLOBAL block, WORD section) {
    return p.model == ModelKind::Cells ? makeCellModel(block, section) : makeFieldModel(block, section);
}

}  // namespace vistrel::grid
