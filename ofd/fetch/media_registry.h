// The sources fetched for the package, by kind: the ID of the record made for
// each, so that a source used again is fetched once. A local file is known by
// where it lies beneath the template folder as well as by its text, so that it
// is stored once however its path is spelled ("a.png", "./a.png", a link to
// it). The same text under another kind is another resource.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

class Loader;

class MediaRegistry {
  public:
    // The ID registered for the kind and source text; else, for a local
    // source (resolved by the loader, when there is one), the ID of the same
    // file under another spelling, which this text then shares. Empty when
    // the source is new: localPath is then where the file lies ("" for a
    // remote source, a data URL or a file that is not there), for add.
    std::optional<int> find(const std::string& type, const std::string& source,
                            const Loader* loader, std::string& localPath);
    // Registers the ID of a new source for its text and, with a localPath,
    // for its file.
    void add(const std::string& type, const std::string& source, const std::string& localPath,
             int id);

    // Entries by kind and text, and by kind and file: their number, and
    // whether there is one for the kind and text.
    size_t size() const { return ids.size(); }
    size_t count(const std::pair<std::string, std::string>& typeAndSource) const {
        return ids.count(typeAndSource);
    }

  private:
    // By kind and source text, and by kind and a NUL before the path of a
    // local file: the key of a path cannot clash with a source text, as no
    // source begins with a NUL.
    std::map<std::pair<std::string, std::string>, int> ids;
};
