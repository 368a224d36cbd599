#pragma once

namespace quorlin::bench {

// Makes the windows of a bench program open on Qt's offscreen platform, unless QT_QPA_PLATFORM
// already names one (a run on a display, say). Called in main before the application is made.
void use_offscreen_platform();

}  // namespace quorlin::bench
