/*
 * Builds two texts from the command-line parser: a bash completion script and the scdoc source of
 * the man page. The subcommands must be registered before either is asked for, since both walk the
 * parser's tree from a command down to its children. On the way they carry a path such as "macros
 * repeat", which names the case in the script and the heading in the page. Setting names and their
 * values come from the functions that `set` uses for its own help. Both texts are returned as
 * strings, and nothing is written here.
 */
#include "cli/command_docs.h"

#include <sstream>
#include <vector>

#include "cli/commands.h"
#include "cli/profile_settings.h"

namespace mdx::cli {

namespace {

// Takes long names alone and puts the dashes back, as the parser keeps them without: "json"
// becomes "--json". Positionals and options with just a short name add nothing.
std::string optionNames(const CLI::App& command) {
    std::string words;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            words += (words.empty() ? "--" : " --") + name;
        }
    }
    return words;
}

// Value words of an option or positional, taken from its check: "{en,cn}" and the like.
std::string valueWords(const CLI::Option& option) {
    // The list is cut out of the type text: in "TEXT:{en,cn}" the braces are at 5 and 11, so 5
    // characters are taken and "en,cn" becomes "en cn". A type without both braces gives no words.
    const std::string type = option.get_type_name();
    const std::size_t open = type.find('{');
    const std::size_t close = type.find('}', open);
    if (open == std::string::npos || close == std::string::npos) {
        return {};
    }
    std::string words = type.substr(open + 1, close - open - 1);
    std::ranges::replace(words, ',', ' ');
    return words;
}

// The words to offer for a subcommand's positionals.
std::string positionalWords(const std::string& path, CLI::App& command) {
    // The parser knows `set` has a positional but not which names it takes, so these come from the
    // settings. The "=" is part of the word because a value has to follow it.
    if (path == "set") {
        std::string words;
        for (const std::string_view name : settingNames()) {
            words += (words.empty() ? "" : " ") + std::string(name) + "=";
        }
        return words;
    }
    if (path == "macros repeat") {
        return "off held";
    }
    std::string words;
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_positional()) {
            words += valueWords(*option);
        }
    }
    return words;
}

// The words a setting of `set` takes, when its values are a list ("on, off"); else empty.
std::string settingWords(std::string_view name) {
    const std::string values = settingValues(name);
    // A comma with a blank marks a list of values. Other texts, such as a description of a range,
    // have no fixed words to offer.
    if (values.find(", ") == std::string::npos) {
        return {};
    }
    std::string words;
    std::istringstream pieces(values);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        // Keeps the first word of each piece. "on, off" splits into "on" and " off"; for the
        // second, start is 1, no further blank is found, and substr stops at the end of the piece,
        // giving "off".
        const std::size_t start = piece.find_first_not_of(' ');
        words += (words.empty() ? "" : " ") + piece.substr(start, piece.find(' ', start) - start);
    }
    return words;
}

// Writes the case branch for one command, then those of its children, parent first. A branch sets
// the script's options and words, which the code after the case reads, so these names must match
// the ones in bashCompletion.
void completionCases(CLI::App& command, const std::string& path, std::ostream& out) {
    std::string subcommands;
    for (CLI::App* sub : allSubcommands(command)) {
        subcommands += (subcommands.empty() ? "" : " ") + sub->get_name();
    }
    out << "        \"" << path << "\")\n";
    out << "            options=\"" << optionNames(command) << "\"\n";
    out << "            words=\"" << subcommands << (subcommands.empty() ? "" : " ")
        << positionalWords(path, command) << "\"\n";
    out << "            ;;\n";
    for (CLI::App* sub : allSubcommands(command)) {
        // The top level has an empty path, so its children start without a leading blank; a branch
        // that began with one would not match the path the script builds.
        completionCases(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), out);
    }
}

// Puts a backslash before the characters scdoc reads as markup, so "a_b" becomes "a\_b" and does
// not start an underline.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '*' || c == '_' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Text for scdoc at indent tabs: escaped, every line indented with tabs (scdoc refuses spaces),
// lines that began with blanks one tab deeper, each line kept as a line.
std::string scdocText(const std::string& text, int indent) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const int tabs = indent + (start != 0 && start != std::string::npos ? 1 : 0);
        // The "++" at a line's end is scdoc's forced line break, put before each line but the
        // first. At indent 1, "Names:" gets one tab and "  button1" two, its blanks removed. A
        // blank line gets the plain indent and no text.
        out += (first ? "" : " ++\n") + std::string(tabs, '\t') +
               escaped(start == std::string::npos ? "" : line.substr(start));
        first = false;
    }
    return out;
}

// Writes the section of one command and then those of its subcommands. Each uses the same heading
// level, so the full path in the heading is what shows the nesting.
void manCommand(CLI::App& command, const std::string& path, std::ostream& out) {
    out << "## mdx-gmouse " << path << "\n\n" << scdocText(command.get_description(), 0) << "\n\n";
    for (const CLI::Option* option : command.get_options()) {
        // A positional has just its plain name; for an option the arguments ask for all its names,
        // short and long.
        const std::string name =
            option->get_positional() ? option->get_name() : option->get_name(false, true);
        // The help option would be repeated under each command. Both spellings are tested because
        // the name text includes the short form where there is one.
        if (name == "--help" || name == "-h,--help") {
            continue;
        }
        std::string type = option->get_type_name();
        out << "*" << escaped(name) << "*" << (type.empty() ? "" : " " + escaped(type)) << "\n";
        out << scdocText(option->get_description(), 1) << "\n\n";
    }
    for (CLI::App* sub : allSubcommands(command)) {
        manCommand(*sub, path + " " + sub->get_name(), out);
    }
}

}  // namespace

// The script has three functions: the completion itself, one that prints the subcommands of a
// path, and one that prints the value words of a setting. The first calls the others before they
// appear in the text, which works because bash looks functions up when they are called.
std::string bashCompletion(CLI::App& app) {
    std::ostringstream out;
    // The loop in the script rebuilds the command path from the words before the cursor. A word
    // joins the path only if it is a subcommand of the path so far, so option values and other
    // arguments are normally passed over.
    out << "# bash completion for mdx-gmouse; generated from its command-line parser.\n"
           "_mdx_gmouse() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} path=\"\" word options words i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        [[ $word == -* ]] && continue\n"
           "        case \" $(_mdx_gmouse_subcommands \"$path\") \" in\n"
           "            *\" $word \"*) path=${path:+$path }$word ;;\n"
           "        esac\n"
           "    done\n"
           "    case \"$path\" in\n";
    completionCases(app, "", out);
    // The word before the cursor is tested first: after an option that takes a folder or file,
    // paths are offered and the function returns. Later, a single match ending in "=" suppresses
    // the blank bash would add, so the value can be typed right after it.
    out << "    esac\n"
           "    case ${COMP_WORDS[COMP_CWORD-1]} in\n"
           "        --data-dir|--screenshot) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
           "        --file|--report-log) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "    esac\n"
           "    if [[ $path == set && $cur == *=* ]]; then\n"
           "        words=$(_mdx_gmouse_values \"${cur%%=*}\")\n"
           "        COMPREPLY=($(compgen -P \"${cur%%=*}=\" -W \"$words\" -- \"${cur#*=}\"))\n"
           "    elif [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace\n"
           "        ((${#COMPREPLY[@]})) || COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "_mdx_gmouse_subcommands() {\n"
           "    case \"$1\" in\n";
    // A lambda cannot name itself, so it gets itself as the first argument to go down the tree.
    // The written return type is needed, since the call inside comes before the type could be
    // deduced.
    const auto subcommandsOf = [&out](auto&& self, CLI::App& command,
                                      const std::string& path) -> void {
        std::string names;
        for (CLI::App* sub : allSubcommands(command)) {
            names += (names.empty() ? "" : " ") + sub->get_name();
        }
        // A command without children prints an empty line, so no later word matches and the path
        // stays as it is.
        out << "        \"" << path << "\") echo \"" << names << "\" ;;\n";
        for (CLI::App* sub : allSubcommands(command)) {
            self(self, *sub, path.empty() ? sub->get_name() : path + " " + sub->get_name());
        }
    };
    subcommandsOf(subcommandsOf, app, "");
    out << "    esac\n"
           "}\n"
           "_mdx_gmouse_values() {\n"
           "    case \"$1\" in\n";
    for (const std::string_view name : settingNames()) {
        // A setting without a value list gets no branch, and the function then prints nothing for
        // it.
        if (const std::string words = settingWords(name); !words.empty()) {
            out << "        " << name << ") echo \"" << words << "\" ;;\n";
        }
    }
    out << "    esac\n"
           "}\n"
           "complete -F _mdx_gmouse mdx-gmouse\n";
    return out.str();
}

// Puts fixed sections around the generated command sections. The program's own description is
// included, but its top-level options are not listed one by one; the synopsis mentions them as
// window options.
std::string manPageSource(CLI::App& app) {
    std::ostringstream out;
    out << "mdx-gmouse(1)\n\n# NAME\n\nmdx-gmouse - configures the MIRODEX USB gaming mouse\n\n"
           "# SYNOPSIS\n\n*mdx-gmouse* [_window options_]\n\n*mdx-gmouse* _command_ "
           "[_options_] [_arguments_]\n\n# DESCRIPTION\n\n"
        << scdocText(app.get_description(), 0) << "\n\n# COMMANDS\n\n";
    for (CLI::App* sub : allSubcommands(app)) {
        manCommand(*sub, sub->get_name(), out);
    }
    // The numbers are plain text here, so a change to the exit status constants has to be repeated
    // in this section.
    out << "# EXIT STATUS\n\n"
           "*0* the command did its job; *1* it could not (a file unreadable or unwritable); "
           "*2* no mouse was found; *3* (status) no window or run is running; *64* the command "
           "line or its input is wrong (a value, a "
           "file's content or JSON that fails a check; nothing is written).\n\n"
           "# FILES\n\n_config.ini_, _Macro\\_EN.dat_, _Macro\\_CN.dat_ in the data folder "
           "(--data-dir, else the per-user folder).\n";
    return out.str();
}

}  // namespace mdx::cli
