/*
 * Turns the analysis rows picked by an index list into TSV or JSON bytes. Both functions take
 * every row plus the indices in shown, so a filter can choose and order rows without copying them.
 * Each row gives four fields: the clip name, the EDL version, the bin version and the tag's name.
 */
#include "cli/analysis_output.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kestrin {

namespace {

/// @p text as a TSV field in UTF-8: TAB, LF, CR and backslash escaped.
void _append_tsv_field(QByteArray& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Most fields hold none of the four escaped bytes and are appended whole; the byte loop below
    // runs only when one is present.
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

} // namespace

QByteArray rows_as_tsv(const std::vector<AnalysisRow>& rows, const std::vector<std::size_t>& shown)
{
    QByteArray text = "clip_name\tedl_version\tbin_version\ttag\n";
    text.reserve(text.size() + qsizetype(shown.size()) * 64);
    for (const std::size_t index : shown) {
        // Each index in shown must lie within rows, because the lookup is not checked.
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

QByteArray rows_as_json(const std::vector<AnalysisRow>& rows, const std::vector<std::size_t>& shown)
{
    // An ordered_json keeps its members in insertion order, which puts clip_name first in every
    // object.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const std::size_t index : shown) {
        const AnalysisRow& row = rows[index];
        array.push_back({{"clip_name", row.clip_name.toStdString()},
                         {"edl_version", row.edl_version.toStdString()},
                         {"bin_version", row.bin_version.toStdString()},
                         {"tag", tag_name(row.tag).toStdString()}});
    }
    // A lone surrogate has no UTF-8: it comes out as a replacement character.
    const std::string text = array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    // The dumped text is already UTF-8, so its bytes are copied into the result unchanged.
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace kestrin
