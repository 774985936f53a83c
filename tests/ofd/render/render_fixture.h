// Lays out and renders HTML as a conversion does, for the tests of the render
// walk and its builders. The suite's environment (render_environment.cpp)
// sets up the process-wide configuration and a log file.
#pragma once

#include <memory>
#include <string>

#include "layout/layout_result.h"
#include "ofd/model/document.h"
#include "ofd/model/ofd_root.h"
#include "run/layout_pipeline.h"

namespace rendertest {

struct Rendered {
    std::unique_ptr<OFDRoot> root = std::make_unique<OFDRoot>();
    std::unique_ptr<LayoutResult, decltype(&destroyLayoutResult)> layout{nullptr,
                                                                         &destroyLayoutResult};
    Document& document() const { return *root->document; }
};

// The loader is not needed: nothing fetched is waited for.
Rendered render(const std::string& html);

// True once the suite's log holds the text (the writer thread appends lines
// a moment after they are logged: waits up to five seconds for it).
bool logHas(const std::string& part);

}  // namespace rendertest
