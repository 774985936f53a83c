// Syntax settings of the template language: delimiters and whitespace control.
#pragma once

#include <string>

namespace tmpl {

struct LexerConfig {
    std::string expressionOpen = "{{";
    std::string expressionOpenForceLstrip = "{{-";
    std::string expressionClose = "}}";
    std::string expressionCloseForceRstrip = "-}}";

    std::string statementOpen = "{%";
    std::string statementOpenNoLstrip = "{%+";
    std::string statementOpenForceLstrip = "{%-";
    std::string statementClose = "%}";
    std::string statementCloseForceRstrip = "-%}";

    std::string commentOpen = "{#";
    std::string commentOpenForceLstrip = "{#-";
    std::string commentClose = "#}";
    std::string commentCloseForceRstrip = "-#}";

    // A line starting with this runs a statement to the end of the line; empty turns it off.
    std::string lineStatement = "##";

    // Remove the first newline after a statement or comment.
    bool trimBlocks = false;
    // Remove spaces and tabs between the start of a line and a statement or comment.
    bool lstripBlocks = false;
};

}  // namespace tmpl
