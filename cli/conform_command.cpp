#include "cli/conform_command.h"

#include "analysis/analysis_rows.h"
#include "analysis/analysis_summary.h"
#include "common/error.h"
#include "common/file_kind.h"
#include "common/native_path.h"
#include "conform/conform.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <exception>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifndef KESTRIN_VERSION
#define KESTRIN_VERSION "unknown"
#endif

namespace kestrin {

namespace {

/// Wrong or missing arguments; the text says which.
struct UsageError {
    QString message;
};

/// A failure to report on one line of standard error (exit 1).
struct ConformFailure {
    QString message;
};

enum class Mode { conform, analysis, help, version };
enum class RowFormat { tsv, json };

struct ConformArguments {
    Mode mode = Mode::conform;
    std::optional<QString> edl;
    std::optional<QString> bin;
    std::optional<QString> output_dir;
    std::optional<QString> search;
    std::optional<RowFormat> format;
    bool to_stdout = false;
    bool force = false;
    bool allow_generated = false;
    bool whole_cut = false;
    ExportOptions options;
};

constexpr char16_t PROGRAM_NAME[] = u"kestrin-conform";

void _write_bytes(std::ostream& stream, const QByteArray& bytes)
{
    stream.write(bytes.constData(), bytes.size());
}

/// Fixed text of the program's own (the usage), as it stands.
void _write_line(std::ostream& stream, const QString& text)
{
    _write_bytes(stream, text.toUtf8());
    stream.put('\n');
}

/// A path for scripts to use: the bytes of the file's name, also where they
/// are not valid UTF-8.
void _write_path(std::ostream& stream, const QString& path)
{
    _write_bytes(stream, native_path(QDir::toNativeSeparators(path)));
    stream.put('\n');
}

void _append_hex(QByteArray& out, const char* prefix, unsigned value, int digits)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += HEX[(value >> shift) & 0xF];
}

/// A message as one line for a person to read on standard error. Control
/// characters (C0, DEL, C1) inside it, which a file or clip name can hold,
/// are shown as escapes rather than sent to the terminal, where they could
/// move the cursor, change colours or start a new line; the bytes of a file
/// name that are not UTF-8 are shown as \xNN.
QByteArray _message_line(const QString& message)
{
    QByteArray out;
    out.reserve(message.size() + 1);
    const qsizetype size = message.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = message[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && message[i + 1].isLowSurrogate()) {
            out += message.sliced(i, 2).toUtf8();
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            _append_hex(out, "\\x", c - 0xDC00u, 2); // a stray byte of a file name
        } else if (QChar::isSurrogate(c)) {
            _append_hex(out, "\\u", c, 4);
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            _append_hex(out, "\\x", c, 2);
        } else if (c >= 0x80 && c <= 0x9F) {
            _append_hex(out, "\\u", c, 4);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            out += message.sliced(i, 1).toUtf8();
        }
    }
    out += '\n';
    return out;
}

void _write_message(std::ostream& stream, const QString& message) { _write_bytes(stream, _message_line(message)); }

/// Whether @p path names a regular file, or nothing that can be looked at
/// (reading it will then say why).

// --- arguments -------------------------------------------------------------

/// The options, each with the names the command line knows it by.
struct Options {
    QCommandLineOption edl{QStringLiteral("edl"), QString(), QStringLiteral("FILE")};
    QCommandLineOption bin{QStringLiteral("bin"), QString(), QStringLiteral("FILE")};
    QCommandLineOption output_dir{QStringLiteral("output-dir"), QString(), QStringLiteral("DIR")};
    QCommandLineOption search{QStringLiteral("search"), QString(), QStringLiteral("TEXT")};
    QCommandLineOption format{QStringLiteral("format"), QString(), QStringLiteral("tsv|json")};
    QCommandLineOption keep_unmatched{QStringLiteral("keep-unmatched")};
    QCommandLineOption allow_downgrades{QStringLiteral("allow-downgrades")};
    QCommandLineOption to_stdout{QStringLiteral("stdout")};
    QCommandLineOption force{QStringLiteral("force")};
    QCommandLineOption allow_generated{QStringLiteral("allow-generated")};
    QCommandLineOption whole_cut{QStringLiteral("whole-cut")};
    QCommandLineOption analysis{QStringLiteral("analysis")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};

    std::vector<const QCommandLineOption*> all() const
    {
        return {&edl, &bin, &output_dir, &search, &format, &keep_unmatched, &allow_downgrades,
                &to_stdout, &force, &allow_generated, &whole_cut, &analysis, &help, &version};
    }
};

/// An option's name as the user writes it: "-h", "--edl".
QString _dashed(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

/// The option that @p name (without dashes) stands for.
const QCommandLineOption* _option_named(const Options& options, const QString& name)
{
    for (const QCommandLineOption* option : options.all())
        if (option->names().contains(name))
            return option;
    return nullptr;
}

/// The usage error for arguments that QCommandLineParser refused, in our
/// words: it reports unknown options by name, and a value missing or one too
/// many in a sentence that quotes the option.
UsageError _refusal(const QCommandLineParser& parser, const Options& options)
{
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return UsageError{QStringLiteral("unknown option \"%1\"").arg(_dashed(unknown.front()))};
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = open < 0 ? -1 : text.indexOf(u'\'', open + 1);
    if (close > open) {
        const QString written = text.sliced(open + 1, close - open - 1);
        QString name = written;
        while (name.startsWith(u'-'))
            name.remove(0, 1);
        if (const QCommandLineOption* option = _option_named(options, name)) {
            return UsageError{written
                              + (option->valueName().isEmpty() ? QStringLiteral(" takes no value")
                                                               : QStringLiteral(" needs a value"))};
        }
    }
    return UsageError{text};
}

/// The one value of @p option, or nothing; a second one is a usage error.
std::optional<QString> _single_value(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    const QStringList values = parser.values(option);
    if (values.isEmpty())
        return std::nullopt;
    if (values.size() > 1)
        throw UsageError{_dashed(option.names().back()) + QStringLiteral(" given twice")};
    return values.front();
}

std::optional<QString> _single_path(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    std::optional<QString> value = _single_value(parser, option);
    if (value && value->isEmpty())
        throw UsageError{_dashed(option.names().back()) + QStringLiteral(" needs a path")};
    return value;
}

/// Whether a flag was given; twice is a usage error.
bool _single_flag(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // names() returns a temporary list: keep a copy, not a reference into it.
    const QString name = option.names().front();
    const qsizetype times = parser.optionNames().count(name);
    if (times > 1)
        throw UsageError{_dashed(name) + QStringLiteral(" given twice")};
    return times == 1;
}

ConformArguments _parse_arguments(const QStringList& arguments)
{
    const Options options;
    QCommandLineParser parser;
    for (const QCommandLineOption* option : options.all())
        parser.addOption(*option);
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QString::fromUtf16(PROGRAM_NAME)} + arguments))
        throw _refusal(parser, options);
    if (const QStringList positional = parser.positionalArguments(); !positional.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(positional.front())};

    ConformArguments parsed;
    parsed.edl = _single_path(parser, options.edl);
    parsed.bin = _single_path(parser, options.bin);
    parsed.output_dir = _single_path(parser, options.output_dir);
    parsed.search = _single_value(parser, options.search);
    const std::optional<QString> format_text = _single_value(parser, options.format);
    parsed.options.keep_unmatched_clips = _single_flag(parser, options.keep_unmatched);
    parsed.options.allow_downgrades = _single_flag(parser, options.allow_downgrades);
    parsed.to_stdout = _single_flag(parser, options.to_stdout);
    parsed.force = _single_flag(parser, options.force);
    parsed.allow_generated = _single_flag(parser, options.allow_generated);
    parsed.whole_cut = _single_flag(parser, options.whole_cut);
    const bool analysis = _single_flag(parser, options.analysis);

    if (parser.isSet(options.help)) {
        parsed.mode = Mode::help;
        return parsed;
    }
    if (parser.isSet(options.version)) {
        parsed.mode = Mode::version;
        return parsed;
    }

    if (format_text) {
        if (*format_text == u"tsv")
            parsed.format = RowFormat::tsv;
        else if (*format_text == u"json")
            parsed.format = RowFormat::json;
        else
            throw UsageError{QStringLiteral("--format is tsv or json, not \"%1\"").arg(*format_text)};
    }

    if (analysis) {
        parsed.mode = Mode::analysis;
        const std::pair<bool, const char16_t*> export_only[] = {
            {parsed.output_dir.has_value(), u"--output-dir"},
            {parsed.to_stdout, u"--stdout"},
            {parsed.force, u"--force"},
            {parsed.allow_generated, u"--allow-generated"},
        };
        for (const auto& [given, name] : export_only) {
            if (given)
                throw UsageError{QString::fromUtf16(name) + QStringLiteral(" writes no file with --analysis")};
        }
        return parsed;
    }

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
    // The output goes beside the EDL by default, which means nothing for a
    // pipe or a device: "/dev/stdin" would give "/dev/stdin_matched.edl".
    if (!parsed.output_dir && !parsed.to_stdout && is_special_file(*parsed.edl))
        throw UsageError{QStringLiteral("--edl \"%1\" is not a regular file: an export from it needs --output-dir or --stdout")
                             .arg(*parsed.edl)};
    return parsed;
}

// --- the road of one conform -----------------------------------------------

EdlReading _reading_of(const ConformArguments& args)
{
    return args.whole_cut ? EdlReading::whole_cut : EdlReading::standard;
}

ConformRequest _request_of(const ConformArguments& args)
{
    ConformRequest request;
    request.edl_file = *args.edl;
    request.bin_file = *args.bin;
    request.options = args.options;
    request.output_dir = args.output_dir;
    request.replace_existing = args.force;
    request.allow_generated = args.allow_generated;
    request.edl_reading = _reading_of(args);
    return request;
}

/// One line per message: the window's two-line "Empty EDL" text joins into
/// one, and so does "No clips found in EDL file" with the line that says
/// why. Every other line break is part of a name and is shown escaped.
QString _one_line(const QString& message)
{
    if (message == QStringView(conform_text::EMPTY_EDL)) {
        QString line = message;
        return line.remove(u'\n');
    }
    const QString no_events = QString::fromUtf16(conform_text::NO_EVENTS) + u'\n';
    if (message.startsWith(no_events))
        return QString::fromUtf16(conform_text::NO_EVENTS) + QStringLiteral(": ") + message.mid(no_events.size());
    return message;
}

/// The window's line on the event-like lines the EDL reader passed over,
/// when there are any: said as soon as both files are read, so that it
/// stands before a failure it may explain ("No clips found in EDL file").
void _say_passed_over(std::ostream& err, const EdlDocument& document)
{
    if (const QString line = passed_over_summary(document); !line.isEmpty())
        _write_message(err, line);
}

int _run_export(const ConformArguments& args, std::ostream& out, std::ostream& err)
{
    const ConformRequest request = _request_of(args);
    const PreparedConform prepared = prepare_conform(request);
    _say_passed_over(err, prepared.document);
    ExportOutcome outcome;
    if (args.to_stdout) {
        RenderedConform rendered = render_conform(request, prepared);
        _write_bytes(out, rendered.bytes);
        if (!out.flush())
            throw ConformFailure{QString::fromUtf16(conform_text::WRITE_FAILED) + QStringLiteral("Cannot write to standard output")};
        outcome = std::move(rendered.outcome);
    } else {
        outcome = conform_files(request, prepared);
        _write_path(out, outcome.output_path);
    }
    // Done, with a word on the events that kept their own reel or name.
    if (const QString notice = export_notice(outcome); !notice.isEmpty())
        _write_message(err, notice);
    return CONFORM_EXIT_OK;
}

/// @p text as a TSV field in UTF-8: TAB, LF, CR and backslash escaped as
/// \t, \n, \r and \\, so that each row stays one line of four fields.
void _append_tsv_field(QByteArray& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (!bytes.contains('\t') && !bytes.contains('\n') && !bytes.contains('\r') && !bytes.contains('\\')) {
        out += bytes;
        return;
    }
    for (const char byte : bytes) {
        switch (byte) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += byte;
        }
    }
}

QByteArray _rows_as_tsv(const std::vector<AnalysisRow>& rows, const std::vector<std::size_t>& shown)
{
    QByteArray text = "clip_name\tedl_version\tbin_version\ttag\n";
    text.reserve(text.size() + qsizetype(shown.size()) * 64);
    for (const std::size_t index : shown) {
        const AnalysisRow& row = rows[index];
        _append_tsv_field(text, row.clip_name);
        text += '\t';
        _append_tsv_field(text, row.edl_version);
        text += '\t';
        _append_tsv_field(text, row.bin_version);
        text += '\t';
        _append_tsv_field(text, tag_name(row.tag));
        text += '\n';
    }
    return text;
}

/// @p text as a JSON string in UTF-8, escaped by nlohmann::json: quotes,
/// backslashes and control characters escaped, everything else as it is.
void _append_json_string(QByteArray& out, const QString& text)
{
    const std::string escaped
        = nlohmann::json(text.toStdString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out.append(escaped.data(), qsizetype(escaped.size()));
}

// Written row by row rather than through a JSON document: a cut of 100,000
// events would otherwise hold every row a second and a third time. The
// layout is that of nlohmann's dump(2).
QByteArray _rows_as_json(const std::vector<AnalysisRow>& rows, const std::vector<std::size_t>& shown)
{
    if (shown.empty())
        return "[]\n";
    QByteArray text = "[\n";
    text.reserve(qsizetype(shown.size()) * 160);
    bool first = true;
    for (const std::size_t index : shown) {
        const AnalysisRow& row = rows[index];
        text += first ? "  {\n    \"clip_name\": " : ",\n  {\n    \"clip_name\": ";
        first = false;
        _append_json_string(text, row.clip_name);
        text += ",\n    \"edl_version\": ";
        _append_json_string(text, row.edl_version);
        text += ",\n    \"bin_version\": ";
        _append_json_string(text, row.bin_version);
        text += ",\n    \"tag\": ";
        _append_json_string(text, tag_name(row.tag));
        text += "\n  }";
    }
    text += "\n]\n";
    return text;
}

int _run_analysis(const ConformArguments& args, std::ostream& out, std::ostream& err)
{
    // No file is written, so there is nothing to guard against in an EDL
    // that this program wrote: it is shown like any other.
    const EdlDocument document = args.edl ? read_edl(*args.edl, _reading_of(args)).document : EdlDocument{};
    const BinIndex bin = args.bin ? read_bin(*args.bin) : BinIndex{};
    _say_passed_over(err, document);
    MatchTables tables;
    if (std::optional<MatchTables> matched
        = match_files(document.events, bin, args.edl.value_or(QString()), args.bin.value_or(QString())))
        tables = std::move(*matched);

    // A cut read whole keeps every event, as its export would.
    const std::vector<AnalysisRow> rows
        = build_analysis_rows(document, bin, tables, args.options);
    const std::vector<std::size_t> shown = filter_rows(rows, args.search.value_or(QString()));

    _write_bytes(out, args.format == RowFormat::json ? _rows_as_json(rows, shown) : _rows_as_tsv(rows, shown));
    if (!out.flush())
        throw ConformFailure{QStringLiteral("Cannot write to standard output")};
    return CONFORM_EXIT_OK;
}

} // namespace

QString conform_usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  kestrin-conform --edl FILE --bin FILE [--keep-unmatched] [--allow-downgrades]\n"
        "                  [--output-dir DIR | --stdout] [--force] [--allow-generated]\n"
        "                  [--whole-cut]\n"
        "  kestrin-conform --analysis [--edl FILE] [--bin FILE] [--keep-unmatched]\n"
        "                  [--allow-downgrades] [--whole-cut] [--search TEXT]\n"
        "                  [--format tsv|json]\n"
        "  kestrin-conform --help | --version\n"
        "\n"
        "Writes <DIR>/<EDL name>_matched.edl (DIR defaults to the EDL's folder) with\n"
        "every event whose clip the bin holds in another version, and prints its path.\n"
        "\n"
        "  --edl FILE           the EDL (CMX 3600) to conform\n"
        "  --bin FILE           the Avid bin listing: tab-delimited text or an ALE\n"
        "  --keep-unmatched     also write the events without a version update\n"
        "  --allow-downgrades   write older bin versions in place of newer ones\n"
        "  --output-dir DIR     write into DIR instead of the EDL's folder\n"
        "  --stdout             write the EDL to standard output instead of a file\n"
        "  --force              replace an existing output file\n"
        "  --allow-generated    conform an EDL that Kestrin wrote itself\n"
        "  --whole-cut          keep every line of the EDL and update versions in place:\n"
        "                       every event line is read, the whole cut is written\n"
        "  --analysis           print the analysis rows instead of writing an EDL\n"
        "  --search TEXT        with --analysis: only rows whose clip name text holds TEXT\n"
        "  --format tsv|json    with --analysis: the output format (default tsv)\n"
        "\n"
        "An EDL that is not a regular file (a pipe, /dev/stdin) is read once; an export\n"
        "from it needs --output-dir or --stdout. Events whose new reel or clip name an\n"
        "EDL cannot hold keep their own, and a line on standard error says how many.\n"
        "Event lines of the EDL that are not read as events are counted on standard\n"
        "error by cause (AX reels, transitions, other tracks, drop-frame, others).\n"
        "In TSV rows, TAB, line feed, carriage return and backslash inside a field are\n"
        "written as \\t, \\n, \\r and \\\\. Messages show control characters escaped.\n"
        "\n"
        "Exit status: 0 done, 1 failed (one line on standard error), 2 wrong arguments.");
}

int run_conform(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    ConformArguments args;
    try {
        args = _parse_arguments(arguments);
    } catch (const UsageError& error) {
        _write_message(err, QString::fromUtf16(PROGRAM_NAME) + QStringLiteral(": ") + error.message);
        _write_line(err, conform_usage());
        return CONFORM_EXIT_USAGE;
    }

    try {
        switch (args.mode) {
        case Mode::help:
            _write_line(out, conform_usage());
            return CONFORM_EXIT_OK;
        case Mode::version:
            _write_line(out, QString::fromUtf16(PROGRAM_NAME) + QStringLiteral(" " KESTRIN_VERSION));
            return CONFORM_EXIT_OK;
        case Mode::analysis:
            return _run_analysis(args, out, err);
        case Mode::conform:
            return _run_export(args, out, err);
        }
    } catch (const ConformFailure& failure) {
        _write_message(err, failure.message);
    } catch (const ConformError& failure) {
        _write_message(err, _one_line(failure.message()));
    } catch (const std::exception& error) {
        // Nothing above should get here; if it does, say so rather than die.
        _write_message(err, message_of(error));
    }
    return CONFORM_EXIT_FAILED;
}

} // namespace kestrin
