// Why a link could not be opened or stopped working. One value per cause a
// user can act on; LinkErrorText() gives the sentence the CLI prints after the
// file name and the GUI writes to the output pane.
#pragma once

#include "model/link_error_kind.h"

namespace nlt {


// English text without a trailing full stop, e.g. "port busy: another program is using it".
const char* LinkErrorText(LinkError error);

// The cause behind an errno value left by open() or flock().
LinkError LinkErrorFromErrno(int err);
// The cause behind an errno value left by connect().
LinkError LinkErrorFromConnectErrno(int err);

}  // namespace nlt
