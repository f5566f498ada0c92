#include "cli/conform_command.h"

#include "analysis/analysis_rows.h"
#include "common/error.h"
#include "conform/conform.h"
#include "versioning/matching.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <exception>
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
    ExportOptions options;
};

constexpr char16_t PROGRAM_NAME[] = u"kestrin-conform";

void _write_line(std::ostream& stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    stream.write(bytes.constData(), bytes.size());
    stream.put('\n');
}

void _write_bytes(std::ostream& stream, const QByteArray& bytes)
{
    stream.write(bytes.constData(), bytes.size());
}

QString _message_of(const std::exception& error)
{
    if (const auto* kestrin_error = dynamic_cast<const KestrinError*>(&error))
        return kestrin_error->message();
    return QString::fromLocal8Bit(error.what());
}

// --- arguments -------------------------------------------------------------

void _set_once(std::optional<QString>& slot, const QString& option, const QString& value)
{
    if (slot)
        throw UsageError{option + QStringLiteral(" given twice")};
    slot = value;
}

void _set_flag(bool& flag, const QString& option)
{
    if (flag)
        throw UsageError{option + QStringLiteral(" given twice")};
    flag = true;
}

ConformArguments _parse_arguments(const QStringList& arguments)
{
    ConformArguments parsed;
    bool analysis = false;
    bool help = false;
    bool version = false;
    std::optional<QString> format_text;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(u'-') || argument == u"-" || argument == u"--")
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(argument)};

        // "--option=value" and "--option value" both give a value.
        QString option = argument;
        std::optional<QString> inline_value;
        if (const qsizetype equals = argument.indexOf(u'='); argument.startsWith(u"--") && equals > 2) {
            option = argument.left(equals);
            inline_value = argument.mid(equals + 1);
        }
        auto take_value = [&]() -> QString {
            if (inline_value)
                return *inline_value;
            if (i + 1 >= arguments.size())
                throw UsageError{option + QStringLiteral(" needs a value")};
            return arguments[++i];
        };
        auto take_path = [&]() -> QString {
            const QString value = take_value();
            if (value.isEmpty())
                throw UsageError{option + QStringLiteral(" needs a path")};
            return value;
        };

        if (option == u"--edl") {
            _set_once(parsed.edl, option, take_path());
        } else if (option == u"--bin") {
            _set_once(parsed.bin, option, take_path());
        } else if (option == u"--output-dir") {
            _set_once(parsed.output_dir, option, take_path());
        } else if (option == u"--search") {
            _set_once(parsed.search, option, take_value());
        } else if (option == u"--format") {
            _set_once(format_text, option, take_value());
        } else {
            if (inline_value)
                throw UsageError{option + QStringLiteral(" takes no value")};
            if (option == u"--keep-unmatched")
                _set_flag(parsed.options.keep_unmatched_clips, option);
            else if (option == u"--allow-downgrades")
                _set_flag(parsed.options.allow_downgrades, option);
            else if (option == u"--stdout")
                _set_flag(parsed.to_stdout, option);
            else if (option == u"--force")
                _set_flag(parsed.force, option);
            else if (option == u"--allow-generated")
                _set_flag(parsed.allow_generated, option);
            else if (option == u"--analysis")
                _set_flag(analysis, option);
            else if (option == u"--help" || option == u"-h")
                help = true;
            else if (option == u"--version")
                version = true;
            else
                throw UsageError{QStringLiteral("unknown option \"%1\"").arg(argument)};
        }
    }

    if (help) {
        parsed.mode = Mode::help;
        return parsed;
    }
    if (version) {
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
    return parsed;
}

// --- the road of one conform -----------------------------------------------

ConformRequest _request_of(const ConformArguments& args)
{
    ConformRequest request;
    request.edl_file = *args.edl;
    request.bin_file = *args.bin;
    request.options = args.options;
    request.output_dir = args.output_dir;
    request.replace_existing = args.force;
    request.allow_generated = args.allow_generated;
    return request;
}

/// One line per message: the window's two-line texts join into one.
QString _one_line(const QString& message)
{
    QString line = message;
    return line.replace(u'\n', QString());
}

int _run_export(const ConformArguments& args, std::ostream& out)
{
    const ConformRequest request = _request_of(args);
    if (args.to_stdout) {
        _write_bytes(out, render_conform(request));
        if (!out.flush())
            throw ConformFailure{QString::fromUtf16(conform_text::WRITE_FAILED) + QStringLiteral("Cannot write to standard output")};
        return CONFORM_EXIT_OK;
    }
    const ExportOutcome outcome = conform_files(request);
    _write_line(out, QDir::toNativeSeparators(outcome.output_path));
    return CONFORM_EXIT_OK;
}

QByteArray _rows_as_tsv(const std::vector<AnalysisRow>& rows, const std::vector<std::size_t>& shown)
{
    QByteArray text = "clip_name\tedl_version\tbin_version\ttag\n";
    text.reserve(text.size() + qsizetype(shown.size()) * 64);
    for (const std::size_t index : shown) {
        const AnalysisRow& row = rows[index];
        text += row.clip_name.toUtf8();
        text += '\t';
        text += row.edl_version.toUtf8();
        text += '\t';
        text += row.bin_version.toUtf8();
        text += '\t';
        text += tag_name(row.tag).toUtf8();
        text += '\n';
    }
    return text;
}

/// @p text as a JSON string in UTF-8: quotes, backslashes and control
/// characters escaped, everything else as it is.
void _append_json_string(QByteArray& out, const QString& text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char byte : text.toUtf8()) {
        const auto unit = static_cast<unsigned char>(byte);
        switch (unit) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (unit < 0x20) {
                out += "\\u00";
                out += HEX[unit >> 4];
                out += HEX[unit & 0xF];
            } else {
                out += byte;
            }
        }
    }
    out += '"';
}

// Written row by row rather than through a JSON document: a cut of 100,000
// events would otherwise hold every row a second and a third time.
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

int _run_analysis(const ConformArguments& args, std::ostream& out)
{
    // No file is written, so there is nothing to guard against in an EDL
    // that this program wrote: it is shown like any other.
    const EdlDocument document = args.edl ? read_edl(*args.edl).document : EdlDocument{};
    const BinIndex bin = args.bin ? read_bin(*args.bin) : BinIndex{};
    MatchTables tables;
    if (std::optional<MatchTables> matched = perform_matching(document.events, bin))
        tables = std::move(*matched);

    const std::vector<AnalysisRow> rows = build_analysis_rows(document.events, bin, tables, args.options);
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
        "  kestrin-conform --analysis [--edl FILE] [--bin FILE] [--keep-unmatched]\n"
        "                  [--allow-downgrades] [--search TEXT] [--format tsv|json]\n"
        "  kestrin-conform --help | --version\n"
        "\n"
        "Writes <DIR>/<EDL name>_matched.edl (DIR defaults to the EDL's folder) with\n"
        "every event whose clip the bin holds in another version, and prints its path.\n"
        "\n"
        "  --edl FILE           the EDL (CMX 3600) to conform\n"
        "  --bin FILE           the Avid bin listing, saved as tab-delimited text\n"
        "  --keep-unmatched     also write the events without a version update\n"
        "  --allow-downgrades   write older bin versions in place of newer ones\n"
        "  --output-dir DIR     write into DIR instead of the EDL's folder\n"
        "  --stdout             write the EDL to standard output instead of a file\n"
        "  --force              replace an existing output file\n"
        "  --allow-generated    conform an EDL that Kestrin wrote itself\n"
        "  --analysis           print the analysis rows instead of writing an EDL\n"
        "  --search TEXT        with --analysis: only rows whose clip name text holds TEXT\n"
        "  --format tsv|json    with --analysis: the output format (default tsv)\n"
        "\n"
        "Exit status: 0 done, 1 failed (one line on standard error), 2 wrong arguments.");
}

int run_conform(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    ConformArguments args;
    try {
        args = _parse_arguments(arguments);
    } catch (const UsageError& error) {
        _write_line(err, QString::fromUtf16(PROGRAM_NAME) + QStringLiteral(": ") + error.message);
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
            return _run_analysis(args, out);
        case Mode::conform:
            return _run_export(args, out);
        }
    } catch (const ConformFailure& failure) {
        _write_line(err, failure.message);
    } catch (const ConformError& failure) {
        _write_line(err, _one_line(failure.message()));
    } catch (const std::exception& error) {
        // Nothing above should get here; if it does, say so rather than die.
        _write_line(err, _message_of(error));
    }
    return CONFORM_EXIT_FAILED;
}

} // namespace kestrin
