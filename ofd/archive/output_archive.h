// The output package as a libzip archive that is written into a temporary file
// of our own beside the output path and renamed into place when the archive
// is closed. Until then an earlier file at the output path stays as it was,
// and the temporary file is registered so that an interrupt removes it; a
// failed or discarded archive removes it too.
#pragma once

#include <zip.h>

#include <optional>
#include <string>

// Why the output path cannot take the package: it exists and is not a
// regular file after symbolic links are followed ("a directory", "a
// character device", "a FIFO", ...), and renaming the package over it would
// replace a device or a pipe that others use. nullopt when it is missing or
// a regular file.
std::optional<std::string> outputPathRefusal(const std::string& outputPath);

// Why the output's folder cannot take the package, known before any work:
// "does not exist" (nor as a folder, when a part of the path is a file), or
// "cannot be used (<the system's reason>)". nullopt when it is a folder.
std::optional<std::string> outputFolderRefusal(const std::string& outputPath);

// A new, empty archive for the output path; whatever is at the path now is
// never read, and nothing is written before the archive is closed. Null when
// libzip cannot make the archive, with the reason in why.
// Closing it writes "<output>.part-XXXXXX" in the output's folder (the
// output's name cut so that the whole name fits the file system) and renames
// it to the output path, unless the path has meanwhile become something
// other than a regular file; a failure there is reported with its reason
// (zip_strerror), such as "Failure to create temporary file: Permission
// denied" or "Write error: No space left on device".
zip_t* openOutputArchive(const std::string& outputPath, std::string& why);
