// The sources that one run's audio, video and attachment elements have used:
// each source belongs to the first element that was accepted with it.
#pragma once

#include <map>
#include <string>

class UsedNames {
  public:
    // What used a source: a kind chosen by the caller and the ID of the
    // record it made.
    struct Use {
        int kind = 0;
        int id = 0;
    };

    // 0 when the name is new (it is recorded with its use), 1 when it was
    // already used (nothing changes).
    int registerUniqueName(const std::string& name, const Use& use);
    // The use recorded for the name; null when it was not used.
    const Use* find(const std::string& name) const;

  private:
    std::map<std::string, Use> uses;
};
