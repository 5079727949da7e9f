// Standard input, output and error as the process was given them.
#pragma once

namespace label_edges {

// Gives each of descriptors 0, 1 and 2 that is closed at start /dev/null, opened the other way
// round (standard input for writing, output and error for reading), so that reading or writing
// it fails as on a closed descriptor, "Bad file descriptor", and no file the run opens takes
// its number and is taken for it. Called first thing.
void holdClosedStandardStreams();

} // namespace label_edges
