/* show_view FILE: shows the file in a view window of its own until the window is closed (Ctrl+Q, or the window
 * manager's close). Needs an X display: DISPLAY names it. Exit status 0 when the window was shown and closed,
 * 1 when no display can be reached or no window can be made. */
#include <stdio.h>
#include <vistrel/viewwindow.h>

int main(int argc, char** argv) {
    char why[256] = "";
    if (argc != 2) {
        fputs("usage: show_view FILE\n", stderr);
        return 2;
    }
    if (TevViewerRun(argv[1], why, (int)sizeof why) != 0) {
        fprintf(stderr, "show_view: %s: %s\n", argv[1], why);
        return 1;
    }
    return 0;
}
