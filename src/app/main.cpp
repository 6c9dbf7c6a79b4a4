// Program entry: the single-instance rule, the hand-over of a second start, and the main window.
#include "Startup.h"

int main(int argc, char* argv[]) {
    return mainform::RunProgram(argc, argv);
}
