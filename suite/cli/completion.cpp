/*
 * Builds a bash, zsh or fish completion script as one string from the option and subcommand
 * descriptors. words_of sorts each value by its choices or its displayed name, and then
 * bash_reply, zsh_action or fish_arguments writes that kind in the shell's own syntax. Program
 * names, command names and choices are written into the script, so it holds them as they were when
 * it was generated. Run ids are instead asked of the command each time the user completes.
 */
#include "suite/cli/completion.h"

#include <vector>  // the words of a list

#include "suite/catalog/build_info.h"  // the command's name
#include "suite/catalog/catalog.h"     // the program names
#include "suite/cli/options.h"         // the descriptors

namespace suite {

namespace {

using Takes = OptionDescriptor::Takes;

// What a value (of an option or a positional) is completed with.
enum class Words { none, files, folders, programs, ids, commands, choices };

// From the descriptor's own words: its choices, else the name of its value
// as --help shows it ("FILE...", "DIR", "NAME...", "ID", "COMMAND").
Words words_of(const std::string& value_name, const std::vector<std::string>& choices) {
  // Choices win over the name, so a value shown as FILE that has choices is completed from those
  // choices.
  if (!choices.empty()) return Words::choices;
  const auto names = [&](const char* word) { return value_name.find(word) != std::string::npos; };
  // The tests are case-sensitive substring searches and the first match wins: FILENAME gives files
  // because FILE is tested before NAME. A new value name must not contain one of these words by
  // accident.
  if (names("FILE")) return Words::files;
  if (names("DIR")) return Words::folders;
  if (names("NAME") || names("PROGRAM")) return Words::programs;
  if (names("ID")) return Words::ids;
  if (names("COMMAND")) return Words::commands;
  return Words::none;
}

// Puts one blank between words and gives "" for an empty list. The shells split the result at
// blanks again, so a word must not contain one.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::vector<std::string> program_names() {
  std::vector<std::string> names;
  for (const ProgramInfo& p : catalogue()) names.push_back(p.name);
  return names;
}

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const SubcommandDescriptor& s : subcommand_descriptors()) {
    // Hidden commands are not offered, but the bash and zsh scripts still get a branch for them,
    // so their options complete once the name has been typed.
    if (!s.hidden) names.push_back(s.name);
  }
  return names;
}

// The fixed words of a value, or empty for the kinds the shell finds.
std::vector<std::string> fixed_words(Words words, const std::vector<std::string>& choices) {
  switch (words) {
    case Words::programs:
      return program_names();
    case Words::commands:
      return command_names();
    case Words::choices:
      return choices;
    default:
      return {};
  }
}

// Text inside single quotes of any of the three shells: a quote closes,
// is escaped and opens again.
std::string single_quoted(const std::string& text) {
  // For example, it's becomes 'it'\''s': the first part is closed, an escaped quote follows, and a
  // new quoted part opens.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command's run options and each subcommand's, as one list: "" for the
// run of the programs.
struct CommandOptions {
  std::string name;
  // Borrowed pointers: the descriptor lists must outlive this entry.
  const std::vector<OptionDescriptor>* options;
  const std::vector<PositionalDescriptor>* positionals;
};

std::vector<CommandOptions> every_command() {
  // Static because the returned entry keeps its address after this function has ended.
  static const std::vector<PositionalDescriptor> none;
  std::vector<CommandOptions> commands{{"", &option_descriptors(), &none}};
  for (const SubcommandDescriptor& s : subcommand_descriptors())
    commands.push_back({s.name, &s.options, &s.positionals});
  return commands;
}

// --- bash -----------------------------------------------------------------

// The bash words for a value: a compgen call that fills COMPREPLY.
std::string bash_reply(Words words, const std::vector<std::string>& choices) {
  switch (words) {
    case Words::files:
      return "_" + std::string(command_name) + "_reply -f";
    case Words::folders:
      return "_" + std::string(command_name) + "_reply -d";
    case Words::ids:
      // The substitution is evaluated while completing, not here. "command" bypasses a shell
      // function of the same name, and dropping stderr keeps error messages off the line being
      // typed.
      return "_" + std::string(command_name) + "_reply -W \"$(command " + command_name +
             " completion ids 2>/dev/null)\"";
    case Words::none:
      return "COMPREPLY=()";
    default:
      return "_" + std::string(command_name) + "_reply -W " +
             single_quoted(joined(fixed_words(words, choices)));
  }
}

// Each command's branch tries, in this order, a value right after its option, option names when
// the word starts with "-", a further value of a several-value option, and last a command name or
// positional. The earlier steps return on a match, so moving one changes what wins.
std::string bash_script() {
  const std::string me = command_name;
  const std::string f = "_" + me;
  std::string s = "# bash completion for " + me + ", written by \"" + me +
                  " completion bash\" from its options.\n"
                  "# The words on the line are only compared, never run or expanded.\n\n";
  // One word a line, so that a file name with blanks stays one word.
  s += f +
       "_reply() {\n"
       "  mapfile -t COMPREPLY < <(compgen \"$@\" -- \"$cur\")\n"
       "}\n\n";
  // With "--json=re" typed, cur is "re" and prev is "=", so prev moves back to "--json". With only
  // "--json=", cur is "=" and is emptied, so every candidate matches.
  s += f +
       "() {\n"
       "  local cur=${COMP_WORDS[COMP_CWORD]} prev= command= owner= i\n"
       "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
       "  # \"--json=FILE\" comes as \"--json\", \"=\" and the value.\n"
       "  if [[ $cur == = ]]; then\n"
       "    cur=\n"
       "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
       "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
       "  fi\n"
       "  # A command comes first.\n"
       "  if ((COMP_CWORD > 1)); then\n"
       "    case ${COMP_WORDS[1]} in\n";
  // A first word that matches no subcommand leaves command empty, which selects the '' branch with
  // the run options.
  for (const SubcommandDescriptor& sub : subcommand_descriptors())
    s += "      " + sub.name + ") command=" + sub.name + " ;;\n";
  // The backward scan stops at the nearest word starting with "-". After "--only a b", prev is "b"
  // but owner is still "--only".
  s += "    esac\n"
       "  fi\n"
       "  # The option that the word is a value of: the one before it, or the\n"
       "  # last option before it when that takes several values.\n"
       "  for ((i = COMP_CWORD - 1; i > 0; i--)); do\n"
       "    case ${COMP_WORDS[i]} in\n"
       "      -*) owner=${COMP_WORDS[i]}; break ;;\n"
       "    esac\n"
       "  done\n"
       "  case $command in\n";
  for (const CommandOptions& c : every_command()) {
    s += "    " + (c.name.empty() ? std::string("''") : c.name) + ")\n";
    // A value right after its option.
    std::string after;
    // "after" is matched against $prev and covers every option with a value; "several" is matched
    // against $owner and covers only those that take more than one.
    std::string several;
    std::string names;
    for (const OptionDescriptor& o : *c.options) {
      // Names are gathered before the skip below, so options without a value are offered too.
      for (const std::string& n : o.names) names += (names.empty() ? "" : " ") + n;
      if (o.takes == Takes::nothing) continue;
      std::string pattern;
      for (const std::string& n : o.names) pattern += (pattern.empty() ? "" : "|") + n;
      const std::string reply = bash_reply(words_of(o.value_name, o.choices), o.choices);
      // A word starting with "-" may be the next option instead of the optional value, so it falls
      // through to the option names.
      if (o.takes == Takes::optional_value) {
        after += "        " + pattern + ") [[ $cur == -* ]] || { " + reply + "; return; } ;;\n";
      } else {
        after += "        " + pattern + ") " + reply + "; return ;;\n";
      }
      if (o.takes == Takes::values || o.takes == Takes::plain_values)
        several += "          " + pattern + ") " + reply + "; return ;;\n";
    }
    if (!after.empty()) s += "      case $prev in\n" + after + "      esac\n";
    s += "      if [[ $cur == -* ]]; then\n"
         "        _" +
         me + "_reply -W " + single_quoted(names) +
         "\n"
         "        return\n"
         "      fi\n";
    // When prev is the owner itself, the word is a first value and belongs to the $prev case
    // above.
    if (!several.empty())
      s += "      if [[ $prev != \"$owner\" ]]; then\n        case $owner in\n" + several +
           "        esac\n      fi\n";
    // A command is recognised only as the first word, so command names are offered only there.
    if (c.name.empty()) {
      s += "      ((COMP_CWORD == 1)) && _" + me + "_reply -W " + single_quoted(joined(command_names())) +
           "\n";
    } else if (!c.positionals->empty()) {
      const PositionalDescriptor& p = c.positionals->front();
      s += "      " + bash_reply(words_of(p.name, p.choices), p.choices) + "\n";
    }
    s += "      ;;\n";
  }
  s += "  esac\n"
       "}\n\n"
       "complete -F " +
       f + " " + me + "\n";
  return s;
}

// --- zsh ------------------------------------------------------------------

// Text inside [...] of an _arguments spec.
std::string zsh_description(const std::vector<std::string>& help) {
  std::string out;
  // Only the first help line is used. Brackets, colons and backslashes have a meaning in a spec
  // and need a backslash: "a: b" becomes "a\: b".
  for (const char c : help.empty() ? std::string() : help.front()) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string zsh_action(Words words, const std::vector<std::string>& choices) {
  switch (words) {
    case Words::files:
      return "_files";
    case Words::folders:
      return "_files -/";
    case Words::ids:
      return "_" + std::string(command_name) + "_ids";
    case Words::none:
      // A lone blank tells _arguments that a value is expected but that there are no matches to
      // add.
      return " ";
    default:
      return "(" + joined(fixed_words(words, choices)) + ")";
  }
}

// Writes one spec per name. An option -n, --num with value N and help "Count" gives '(-n
// --num)-n[Count]:N: ' and '(-n --num)--num=[Count]:N: '.
std::string zsh_specs(const std::vector<OptionDescriptor>& options) {
  std::string s;
  for (const OptionDescriptor& o : options) {
    const std::string description = zsh_description(o.help);
    std::string exclusion;
    if (o.names.size() > 1) exclusion = "(" + joined(o.names) + ")";
    for (const std::string& n : o.names) {
      std::string spec =
          exclusion +
          (o.repeatable || o.takes == Takes::plain_values || o.takes == Takes::values ? "*" : "") + n;
      // The "=" lets zsh accept a long option's value both after "=" and as the next word.
      if (o.takes != Takes::nothing && n.starts_with("--")) spec += "=";
      spec += "[" + description + "]";
      if (o.takes != Takes::nothing) {
        std::string value = o.value_name;
        // "[FILE]" becomes "FILE": the first and last characters are dropped, so a name that opens
        // with a bracket must also end with one.
        if (value.starts_with('[')) value = value.substr(1, value.size() - 2);
        spec += std::string(o.takes == Takes::optional_value ? "::" : ":") + value + ":" +
                zsh_action(words_of(o.value_name, o.choices), o.choices);
      }
      // The four blanks and the opening quote are what zsh_script looks for when it adds
      // continuations, so both places must change together.
      s += "    " + single_quoted(spec) + "\n";
    }
  }
  return s;
}

std::string zsh_script() {
  const std::string me = command_name;
  std::string s = "#compdef " + me + "\n# zsh completion for " + me + ", written by \"" + me +
                  " completion zsh\" from its options.\n\n";
  // zsh_action refers to this function by name. The (f) flag splits the output at newlines, giving
  // one id per line.
  s += "_" + me +
       "_ids() {\n"
       "  local -a ids\n"
       "  ids=(${(f)\"$(command " +
       me +
       " completion ids 2>/dev/null)\"})\n"
       "  compadd -a ids\n"
       "}\n\n";
  s += "_" + me +
       "() {\n"
       "  if (( CURRENT > 2 )); then\n"
       "    case $words[2] in\n";
  for (const SubcommandDescriptor& sub : subcommand_descriptors()) {
    // Shifting the words and lowering CURRENT makes the subcommand the first word, so _arguments
    // counts positionals from there.
    s += "      " + sub.name + ")\n        shift words; (( CURRENT-- ))\n        _arguments -s \\\n" +
         zsh_specs(sub.options);
    for (const PositionalDescriptor& p : sub.positionals) {
      s += "    " +
           single_quoted(std::string(p.many ? "*" : "1") + ":" + p.name + ":" +
                         zsh_action(words_of(p.name, p.choices), p.choices)) +
           "\n";
    }
    s += "        return ;;\n";
  }
  s += "    esac\n"
       "  fi\n"
       "  _arguments -s \\\n" +
       zsh_specs(option_descriptors()) + "    " +
       single_quoted("1::command:(" + joined(command_names()) + ")") + "\n}\n\n_" + me + " \"$@\"\n";
  // Each spec line ends in a continuation but the last of its call.
  std::string out;
  // The text must end in a newline. Otherwise end would be npos, end + 1 would wrap to 0 and the
  // loop would start over. On the last line end + 1 equals s.size(), for which substr gives an
  // empty string.
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t end = s.find('\n', start);
    std::string line = s.substr(start, end - start);
    const std::size_t next = s.find('\n', end + 1);
    const std::string following = s.substr(end + 1, next - end - 1);
    if (line.starts_with("    '") && following.starts_with("    '")) line += " \\";
    out += line + "\n";
    start = end + 1;
  }
  return out;
}

// --- fish -----------------------------------------------------------------

std::string fish_arguments(Words words, const std::vector<std::string>& choices) {
  // -r demands a value and -x also rules out files. -F turns files back on, since the script's
  // opening "-f" line switches them off for the whole command.
  switch (words) {
    case Words::files:
      return " -r -F";
    case Words::folders:
      return " -x -a '(__fish_complete_directories)'";
    case Words::ids:
      return " -x -a '(command " + std::string(command_name) + " completion ids 2>/dev/null)'";
    case Words::none:
      return " -x";
    default:
      return " -x -a " + single_quoted(joined(fixed_words(words, choices)));
  }
}

std::string fish_script() {
  const std::string me = command_name;
  std::string s = "# fish completion for " + me + ", written by \"" + me +
                  " completion fish\" from its options.\n\n"
                  "complete -c " +
                  me + " -f\n";
  const std::string commands = joined(command_names());
  for (const SubcommandDescriptor& sub : subcommand_descriptors()) {
    if (!sub.hidden)
      s += "complete -c " + me + " -n " + single_quoted("not __fish_seen_subcommand_from " + commands) +
           " -a " + sub.name + " -d " + single_quoted(sub.help.empty() ? "" : sub.help.front()) + "\n";
  }
  for (const CommandOptions& c : every_command()) {
    // Run options are offered until a listed subcommand is on the line, and a subcommand's own
    // options only after its name.
    const std::string condition = c.name.empty() ? "not __fish_seen_subcommand_from " + commands
                                                 : "__fish_seen_subcommand_from " + c.name;
    for (const OptionDescriptor& o : *c.options) {
      std::string line = "complete -c " + me + " -n " + single_quoted(condition);
      // All names go on one line so that fish treats them as one option: --help becomes "-l help"
      // and -h becomes "-s h".
      for (const std::string& n : o.names)
        line += (n.starts_with("--") ? " -l " + n.substr(2) : " -s " + n.substr(1));
      if (o.takes != Takes::nothing) line += fish_arguments(words_of(o.value_name, o.choices), o.choices);
      s += line + " -d " + single_quoted(o.help.empty() ? "" : o.help.front()) + "\n";
    }
    for (const PositionalDescriptor& p : *c.positionals)
      s += "complete -c " + me + " -n " + single_quoted(condition) +
           fish_arguments(words_of(p.name, p.choices), p.choices) + "\n";
  }
  return s;
}

}  // namespace

// Names must match exactly, in lower case. The script is built anew on each call.
std::optional<std::string> completion_script(const std::string& shell) {
  if (shell == "bash") return bash_script();
  if (shell == "zsh") return zsh_script();
  if (shell == "fish") return fish_script();
  return std::nullopt;
}

}  // namespace suite
