/*
 * Turns the arguments of kestrin-conform into a ConformArguments and builds the usage text, both
 * from the single set of option descriptions in Options. Parsing runs in three passes:
 * _check_values scans the raw list for values given to flags and for value options left at the
 * end, QCommandLineParser then parses and reports unknown options, and the _single_* helpers read
 * each option and refuse repeats. The result is then checked against the combinations its mode
 * allows. Every problem is thrown as a UsageError whose text names the option.
 */
#include "cli/conform_arguments.h"

#include "common/file_kind.h"
#include "conform/change_list.h"
#include "conform/conform.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <utility>
#include <vector>

namespace kestrin {

namespace {

/// The options, each with the names the command line knows it by, the name
/// of its value (none for a flag) and the line the usage gives it.
struct Options {
    // An option built with a third string, its value name, takes a value, while one built without
    // it is a flag; _check_values and _usage_line both tell the two apart by whether valueName()
    // is empty.
    QCommandLineOption edl{QStringLiteral("edl"), QStringLiteral("the EDL (CMX 3600) to conform"),
                           QStringLiteral("FILE")};
    QCommandLineOption bin{QStringLiteral("bin"), QStringLiteral("the Avid bin listing (tab-delimited text or an ALE), or\n"
                                                          "a delivery folder of movies and image sequences"),
                           QStringLiteral("FILE")};
    QCommandLineOption keep_unmatched{QStringLiteral("keep-unmatched"),
                                      QStringLiteral("also write the events without a version update")};
    QCommandLineOption allow_downgrades{QStringLiteral("allow-downgrades"),
                                        QStringLiteral("write older bin versions in place of newer ones")};
    QCommandLineOption output_dir{QStringLiteral("output-dir"),
                                  QStringLiteral("write into DIR instead of the EDL's folder"), QStringLiteral("DIR")};
    QCommandLineOption to_stdout{QStringLiteral("stdout"),
                                 QStringLiteral("write the EDL to standard output instead of a file")};
    QCommandLineOption force{QStringLiteral("force"), QStringLiteral("replace an existing output file")};
    QCommandLineOption allow_generated{QStringLiteral("allow-generated"),
                                       QStringLiteral("conform an EDL that Kestrin wrote itself")};
    QCommandLineOption whole_cut{QStringLiteral("whole-cut"),
                                 QStringLiteral("keep every line of the EDL and update versions in place:\n"
                                                "every event line is read, the whole cut is written")};
    QCommandLineOption change_list{QStringLiteral("change-list"),
                                   QStringLiteral("also write the change list, one row per event line and\n"
                                                  "the totals: FILE.csv (CSV) or FILE.pdf (a printable report)"),
                                   QStringLiteral("FILE")};
    QCommandLineOption no_edl{QStringLiteral("no-edl"),
                              QStringLiteral("with --change-list: write the change list alone, no EDL")};
    QCommandLineOption analysis{QStringLiteral("analysis"),
                                QStringLiteral("print the analysis rows instead of writing an EDL")};
    QCommandLineOption search{QStringLiteral("search"),
                              QStringLiteral("with --analysis: only rows whose clip name text holds TEXT"),
                              QStringLiteral("TEXT")};
    QCommandLineOption format{QStringLiteral("format"),
                              QStringLiteral("with --analysis: the output format (default tsv)"),
                              QStringLiteral("tsv|json")};
    // Help and version have empty descriptions, so conform_usage gives them no line of their own;
    // only help also answers to -h.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QString()};
    QCommandLineOption version{QStringLiteral("version"), QString()};

    // This order is the order of the usage lines and of the parser's options, and an option left
    // out of this list is neither parsed nor found by named().
    std::vector<const QCommandLineOption*> all() const
    {
        return {&edl,   &bin,       &keep_unmatched, &allow_downgrades, &output_dir, &to_stdout, &force,
                &allow_generated, &whole_cut, &change_list, &no_edl, &analysis, &search, &format, &help, &version};
    }

    /// The option that @p name (without dashes) stands for.
    const QCommandLineOption* named(const QString& name) const
    {
        // Every name of an option counts, so both "h" and "help" find the help option; a name that
        // no option has gives nullptr, which _check_values leaves to the parser.
        for (const QCommandLineOption* option : all())
            if (option->names().contains(name))
                return option;
        return nullptr;
    }
};

/// An option's name as the user writes it: "-h", "--edl".
QString _dashed(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

/// Looks at the arguments as the options describe them, before the parser
/// does: a value given to a flag ("--force=yes") and an option that needs a
/// value at the very end are said in our words. The parser is left the
/// rest, unknown options among it, which it names.
void _check_values(const QStringList& arguments, const Options& options)
{
    // Walks the arguments the way the parser would: with "--edl" followed by "--force", the second
    // is skipped as the first one's value and is not checked as a flag.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--")
            return; // all that follows is positional
        // A lone "-" and anything without a leading dash are not options here.
        if (!argument.startsWith(u'-') || argument == u"-")
            continue;
        const bool long_name = argument.startsWith(u"--");
        QString name = argument.mid(long_name ? 2 : 1);
        // "-abc" is three short options to the parser, none of ours.
        if (!long_name && name.size() != 1)
            continue;
        // For "--force=yes" the name becomes "force" and inline_value is set, while the value
        // itself is never looked at.
        const qsizetype equals = name.indexOf(u'=');
        const bool inline_value = equals >= 0;
        if (inline_value)
            name.truncate(equals);
        const QCommandLineOption* option = options.named(name);
        if (option == nullptr)
            continue;
        // written keeps the dashes but drops the value, so the message reads "--force takes no
        // value".
        const QString written = inline_value ? argument.left(argument.indexOf(u'=')) : argument;
        if (option->valueName().isEmpty()) {
            if (inline_value)
                throw UsageError{written + QStringLiteral(" takes no value")};
        } else if (!inline_value) {
            // A value option given as the last argument has nothing left to take, as when the
            // arguments end in "--edl".
            if (i + 1 == arguments.size())
                throw UsageError{written + QStringLiteral(" needs a value")};
            ++i; // the value, whatever it looks like
        }
    }
}

/// The one value of @p option, or nothing; a second one is a usage error.
std::optional<QString> _single_value(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // values() holds one entry for each time the option was given.
    const QStringList values = parser.values(option);
    if (values.isEmpty())
        return std::nullopt;
    // names().back() is the last name, which is the long one where there are two, so the message
    // says "--edl" or "--help".
    if (values.size() > 1)
        throw UsageError{_dashed(option.names().back()) + QStringLiteral(" given twice")};
    return values.front();
}

std::optional<QString> _single_path(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    std::optional<QString> value = _single_value(parser, option);
    // An empty value, as in "--edl=", is refused here for the path options, while _single_value
    // lets it through for --search and --format.
    if (value && value->isEmpty())
        throw UsageError{_dashed(option.names().back()) + QStringLiteral(" needs a path")};
    return value;
}

/// Whether a flag was given; twice is a usage error.
bool _single_flag(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // names() returns a temporary list: keep a copy, not a reference into it.
    const QString name = option.names().front();
    // optionNames() lists a name as often as it was given, so "--force --force" counts two.
    const qsizetype times = parser.optionNames().count(name);
    if (times > 1)
        throw UsageError{_dashed(name) + QStringLiteral(" given twice")};
    return times == 1;
}

/// The usage's line for @p option: its name and value, then its
/// description in a column of its own.
QString _usage_line(const QCommandLineOption& option)
{
    // The description starts at column 23: "  --edl FILE" is 12 characters, padded to 22, then one
    // space, and each further line of the description is indented by the same 23 spaces. A head
    // longer than 22 is not cut, so its description starts later.
    constexpr qsizetype COLUMN = 23;
    QString head = QStringLiteral("  --") + option.names().back();
    if (!option.valueName().isEmpty())
        head += u' ' + option.valueName();
    QString line = head.leftJustified(COLUMN - 1) + u' ';
    return line + option.description().replace(u'\n', u'\n' + QString(COLUMN, u' '));
}

} // namespace

ConformArguments parse_conform_arguments(const QStringList& arguments)
{
    const Options options;
    // Runs before the parser, so that these two mistakes get this file's wording rather than the
    // parser's.
    _check_values(arguments, options);
    QCommandLineParser parser;
    for (const QCommandLineOption* option : options.all())
        parser.addOption(*option);
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QString::fromUtf16(CONFORM_PROGRAM_NAME)} + arguments)) {
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(_dashed(unknown.front()))};
        throw UsageError{parser.errorText()};
    }
    // No positional argument is accepted, and the first one is named.
    if (const QStringList positional = parser.positionalArguments(); !positional.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(positional.front())};

    // Every option is read before help or version is looked at, so a repeated option or an empty
    // path is a usage error even alongside --help.
    ConformArguments parsed;
    parsed.edl = _single_path(parser, options.edl);
    parsed.bin = _single_path(parser, options.bin);
    parsed.output_dir = _single_path(parser, options.output_dir);
    parsed.search = _single_value(parser, options.search);
    parsed.change_list = _single_path(parser, options.change_list);
    parsed.no_edl = _single_flag(parser, options.no_edl);
    const std::optional<QString> format_text = _single_value(parser, options.format);
    parsed.options.keep_unmatched_clips = _single_flag(parser, options.keep_unmatched);
    parsed.options.allow_downgrades = _single_flag(parser, options.allow_downgrades);
    parsed.to_stdout = _single_flag(parser, options.to_stdout);
    parsed.force = _single_flag(parser, options.force);
    parsed.allow_generated = _single_flag(parser, options.allow_generated);
    parsed.whole_cut = _single_flag(parser, options.whole_cut);
    const bool analysis = _single_flag(parser, options.analysis);

    // Help wins over version when both are given, and both skip every check below, a bad --format
    // included.
    if (parser.isSet(options.help)) {
        parsed.mode = ConformMode::help;
        return parsed;
    }
    if (parser.isSet(options.version)) {
        parsed.mode = ConformMode::version;
        return parsed;
    }

    // The format text is checked before the mode, so "--format xml" fails this way with or without
    // --analysis.
    if (format_text) {
        if (*format_text == u"tsv")
            parsed.format = RowFormat::tsv;
        else if (*format_text == u"json")
            parsed.format = RowFormat::json;
        else
            throw UsageError{QStringLiteral("--format is tsv or json, not \"%1\"").arg(*format_text)};
    }

    if (analysis) {
        parsed.mode = ConformMode::analysis;
        // Analysis prints rows and writes no file, so each option that only shapes a written file
        // is refused, and the first one given is named; --edl and --bin stay optional here.
        const std::pair<bool, const char16_t*> export_only[] = {
            {parsed.output_dir.has_value(), u"--output-dir"},
            {parsed.to_stdout, u"--stdout"},
            {parsed.force, u"--force"},
            {parsed.allow_generated, u"--allow-generated"},
            {parsed.change_list.has_value(), u"--change-list"},
            {parsed.no_edl, u"--no-edl"},
        };
        for (const auto& [given, name] : export_only) {
            if (given)
                throw UsageError{QString::fromUtf16(name) + QStringLiteral(" writes no file with --analysis")};
        }
        return parsed;
    }

    // From here on the mode is conform, which needs both files and no option that only analysis
    // uses.
    if (parsed.search)
        throw UsageError{QStringLiteral("--search needs --analysis")};
    if (parsed.format)
        throw UsageError{QStringLiteral("--format needs --analysis")};
    if (!parsed.edl)
        throw UsageError{QStringLiteral("--edl is missing")};
    if (!parsed.bin)
        throw UsageError{QStringLiteral("--bin is missing")};
    if (parsed.output_dir && parsed.to_stdout)
        throw UsageError{QStringLiteral("--output-dir and --stdout exclude each other")};
    // The format is told by the name, before anything is read.
    if (parsed.change_list && !change_list_format_of(*parsed.change_list))
        throw UsageError{QString::fromUtf16(conform_text::CHANGE_LIST_FORMAT).arg(*parsed.change_list)};
    // --no-edl keeps only the change list, so each option that places or redirects the EDL is
    // refused with it. The special-file check below is skipped, since no EDL is written beside the
    // input.
    if (parsed.no_edl) {
        if (!parsed.change_list)
            throw UsageError{QStringLiteral("--no-edl needs --change-list")};
        if (parsed.output_dir)
            throw UsageError{QStringLiteral("--output-dir is where the EDL goes, which --no-edl leaves out")};
        if (parsed.to_stdout)
            throw UsageError{QStringLiteral("--stdout writes the EDL, which --no-edl leaves out")};
        return parsed;
    }
    // The output goes beside the EDL by default, which means nothing for a
    // pipe or a device: "/dev/stdin" would give "/dev/stdin_matched.edl".
    if (!parsed.output_dir && !parsed.to_stdout && is_special_file(*parsed.edl))
        throw UsageError{QStringLiteral("--edl \"%1\" is not a regular file: an export from it needs --output-dir or --stdout")
                             .arg(*parsed.edl)};
    return parsed;
}

QString conform_usage()
{
    // The fixed head of the usage; the option lines and the closing notes are appended after it.
    QString usage = QStringLiteral(
        "Usage:\n"
        "  kestrin-conform --edl FILE --bin FILE [--keep-unmatched] [--allow-downgrades]\n"
        "                  [--output-dir DIR | --stdout] [--force] [--allow-generated]\n"
        "                  [--whole-cut] [--change-list FILE.csv|FILE.pdf [--no-edl]]\n"
        "  kestrin-conform --analysis [--edl FILE] [--bin FILE] [--keep-unmatched]\n"
        "                  [--allow-downgrades] [--whole-cut] [--search TEXT]\n"
        "                  [--format tsv|json]\n"
        "  kestrin-conform --help | --version\n"
        "\n"
        "Writes <DIR>/<EDL name>_matched.edl (DIR defaults to the EDL's folder) with\n"
        "every event whose clip the bin holds in another version, and prints its path.\n"
        "With --change-list it also writes the list of what the export does with each\n"
        "event line (and prints its path); with --no-edl that list alone.\n"
        "\n");
    // One line per option that has a description, in the order of Options::all(), so a new option
    // shows up here as soon as it is in that list.
    const Options options;
    for (const QCommandLineOption* option : options.all())
        if (!option->description().isEmpty())
            usage += _usage_line(*option) + u'\n';
    usage += QStringLiteral(
        "\n"
        "An EDL that is not a regular file (a pipe, /dev/stdin) is read once; an export\n"
        "from it needs --output-dir or --stdout. Events whose new reel or clip name an\n"
        "EDL cannot hold keep their own, and a line on standard error says how many.\n"
        "Event lines of the EDL that are not read as events are counted on standard\n"
        "error by cause (AX reels, transitions, other tracks, drop-frame, others), and\n"
        "so are the other lines the written EDL leaves out (motion effects, comments...).\n"
        "In TSV rows, TAB, line feed, carriage return and backslash inside a field are\n"
        "written as \\t, \\n, \\r and \\\\. Messages show control characters escaped.\n"
        "\n"
        "Exit status: 0 done, 1 failed (one line on standard error), 2 wrong arguments.");
    return usage;
}

} // namespace kestrin
