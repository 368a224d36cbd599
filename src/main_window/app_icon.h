#pragma once

#include <QIcon>

namespace quorlin {

// The program's icon, drawn from its SVG at the usual icon sizes. Rendering it here does not depend
// on Qt's SVG icon plugin being found at run time.
QIcon app_icon();

}  // namespace quorlin
