// The template's folder, opened once as a run starts: local sources are found
// and read beneath it and never outside it, however their names change while
// the run goes on. A source is taken relative to the folder even when it
// begins with "/"; "..", absolute links and links that climb out are refused.
#pragma once

#include <string>

#include "beneath/beneath.h"

class LocalFolder {
  public:
    // The folder at dir ("" is the working directory).
    explicit LocalFolder(const std::string& dir);

    // The file the source names, as found beneath the folder: its path
    // relative to the folder with every link resolved, so that one file has
    // one path however the source spells it. "" when it cannot be opened.
    std::string resolve(const std::string& source) const;
    // Opens the file a source (or a resolved path) names for reading, without
    // waiting on a FIFO. A failure carries its errno: EXDEV when the path
    // would leave the folder.
    beneath::Descriptor open(const std::string& source) const;
    // The source as messages name it: the folder's path joined with it.
    std::string shown(const std::string& source) const;

  private:
    std::string dir;
    beneath::Descriptor folder;
    std::string path;  // where the folder lies (absolute, links resolved); "" when unknown
};
