// bind_fun and the include callback.
#include "base/logger.h"
#include "template/functions.h"

// Sets the delimiters before anything is parsed, since they decide how a template's text is read;
// configureTemplateStage calls it first.
void bind_fun(tmpl::Environment& env) {
    env.setTrimBlocks(true);
    env.setLstripBlocks(true);
    env.setExpression("{{", "}}");
    env.setComment("{#", "#}");
    env.setStatement("{%", "%}");
    env.setLineStatement("##");
    env.addCallback("now", 1, nowCallback);
    env.addCallback("rmb", 1, rmbCallback);
    env.addCallback("randcn", 1, randcnCallback);
    env.addCallback("dgroup", 1, dgroupCallback);
    env.setIncludeCallback(includeCallback);
    env.addVoidCallback("log", 1, logCallback);
    env.addCallback("firststr", 2, firststrCallback);
    env.addCallback("substr", 3, substrCallback);
}

// Always returns a text, never nullopt: the include renders as "not found <name>", and the path is
// ignored.
std::optional<std::string> includeCallback(const std::string& /*path*/, const std::string& name) {
    logErrorFormat("template include error:%s", name.c_str());
    return "not found " + name;
}
