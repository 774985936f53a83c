// The output package as a libzip archive that is written into a temporary file
// of our own beside the output path and renamed into place when the archive
// is closed. Until then an earlier file at the output path stays as it was,
// and the temporary file is registered so that an interrupt removes it; a
// failed or discarded archive removes it too.
#pragma once

#include <zip.h>

#include <string>

// A new, empty archive for the output path; whatever is at the path now is
// never read, and nothing is written before the archive is closed. Null when
// libzip cannot be opened or cannot make the archive, with the reason in why.
// Closing it writes "<output>.part-XXXXXX" in the output's folder and renames
// it to the output path; a failure there is reported with its reason
// (zip_strerror), such as "Failure to create temporary file: Permission
// denied" or "Write error: No space left on device".
zip_t* openOutputArchive(const std::string& outputPath, std::string& why);
