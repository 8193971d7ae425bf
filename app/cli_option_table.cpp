#include "cli_option_table.h"

#include "charart/chat_width.h"
#include "charart/colours.h"
#include "charart/formats.h"
#include "charart/picture_file.h"
#include "charart/settings.h"

namespace charart::cli {

namespace {

template <typename Table>
std::string letterRange(const Table& table)
{
    return std::string(table.front().itemText.substr(0, 1)) + "-" + std::string(table.back().itemText.substr(0, 1));
}

}  // namespace

std::string fontLetters()
{
    return letterRange(kFontTable);
}

std::string sizeLetters()
{
    return letterRange(kSizeTable);
}

std::string sizePoints()
{
    return listed(kSizeTable, [](const SizeEntry& e) { return std::to_string(e.points); }, "or");
}

std::string chatWidthNames()
{
    return listed(kChatWidthTable, [](const ChatWidthEntry& e) { return std::string(e.name); }, "or");
}

namespace {

std::string appNames()
{
    return listed(kChatAppTable, [](const ChatAppEntry& e) { return std::string(e.name); }, "or");
}

std::string capText(const ChatAppEntry& e)
{
    return std::to_string(e.cap) + " " + std::string(countUnit(e.counting));
}

}  // namespace

std::string chatAppLines()
{
    std::string lines = "With --chat the art is a message a chat's trim leaves as it is: no blank row at\n"
                        "the top or the bottom, each row ending at its last ink piece (--keep-trailing\n"
                        "keeps the blanks), and a word joiner (U+2060, no width) before a first row\n"
                        "that starts with a blank and after a last row that ends with one.\n"
                        "\n"
                        "Chat apps for --chat APP: its width in pieces a line, and the most a message\n"
                        "holds (a line break counts; X weighs CJK characters, ■ and U+3000 two):\n";
    for (const ChatAppEntry& e : kChatAppTable) {
        std::string line = "  " + std::string(e.name);
        line.resize(12, ' ');
        line += std::to_string(e.pieces) + " a line, " + capText(e);
        lines += line + "\n";
    }
    return lines;
}

std::string chatAppTable()
{
    std::string table = "| --chat | app | pieces a line | the most a message holds |\n|---|---|---|---|\n";
    for (const ChatAppEntry& e : kChatAppTable)
        table += "| `" + std::string(e.name) + "` | " + std::string(e.meaning) + " | " + std::to_string(e.pieces) +
                 " | " + capText(e) + " |\n";
    return table;
}

std::string formatNames()
{
    return listed(kFormatTable, [](const FormatEntry& e) { return std::string(e.name); }, "or");
}

std::string ditherNames()
{
    return listed(kDitherTable, [](const DitherEntry& e) { return std::string(e.name); }, "or");
}

namespace {

std::vector<ValueChoice> fontChoices()
{
    std::vector<ValueChoice> choices;
    for (const FontEntry& entry : kFontTable)
        choices.push_back({std::string(entry.itemText.substr(0, 1)), std::string(entry.faceName)});
    return choices;
}

// The letters first, then the same sizes by their points.
std::vector<ValueChoice> sizeChoices()
{
    std::vector<ValueChoice> choices;
    for (const SizeEntry& entry : kSizeTable)
        choices.push_back({std::string(entry.itemText.substr(0, 1)), std::to_string(entry.points) + " points"});
    for (const SizeEntry& entry : kSizeTable)
        choices.push_back({std::to_string(entry.points), "size " + std::string(entry.itemText.substr(0, 1))});
    return choices;
}

std::vector<ValueChoice> chatChoices()
{
    std::vector<ValueChoice> choices;
    for (const ChatWidthEntry& entry : kChatWidthTable)
        choices.push_back({std::string(entry.name), std::to_string(entry.pieces) + " characters, " +
                                                        std::string(entry.meaning)});
    for (const ChatAppEntry& entry : kChatAppTable)
        choices.push_back({std::string(entry.name), std::string(entry.meaning) + ", " +
                                                        std::to_string(entry.pieces) + " characters, at most " +
                                                        capText(entry)});
    return choices;
}

std::vector<ValueChoice> formatChoices()
{
    std::vector<ValueChoice> choices;
    for (const FormatEntry& entry : kFormatTable)
        choices.push_back({std::string(entry.name), std::string(entry.meaning)});
    return choices;
}

// The colour names, each with the colour it stands for, after `first`.
std::vector<ValueChoice> colourChoices(std::vector<ValueChoice> first = {})
{
    for (const std::string_view name : colourNames())
        first.push_back({std::string(name), hexColour(*colourNamed(name))});
    return first;
}

std::vector<ValueChoice> inkChoices()
{
    return colourChoices({{"rainbow", "red to violet"}, {"picture", "the colours of the -b picture"}, {"glyph", "an emoji's own colours"}});
}

std::vector<ValueChoice> gradientChoices()
{
    std::vector<ValueChoice> choices;
    for (const GradientEntry& entry : kGradientTable)
        choices.push_back({std::string(entry.name), std::string(entry.meaning)});
    return choices;
}

std::vector<ValueChoice> ditherChoices()
{
    std::vector<ValueChoice> choices;
    for (const DitherEntry& entry : kDitherTable)
        choices.push_back({std::string(entry.name), std::string(entry.meaning)});
    return choices;
}

std::vector<ValueChoice> thresholdChoices()
{
    return {{"auto", "the Otsu threshold of the picture"}};
}

std::vector<ValueChoice> levelsChoices()
{
    return {{"auto", "stretch the tones to the full range"}, {"none", "keep the tones as they are"}};
}

std::vector<ValueChoice> colourWhenChoices()
{
    return {{"auto", "ansi in colour on a terminal"}, {"always", "ansi in colour"}, {"never", "ansi in reverse video"}};
}

std::vector<OptionRow> makeOptions()
{
    return {
        {OptionId::Font, 'f', "font", "CHOICE",
         fontLetters() + " from the font list, a face name, or a font FILE[:INDEX] (default F)",
         fontLetters() + " (either case), one of the eight faces of the font list that --list-fonts shows; the name "
         "of any face installed on the system; or a font file, FILE[:INDEX]: a path holding a slash or "
         "ending in .ttf, .otf, .ttc or .otc, with the face's index in a collection (default 0; an INDEX "
         "that is not a number from 0 is a usage error). "
         "Characters a face lacks come from other faces. A face name that no installed face has and "
         "the font configuration does not map draws in fontconfig's fallback face, with a warning "
         "naming it. A font file that cannot be read is a usage error. Default F (宋体).",
         fontChoices, true},
        {OptionId::Size, 's', "size", "CHOICE",
         sizeLetters() + ", the point size " + sizePoints() + ", or a smaller pixel cell such as 12px (default A)",
         sizeLetters() + " (either case), or the point size " + sizePoints() + ". The cells are " +
             listed(kSizeTable, [](const SizeEntry& e) { return std::to_string(e.cellPitch); }, "and") +
             " pixels square. Or a pixel cell, " + std::to_string(kSmallestPixelCell) + "px to " +
             std::to_string(kLargestPixelCell) + "px, for art narrower than size A's: cells of that many "
             "pixels, each character drawn in size A's proportion (16 pixels tall in 18) and from the face's "
             "own bitmap strike where it has one for that height; --ppi does not change it. Default A.",
         sizeChoices},
        {OptionId::Horizontal, 'H', "horizontal", "", "each line a band of cells, left to right",
         "Lay each line out as a band of cells, left to right, the bands top to bottom. Without it each "
         "line is a column of cells, top to bottom, and the columns run right to left with the first line "
         "rightmost, as vertical Chinese is written."},
        {OptionId::Chat, '\0', "chat", "WIDTH",
         "art that fits a chat: " + chatWidthNames() + ", an app (" + appNames() +
             "), or N full-width characters a line; sent as a chat message",
         "Make art that fits a chat whose lines hold WIDTH full-width characters: " +
             listed(kChatWidthTable, [](const ChatWidthEntry& e) {
                 return std::string(e.name) + " (" + std::to_string(e.pieces) + ", " + std::string(e.meaning) + ")";
             }, "or") +
             ", a chat app's name, or a number from " + std::to_string(kSmallestChatCell) + ". Each line of the text becomes a "
             "band of cells, left to right (as -H), wrapped into bands no wider than WIDTH pieces (as -w, "
             "counting pieces rather than columns); unless -s is given, the cell is the largest up to size "
             "A's that fits WIDTH at least once, a pixel cell of WIDTH pixels below 18. phone is a message "
             "bubble on a 390-pixel phone at a 17-pixel font, desktop a chat window's message column, both "
             "measured in Chromium (bench/chat_widths.py). Pasted into the chat, no row wraps. An app gives a width and "
             "the most a message holds, and the art takes the largest cell whose message fits both: " +
             listed(kChatAppTable, [](const ChatAppEntry& e) {
                 return std::string(e.name) + " (" + std::to_string(e.pieces) + " a line, " + capText(e) + ")";
             }, "and") +
             "; a line break counts one, LINE counts UTF-16 code units and X weighs CJK characters, ■ and U+3000 "
             "two. Chats trim white space, U+3000 included, from both ends of a message, so the art is "
             "written as a message that arrives the same: no all-blank row at the top or the bottom, each row "
             "ending at its last ink piece (a chat's bubble is left-aligned, so nothing moves; --keep-trailing "
             "keeps the blanks), and a word joiner (U+2060, no white space and no width, so every piece keeps "
             "its one em) before a first row that starts with white space and after a last row that ends with "
             "it. The text format only; pipes and files get the same. With --dots, WIDTH counts braille "
             "characters, which chats draw narrower than a full width: " +
             listed(kBrailleChatWidthTable, [](const ChatWidthEntry& e) {
                 return std::string(e.name) + " holds " + std::to_string(e.pieces);
             }, "and") +
             ", measured the same way, and an app takes its chat's braille width. With -w it is a usage error.",
         chatChoices},
        {OptionId::Limit, '\0', "limit", "N",
         "the most a --chat message may hold, counted as the app counts (else in characters)",
         "With --chat, the most the message may hold: counted as the app named counts (see --chat), or "
         "else in characters (Unicode code points), a line break between rows counting one. The art takes "
         "the largest cell whose message fits, down to a pixel cell of " + std::to_string(kSmallestChatCell) +
             " pixels; a limit at or above the art's length changes nothing. With an app, the smaller of its "
             "cap and N holds. When even the shortest art does not fit, the run fails with status 1, saying "
             "how long that art is. With -s the cell is kept, and a message over N fails. Without --chat it is "
             "a usage error."},
        {OptionId::KeepTrailing, '\0', "keep-trailing", "",
         "with --chat, keep the blanks after each row's last ink piece",
         "With --chat, keep each row's blanks after its last ink piece, and the blank rows between bands, "
         "so that every row has the same number of pieces (the last row is still guarded against the chat's "
         "trimming). Without --chat it is a usage error."},
        {OptionId::Dots, '\0', "dots", "", "braille art: each character 2 × 4 dots (U+2800 to U+28FF)",
         "Make braille art: each character is a braille pattern, U+2800 to U+28FF, whose eight dots, two "
         "across and four down, are eight pieces of the art, a dot raised where the piece is ink. A picture "
         "keeps eight times the detail a piece a character gives, dithered as pieces are; a text is drawn as "
         "ever, eight dots a character. A braille character takes one column, so -w 40 gives 40 characters, "
         "80 dots across, and --chat counts braille characters (see --chat). The blank pattern U+2800 is no "
         "white space, so a chat's trim keeps it. Braille lines up where every pattern takes one advance, as "
         "in DejaVu Sans, the face Debian's fontconfig gives them (bench/braille_advances.py). With --ink, "
         "each character takes its colour, with --ink picture the mean of its raised dots' colours; svg "
         "draws each raised dot as a circle. It does not go with --fg, --bg or --ramp."},
        {OptionId::Width, 'w', "width", "COLUMNS",
         "most display columns a row may take (0: no limit); with --fit -w 40 is 20 pieces of ■ and U+3000, "
         "or 40 --dots characters",
         "The most display columns a row of art may take, each pixel counting as the wider of the two fill "
         "strings in the current locale (■ takes 1 column, the ideographic space 2), or as 2 for --format "
         "ansi, or half a column for --dots, whose characters take one column and hold two pieces across. "
         "So with --fit, -w 40 makes a picture 20 pieces across with the default ■ and U+3000, 40 with "
         "--fg '#' --bg ' ', and 80 dots, 40 characters, with --dots. With -H a line that "
         "does not fit wraps onto the next band; without it, columns that do not fit start a new block of "
         "columns below. A band or block always holds at least one cell. 0 means no limit. Default: when "
         "the art goes to standard output and that is a terminal, its width (as the terminal reports it, "
         "else $COLUMNS); otherwise no limit."},
        {OptionId::Foreground, '\0', "fg", "STRING",
         "string for ink pixels (default \"■\"; on a terminal where ■ is narrower than U+3000, \"〓\", which "
         "pastes aligned into a chat; text and html)",
         "The string written for each ink pixel by the text and html formats. Default ■ (U+25A0). It may "
         "be empty. When standard output is a terminal and none of --fg, --bg and --format is given, the "
         "default pair is one that lines up there and still lines up when copied off the screen into a chat "
         "in a CJK font: ■ and the ideographic space when the locale gives them the same width; otherwise 〓 "
         "(U+3013) and the ideographic space, both two columns wide in the terminal and both one full width "
         "in every CJK face; where the locale cannot tell their widths or the character set lacks them, ## "
         "for ink and two spaces for blank. A pipe or a file always gets ■ and the ideographic space, and "
         "so does --copy."},
        {OptionId::Background, '\0', "bg", "STRING",
         "string for blank pixels (default U+3000, or two spaces where the default --fg is ##; text and "
         "html)",
         "The string written for each blank (pure white) pixel by the text and html formats. Default one "
         "ideographic space (U+3000), or two spaces on a terminal where --fg's default is ## (see --fg). "
         "It may be empty."},
        {OptionId::Format, '\0', "format", "FORMAT", formatNames() + "; text by default",
         "What to write. text: the rows as they are, in the --encoding character set; chat windows with "
         "CJK fonts show the default strings square, but most Linux terminals give ■ one column and U+3000 "
         "two, so on a terminal the defaults give way to 〓 and U+3000, which line up there and in a chat "
         "(see --fg), and fill strings "
         "chosen with --fg and --bg that will not line up bring a warning suggesting the next format. ansi: two spaces a pixel "
         "with ink in reverse video, which lines up in any terminal with any font. html: a UTF-8 web page "
         "whose one pre element holds the rows, styled to line up in a browser. svg: a picture with one black "
         "rectangle for each run of ink pixels, one unit a pixel; a text that draws no pixels (\"\", only "
         "line breaks) makes no picture and fails with status 1. ansi and svg do not use --fg and --bg. "
         "The title of the html page and the svg picture is the text on one line, its first 80 "
         "characters, without control characters and non-characters.",
         formatChoices},
        {OptionId::Scale, '\0', "scale", "N", "draw each piece of an svg N units wide (default 1)",
         "With --format svg, give each piece N units each way, 1 to 1000: the picture's width and height "
         "grow N times while its drawing stays the same, so browsers and rsvg-convert show it N times "
         "larger, still sharp. Default 1, a unit a piece. Any other format refuses it.",
         {}},
        {OptionId::Ink, '\0', "ink", "COLOURS", "ink colour for ansi, html and svg: a name, #rrggbb, a list, "
         "rainbow, picture or glyph",
         "The colour of the ink in the ansi, html and svg formats: a CSS colour name or #rrggbb; a "
         "comma-separated list of them, a gradient across the art from the first colour to the last (see "
         "--gradient); rainbow, the gradient of the rainbow's seven colours; or picture, each ink pixel the "
         "colour of the -b picture's pixel under it (the drawn text, and ink outside the picture, black; with "
         "--fit, a flat picture is ink wherever it is not near the paper's colour, see --fit); or "
         "glyph, each ink pixel the colour of the glyph drawn there: a colour emoji's own, black for any other. "
         "Text stays plain text, with a warning. When standard output is a terminal and neither --format "
         "nor --color=never is given, colours choose the ansi format.",
         inkChoices},
        {OptionId::Gradient, '\0', "gradient", "AXIS", "horizontal, vertical or diagonal (default horizontal)",
         "Which way a gradient of --ink colours runs: horizontal (left to right, the default), vertical (top "
         "to bottom) or diagonal (top left to bottom right).",
         gradientChoices},
        {OptionId::Paper, '\0', "paper", "COLOUR", "background colour for ansi, html and svg",
         "The colour under the art, a CSS colour name or #rrggbb, in the ansi, html and svg formats. Without "
         "it, ansi keeps the terminal's background, the html page the browser's and the svg picture is "
         "white.",
         [] { return colourChoices(); }},
        {OptionId::Colour, '\0', "color", "WHEN", "colour ansi: auto, always or never (default auto)",
         "Whether the ansi format shows the --ink and --paper colours. auto, the default: only when "
         "standard output is a terminal, TERM is not dumb and NO_COLOR is not set (or empty). always: also "
         "in a pipe or a file; --color alone means always. never: reverse video, as without colours. Colour is 24-bit when "
         "COLORTERM is truecolor or 24bit, else the nearest colours of the 256-colour palette. The html and "
         "svg formats always carry the chosen colours. --colour is the same option.",
         colourWhenChoices, false, "always", "colour"},
        {OptionId::Output, 'o', "output", "FILE", "write to FILE instead of standard output",
         "Write to FILE instead of standard output; - is standard output. FILE is written to a temporary "
         "file beside it and replaced only when the whole run succeeded, so a failure or a signal leaves "
         "it as it was; when no temporary file can be made in its folder (a read-only folder), FILE is "
         "another user's in a sticky folder such as /tmp, or FILE is a mount point, the run fails before "
         "anything is written and FILE is not touched. An existing FILE that is not a regular file (a device, a FIFO) is written in "
         "place, and so is a file the program was started with open for writing (/dev/stdout or /dev/fd/N "
         "redirected to a file): the art goes after what that file holds, as with -o -. A symbolic link "
         "is followed and stays a link, also one that points at nothing yet, whose target is then made; a "
         "loop of links is an error. Naming the --image file, the --background picture, the --font file or "
         "standard input, by any name, is a usage error.",
         {}, true},
        {OptionId::Copy, '\0', "copy", "", "also put the art on the clipboard, as a pipe gets it, to paste into a chat",
         "Also put the art on the clipboard, in the form a pipe gets: ■ and the ideographic space unless --fg "
         "and --bg say otherwise, UTF-8, rows ending as --crlf says, in the --format given (text without one). "
         "On Wayland it goes through wl-copy, on X11 through xclip or else xsel, which serve it after the "
         "program has exited; over SSH, or with neither, through the terminal's OSC 52 sequence, which most "
         "terminals put on the clipboard of the machine they run on; art of more than 74,994 bytes, past the "
         "100,000-byte sequence many terminals stop at, is not sent that way, and the run says so and fails "
         "with status 1. A line on standard error says how many "
         "rows were copied and how, and how long the message is: in characters, or as the --chat app counts, "
         "and then whether it fits the app's cap or --limit. With no clipboard to reach, the run fails with status 1 before any art "
         "is written. The art still goes to standard output, or to the --output file."},
        {OptionId::BackgroundFile, 'b', "background", "FILE",
         "draw on this picture (BMP, PNG, JPEG, GIF or WebP) instead of a blank surface",
         "Draw on this picture, the grid laid from its top-left corner: a BMP, PNG, JPEG, GIF (its first "
         "frame) or WebP (the first frame of an animation), told apart by their content, not their names; "
         "content that is none of the others is read as a BMP. A pixel less than half opaque is paper, "
         "pure white; every other pixel that is not pure white is ink, unless --fit, --threshold, --dither "
         "or --outline makes the picture's tones ink and paper. The picture bounds the surface, and "
         "cells and pixels outside it read as ink. Without it the surface is pure white and exactly as "
         "wide and as tall as the grid, so a drawing saved with --image holds the art and no margin. A "
         "picture of more than 64 megapixels is refused before it is loaded, and a damaged one fails with "
         "a line naming the file and what is wrong. FILE - is a file called -; an empty FILE is a usage "
         "error.",
         {}, true},
        {OptionId::Threshold, '\0', "threshold", "PERCENT",
         "with -b: a pixel darker than PERCENT of white is ink, the rest paper; auto: the Otsu threshold",
         "With -b, a pixel whose brightness (its luma, 0.299 red + 0.587 green + 0.114 blue) is below "
         "PERCENT of white's is ink, keeping its colour, and every other pixel is paper, pure white; PERCENT "
         "is a whole number from 0 to 100. auto cuts at Otsu's threshold instead, the brightness that parts "
         "the picture's pixels into two groups as distinct as they can be. Without it only a pure white "
         "pixel is paper, unless --fit makes the tones ink and paper; --threshold 100 keeps that rule with "
         "--fit. It does not go with --dither or --outline. Without -b it is a usage error.",
         thresholdChoices},
        {OptionId::Fit, '\0', "fit", "",
         "with -b: scale the picture to the width, show all of it and give it its tones",
         "With -b, scale the picture, keeping its aspect ratio, to as many pixels across as the width "
         "(see -w) has room for pieces, and make the art large enough to show all of the picture, "
         "however little the text covers: charart-cli --fit -w 80 -b photo.jpg '' turns a photograph into art "
         "80 columns wide. Unless --threshold, --dither or --outline says otherwise, the scaled picture's "
         "tones become ink and paper by themselves: a photograph is dithered (Floyd–Steinberg), so that "
         "its pieces of ink are as dense as it is dark, while a flat picture (a logo, a drawing, a "
         "screenshot of text) is cut at Otsu's threshold, so its flat areas stay clean. A picture is flat "
         "when its 16 most common colours cover at least 85 % of it, colours alike when each channel "
         "agrees in its top 5 bits (32 levels), so JPEG's noise does not count; a photograph's light and "
         "grain spread it over many more. Its 16 most common brightness levels, of 256, must also cover 70 %, "
         "and the 15 after the commonest a third of the rest: a grey picture has few such colours whatever it "
         "shows, but a grey photograph's tones spread over a run of levels where a drawing's stand at a few, "
         "even on a plain ground such as an x-ray's black, so a photograph and its one-channel copy are alike. "
         "With --ink picture, a flat picture is not cut: every pixel whose colour is more than 24 levels (of "
         "255) from the paper's in any channel (--paper, else white) is ink in its own colour, so a picture "
         "of two colours and no white keeps both. With no width "
         "limit the picture keeps its size and still shows whole. The text is drawn on the scaled "
         "picture, over the tones. Without -b it is a usage error."},
        {OptionId::Dither, '\0', "dither", "METHOD",
         "with -b: " + ditherNames() +
             " (a cut); with --fit by default floyd-steinberg, or none for a flat picture, one whose 16 "
             "commonest colours cover 85 %",
         "With -b, make the picture's tones ink and paper, so that the art is as dark where the picture "
         "is: floyd-steinberg, error diffusion, the finest tone, the default with --fit for a photograph; "
         "atkinson, error diffusion that passes on three quarters of the error, so light and dark areas "
         "come out cleaner; ordered, an 8×8 Bayer pattern, a regular texture that some chats show more "
         "cleanly; none, cut at Otsu's threshold, as --threshold auto. Given, it applies to flat pictures "
         "too. Without --fit the picture keeps its own size.",
         ditherChoices},
        {OptionId::Invert, '\0', "invert", "", "with -b: ink and paper swap roles",
         "With -b, swap ink and paper once the picture's tones are decided, for a light subject on a dark "
         "ground: every piece that would be paper is ink, in its pixel's colour, and every piece that "
         "would be ink is paper. The text is drawn over the picture as ink, unchanged."},
        {OptionId::Outline, '\0', "outline", "", "with -b: line art of the edges in the picture",
         "With -b, draw the picture's edges only, as line art: Sobel's gradient of the picture at the art's "
         "size, kept only along each edge's ridge so lines are one piece thick, then, as Canny does, edges "
         "above a high threshold (Otsu's over the gradient) and those joined to them above half of it. "
         "Flat areas are paper. It does not go with --threshold or --dither."},
        {OptionId::Levels, '\0', "levels", "MODE",
         "with -b: auto stretches the tones to the full range first; none keeps them",
         "With -b, what is done to the picture's tones before they become ink and paper. auto stretches "
         "them to the full range: the brightness below which the darkest 0.5 % of the picture lies becomes "
         "black, the one above which the lightest 0.5 % lies white, and those between are spread evenly, "
         "so a dark or a hazy photograph uses all of the art's tones. none keeps them as they are, the "
         "default (the art's tone then follows the photograph's own, see bench/README.md). Each channel is "
         "changed alike, so --ink picture shows the stretched colours.",
         levelsChoices},
        {OptionId::Brightness, '\0', "brightness", "N", "with -b: lighten by N % (or, below 0, darken) the tones",
         "With -b, add N percent of white to every tone, N from -100 to 100, after --levels and --contrast: "
         "100 makes the picture white, -100 black. Default 0.",
         {}},
        {OptionId::Contrast, '\0', "contrast", "N", "with -b: spread by N % (or, below 0, narrow) the tones",
         "With -b, spread the tones from middle grey, after --levels: by (100 + N) / 100 below 0, so -100 "
         "is flat grey, and by 100 / (100 - N) above, so 100 cuts at middle grey. N is a percent from -100 "
         "to 100; default 0.",
         {}},
        {OptionId::Gamma, '\0', "gamma", "G", "with -b: above 1 lightens the middle tones, below 1 darkens them",
         "With -b, make each tone t (0 to 1) t^(1 / G), last of the adjustments: above 1 the middle tones "
         "lighten, below 1 they darken, while black and white stay. G is a number from 0.1 to 10; default 1.",
         {}},
        {OptionId::Ramp, '\0', "ramp", "STRINGS",
         "strings for tone levels, darkest first, all as wide (text and html)",
         "Strings for tone levels, 2 to 16 of them, from the darkest to the lightest, separated by commas: the "
         "first is the ink, the last the blank, and a dither (see --dither and --fit) spreads the picture's "
         "tones over them all, so each piece is the string of its level. Every string must take as many columns "
         "as a chat's CJK font draws them (ASCII characters and halfwidth forms one, other characters two, "
         "as ■ and U+3000 are), or it is a usage error. The default is the pair ■ and U+3000. A ramp that "
         "stays aligned in CJK chat fonts: '■,＃,＋,丶,　' (the last an ideographic space): each string is "
         "one full width in Noto Sans CJK, WenQuanYi Zen Hei, AR PL UMing and AR PL UKai, and the "
         "fullwidth ＃ and ＋ and the ideograph 丶 are two columns in terminals too, and none is punctuation, "
         "which browsers may squeeze to half its width when two meet (．, 。); █▓▒░ are full width in Noto Sans CJK and "
         "WenQuanYi Zen Hei, but AR PL UMing lacks ▒ and ░. For the text and html formats; it does not go "
         "with --fg, --bg or the ansi and svg formats. With --ink picture the html page colours each piece "
         "as the picture."},
        {OptionId::Image, '\0', "image", "FILE",
         "also save the drawing (PNG if FILE ends in .png, else BMP); an empty drawing, or one past BMP's "
         "4 GiB, fails before any output",
         "Also save the drawing, the whole grid as drawn: PNG when FILE ends in .png, else a 24-bit BMP. A drawing with no pixels "
         "(an empty text, a zero-byte -b file) is refused, as is one too large for BMP (over 4 GiB: use "
         "PNG); either fails before anything is printed. Like --output, the file is replaced only when the whole "
         "run succeeded, and the drawing is saved before the first row is written; it is put in place before "
         "the --output file. An empty FILE is a usage error, and so is -, or any other name of standard "
         "output while the rows go there: standard output takes the rows, so name a file called - as ./-.",
         {}, true},
        {OptionId::Crlf, '\0', "crlf", "", "end lines with CR LF",
         "End rows with CR LF, as the window's result text does."},
        {OptionId::Ppi, '\0', "ppi", "N", "resolution for the character height (default 96)",
         "The screen resolution, 1 to 4800, that the character height is computed for. The cell sizes "
         "stay fixed. Default 96."},
        {OptionId::Encoding, '\0', "encoding", "NAME",
         "input and output character set (default: locale's)",
         "The character set of standard input and of what is written (the rows, --list-fonts), by its "
         "iconv name (gbk gives GBK bytes). Default the locale's; UTF-8 under the C locale. Arguments "
         "(TEXT, --fg, --bg, a face name) are always in the locale's character set, since no command "
         "line can carry UTF-16, and so are messages on standard error. Input that is not valid in its "
         "character set, UTF-8 included, is a usage error naming the offset of the first bad byte. A "
         "byte order mark at the start of standard input is dropped."},
        {OptionId::ListFonts, '\0', "list-fonts", "", "show each font choice and the face it uses here",
         "Show each font choice and the face file it uses on this machine, then exit. Like --help "
         "and --version, it writes to the --output file when one is given."},
        {OptionId::Help, 'h', "help", "", "show this help", "Show a summary of the options, then exit."},
        {OptionId::Version, '\0', "version", "", "show the version", "Show the version, then exit."},
    };
}

}  // namespace

std::span<const OptionRow> options()
{
    static const std::vector<OptionRow> table = makeOptions();
    return table;
}

std::vector<ValueChoice> choicesOf(const OptionRow& option)
{
    return option.choices ? option.choices() : std::vector<ValueChoice>{};
}

std::string optionSignature(const OptionRow& option)
{
    std::string signature;
    if (option.shortName) {
        signature += '-';
        signature += option.shortName;
        signature += ", ";
    }
    signature += "--";
    signature += option.longName;
    if (!option.implied.empty()) {
        signature += "[=" + std::string(option.valueName) + "]";
    } else if (!option.valueName.empty()) {
        signature += ' ';
        signature += option.valueName;
    }
    return signature;
}

}  // namespace charart::cli
