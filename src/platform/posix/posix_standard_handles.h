// The standard handles of a POSIX process at its start.
#pragma once

namespace quorvelt {

// Puts the null device on each of descriptors 0, 1 and 2 that the process
// was started without.  A file opened later can then never take the
// descriptor of a standard handle: with standard output closed, the image
// would otherwise be descriptor 1 and its patch would go where the dialogue
// goes.  A closed standard input reads as an empty one, a closed standard
// output loses what is written to it.
void keep_standard_handles_open();

}  // namespace quorvelt
