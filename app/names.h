// Sources that may be used only once per run (audio, video, attachments).
#pragma once

#include <set>
#include <string>

extern std::set<std::string> usedNames;

// 0 when the name is new (it is recorded), 1 when it was already used.
int registerUniqueName(const std::string& name);
