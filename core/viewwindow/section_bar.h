// The section bar of a view.
#pragma once

#include "core/viewwindow/view_window.h"

namespace vistrel::view {

// The bar's width on a view window cx pixels wide; 0 while it is hidden.
int sectionBarWidth(const ViewContext& v, int cx);
void layoutSectionBar(ViewContext& v, int width, int y);
void paintSectionBar(ViewContext& v, HDC dc);
// WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP of the view window.
void sectionBarMouse(ViewContext& v, UINT message, POINT p);

}  // namespace vistrel::view
