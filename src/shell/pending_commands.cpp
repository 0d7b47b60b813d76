// Menu items whose commands are not built yet do nothing.
#include "shell/commands.h"

namespace nodlux {

void AnalyseCommand(Program&) {}
void GraphCommand(Program&) {}
bool ProbeGraphics(Program&) {
    return false;
}

} // namespace nodlux
