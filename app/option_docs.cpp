#include "option_docs.h"

#include "cli_option_table.h"
#include "charart/settings.h"

namespace charart::cli {

namespace {

// scdoc takes * and _ as emphasis and \ as its escape.
std::string scdocText(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '*' || c == '_' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string manOptions()
{
    std::string text;
    for (const OptionRow& option : options()) {
        if (option.shortName)
            text += "*-" + std::string(1, option.shortName) + "*, ";
        text += "*--" + std::string(option.longName) + "*";
        if (!option.implied.empty())
            text += "[=_" + std::string(option.valueName) + "_]";
        else if (!option.valueName.empty())
            text += " _" + std::string(option.valueName) + "_";
        text += "\n\t" + scdocText(option.details) + "\n\n";
    }
    text.pop_back();
    return text;
}

std::string manFontList()
{
    // A table without borders: the letter, then the face name.
    std::string text;
    for (const FontEntry& entry : kFontTable)
        text += (text.empty() ? "|[ *" : "|  *") + std::string(entry.itemText.substr(0, 1)) + "*\n" +
                (text.empty() ? ":[ " : ":  ") + std::string(entry.faceName) + "\n";
    return text;
}

}  // namespace

std::string fillManualPage(std::string_view scdocTemplate)
{
    std::string page;
    while (!scdocTemplate.empty()) {
        const std::size_t end = scdocTemplate.find('\n');
        const std::string_view line = scdocTemplate.substr(0, end);
        if (line == "%OPTIONS%")
            page += manOptions();
        else if (line == "%FONTS%")
            page += manFontList();
        else
            page += std::string(line) + "\n";
        scdocTemplate.remove_prefix(end == std::string_view::npos ? scdocTemplate.size() : end + 1);
    }
    return page;
}

std::string readmeOptionTable()
{
    std::string table = "| option | meaning |\n|---|---|\n";
    for (const OptionRow& option : options()) {
        std::string details;
        for (const char c : option.details)
            details += c == '|' ? std::string("\\|") : std::string(1, c);
        table += "| `" + optionSignature(option) + "` | " + details + " |\n";
    }
    return table;
}

}  // namespace charart::cli
