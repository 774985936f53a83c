#include "template/render.h"

#include "app/error_policy.h"

std::string renderTemplateFile(const std::string& templatePath, const FifoJson& data) {
    tmpl::Environment env;
    env.setErrorHandler([](const tmpl::Error& error) {
        templateErrorExit(error.message, error.line, error.column);
    });
    bind_fun(env);
    const tmpl::Template parsed = env.parseFile(templatePath);
    if (!parsed.valid()) return {};  // not reached: the handler ends the run
    std::optional<std::string> html = env.render(parsed, data);
    return html ? std::move(*html) : std::string();
}
