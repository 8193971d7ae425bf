#include "completion_scripts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli_option_table.h"

namespace charart::cli {

namespace {

const char* const kMadeBy = "# Made from charart-cli's option table by charart-option-docs; edit the table.\n";

// Inside '...' for sh-like shells.
std::string singleQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Inside '...' for fish, which takes \' and \\ there and has no '\''.
std::string fishQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string withBackslashBefore(std::string_view text, std::string_view specials)
{
    std::string escaped;
    for (const char c : text) {
        if (specials.find(c) != std::string_view::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string names(const OptionRow& option, std::string_view separator)
{
    std::string text;
    if (option.shortName)
        text += "-" + std::string(1, option.shortName) + std::string(separator);
    return text + "--" + std::string(option.longName);
}

}  // namespace

std::string bashCompletion()
{
    std::string script = "# bash completion for charart-cli                          -*- shell-script -*-\n";
    script += kMadeBy;
    script +=
        "\n"
        "_charart_cli()\n"
        "{\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s || return\n"
        "\n"
        "    case $prev in\n";
    // Options whose values complete alike share one branch.
    std::vector<std::pair<std::string, std::string>> branches;  // patterns, body
    std::string all;
    for (const OptionRow& option : options()) {
        all += (all.empty() ? "" : " ") + names(option, " ");
        if (option.valueName.empty())
            continue;
        std::string body;
        if (option.completesFiles)
            body += "            _filedir\n";
        const std::vector<ValueChoice> choices = choicesOf(option);
        if (!choices.empty()) {
            std::string words;
            for (const ValueChoice& choice : choices)
                words += (words.empty() ? "" : " ") + choice.value;
            body += "            COMPREPLY+=($(compgen -W " + singleQuoted(words) + " -- \"$cur\"))\n";
        }
        const auto same = std::find_if(branches.begin(), branches.end(), [&](const auto& b) { return b.second == body; });
        if (same == branches.end())
            branches.emplace_back(names(option, " | "), body);
        else
            same->first += " | " + names(option, " | ");
    }
    for (const auto& [patterns, body] : branches)
        script += "        " + patterns + ")\n" + body + "            return\n            ;;\n";
    script +=
        "    esac\n"
        "\n"
        "    $split && return\n"
        "\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W " + singleQuoted(all) + " -- \"$cur\"))\n"
        "    fi\n"
        "} &&\n"
        "    complete -F _charart_cli charart-cli\n";
    return script;
}

std::string zshCompletion()
{
    std::string helpers;
    std::string argumentLines;
    for (const OptionRow& option : options()) {
        const bool takesValue = !option.valueName.empty();
        const bool exits = option.id == OptionId::Help || option.id == OptionId::Version;
        // "(- *)" ends completion after --help and --version; otherwise an
        // option given once is not offered again.
        std::string exclusions = exits ? "- *" : names(option, " ");
        std::string excluded = "(" + exclusions + ")";
        std::string description = "[" + withBackslashBefore(option.summary, "[]:\\") + "]";
        std::string action;
        if (takesValue) {
            const std::string valueName = withBackslashBefore(std::string(option.valueName), ":");
            std::string choices;
            for (const ValueChoice& choice : choicesOf(option))
                choices += (choices.empty() ? "((" : " ") + withBackslashBefore(choice.value, " :\\()") + "\\:" +
                           withBackslashBefore(choice.meaning, " :\\()");
            if (!choices.empty())
                choices += "))";
            action = ":" + valueName + ":";
            if (option.completesFiles && !choices.empty()) {
                // Both the choices and file names: a helper offers the two.
                const std::string helper = "_charart_cli_" + std::string(option.longName);
                helpers += helper + "() {\n    _alternative " + singleQuoted("choices:" + valueName + ":" + choices) +
                           " " + singleQuoted("files:file:_files") + "\n}\n\n";
                action += helper;
            } else if (option.completesFiles) {
                action += "_files";
            } else if (!choices.empty()) {
                action += choices;
            } else {
                action += " ";
            }
        }
        std::string line;
        if (option.shortName) {
            line = singleQuoted(excluded) + "{-" + std::string(1, option.shortName) + (takesValue ? "+" : "") + ",--" +
                   std::string(option.longName) + (takesValue ? "=" : "") + "}" +
                   singleQuoted(description + action);
        } else {
            // "=-": the value only after "=", and it may be left out.
            const std::string equals = !option.implied.empty() ? "=-" : takesValue ? "=" : "";
            line = singleQuoted(excluded + "--" + std::string(option.longName) + equals + description + action);
        }
        argumentLines += "    " + line + " \\\n";
    }
    return "#compdef charart-cli\n" + std::string(kMadeBy) + "\n" + helpers + "_arguments -s -S \\\n" + argumentLines +
           "    '*:text: '\n";
}

std::string fishCompletion()
{
    std::string script = "# fish completion for charart-cli\n";
    script += kMadeBy;
    // The words of the text are free: no file names unless an option asks.
    script += "\ncomplete -c charart-cli -f\n";
    for (const OptionRow& option : options()) {
        std::string line = "complete -c charart-cli";
        if (option.shortName)
            line += " -s " + std::string(1, option.shortName);
        line += " -l " + std::string(option.longName);
        if (!option.valueName.empty())
            line += option.completesFiles ? " -r -F" : " -x";
        if (const std::vector<ValueChoice> choices = choicesOf(option); !choices.empty()) {
            std::string words;
            for (const ValueChoice& choice : choices)
                words += (words.empty() ? "" : " ") + withBackslashBefore(choice.value, " \\'\"") + "\\t" +
                         withBackslashBefore(choice.meaning, " \\'\"");
            line += " -a " + fishQuoted(words);
        }
        line += " -d " + fishQuoted(option.summary);
        script += line + "\n";
    }
    return script;
}

}  // namespace charart::cli
