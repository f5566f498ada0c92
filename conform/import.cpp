#include "conform/import.h"

#include "common/file_kind.h"
#include "common/native_path.h"
#include "common/text_rules.h"
#include "conform/messages.h"
#include "files/bin_reader.h"
#include "files/delivery_folder.h"
#include "files/edl_line_matcher.h"
#include "files/edl_reader.h"
#include "files/edl_whole_cut_reader.h"
#include "files/line_kinds.h"
#include "files/text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace kestrin {

namespace {

QString _text(const char16_t* text) { return QString::fromUtf16(text); }

QString _shown(const QString& path) { return QDir::toNativeSeparators(path); }

/// The reason of a failed read: a file too large for memory says so, by name.
QString _read_failure(const std::exception& failure, const QString& path)
{
    return message_of(failure, too_large_to_read(path));
}

} // namespace

EdlImport read_edl(const QString& path, EdlReading reading)
{
    try {
        EdlImport import;
        if (reading == EdlReading::whole_cut) {
            // The whole cut is written from the text itself: it is read whole,
            // and the document holds it, with the form to write it in again.
            TextForm form;
            const QString text = read_text_file(path, &form);
            import.generated = text.contains(QStringView(GENERATED_MARKER));
            import.document = parse_whole_cut_edl_text(text, std::move(form));
            return import;
        }
        // Read in pieces, never whole: the text of a long cut would take
        // twice the file's size in memory next to the events read from it.
        TextPieceReader file(path);
        std::optional<EdlParser> parser(std::in_place, file.file_size());
        for (QStringView piece = file.next_piece(); !piece.isNull(); piece = file.next_piece()) {
            if (file.started_over()) {
                // The text again from its start, in another encoding.
                parser.emplace(file.file_size());
                import.generated = false;
            }
            // The marker holds no line feed, so no piece cuts it in two.
            import.generated = import.generated || piece.contains(QStringView(GENERATED_MARKER));
            parser->feed(piece);
        }
        import.document = parser->finish();
        return import;
    } catch (const std::exception& failure) {
        throw ConformError(_text(conform_text::EDL_READ_FAILED) + _read_failure(failure, path));
    }
}

BinImport read_bin_input(const QString& path, FolderScanControl* control)
{
    const bool folder = is_delivery_folder(path);
    try {
        if (folder) {
            DeliveryBin delivery = read_delivery_folder(path, control);
            return BinImport{std::move(delivery.bin), std::move(delivery.counts)};
        }
        return BinImport{parse_bin_file(path), std::nullopt};
    } catch (const FolderScanCancelled&) {
        throw;
    } catch (const std::exception& failure) {
        // A folder is no file too large to read: the step and the folder are named.
        if (folder) {
            throw ConformError(_text(conform_text::BIN_READ_FAILED)
                               + message_of(failure, _text(conform_text::FOLDER_OUT_OF_MEMORY).arg(_shown(path))));
        }
        throw ConformError(_text(conform_text::BIN_READ_FAILED) + _read_failure(failure, path));
    }
}

BinIndex read_bin(const QString& path)
{
    return read_bin_input(path).bin;
}

InputKind guess_input_kind(const QString& path)
{
    const std::optional<struct stat> status = status_of(path);
    if (!status)
        return InputKind::unknown;
    if (S_ISDIR(status->st_mode))
        return InputKind::delivery_folder;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"edl")
        return InputKind::edl;
    if (extension == u"ale")
        return InputKind::bin_listing;
    if (!S_ISREG(status->st_mode))
        return InputKind::unknown; // a pipe would block, a device never end
    // Other names are told by their first lines (an EDL is often saved as
    // .txt): read as bytes, since only ASCII is looked for.
    const bool listing_name = extension == u"txt" || extension == u"tab";
    const int fd = ::open(native_path(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return listing_name ? InputKind::bin_listing : InputKind::unknown;
    constexpr qsizetype LOOK = 64 * 1024;
    QByteArray bytes(LOOK, Qt::Uninitialized);
    const ssize_t got = ::read(fd, bytes.data(), std::size_t(LOOK));
    ::close(fd);
    bytes.resize(got > 0 ? qsizetype(got) : 0);
    const QString head = QString::fromLatin1(bytes).remove(QChar(0));
    const QStringList lines = head.split(u'\n');
    const QString first = lines.isEmpty() ? QString() : trimmed_view(lines.front()).toString();
    if (first == u"Heading")
        return InputKind::bin_listing;
    // A listing's header names its columns between tabs.
    if (first.contains(u'\t'))
        for (const QString& cell : first.split(u'\t'))
            if (cell.contains(u"name", Qt::CaseInsensitive))
                return InputKind::bin_listing;
    EventLineMatch match;
    for (const QString& line : lines) {
        const QStringView trimmed = trimmed_view(line);
        if (match_event_line(trimmed, &match) || classify_passed_over_line(trimmed) != PassOverCause::none)
            return InputKind::edl;
    }
    return listing_name ? InputKind::bin_listing : InputKind::unknown;
}

std::optional<MatchTables> match_files(const std::vector<EdlClip>& events, const BinIndex& bin,
                                       const QString& edl_file, const QString& bin_file)
{
    try {
        return perform_matching(events, bin);
    } catch (const std::bad_alloc&) {
        throw ConformError(_text(conform_text::MATCHING_OUT_OF_MEMORY).arg(_shown(edl_file), _shown(bin_file)));
    }
}

std::optional<DocumentMatch> match_document(const EdlDocument& document, const BinIndex& bin,
                                            const QString& edl_file, const QString& bin_file)
{
    const EdlDocument* const lines = document.passed_over_read_whole.get();
    if (lines == nullptr) {
        std::optional<MatchTables> tables = match_files(document.events, bin, edl_file, bin_file);
        if (!tables)
            return std::nullopt;
        return DocumentMatch{std::move(*tables), {}};
    }
    std::optional<std::pair<MatchTables, MatchTables>> both;
    try {
        both = perform_matching(document.events, lines->events, bin);
    } catch (const std::bad_alloc&) {
        throw ConformError(_text(conform_text::MATCHING_OUT_OF_MEMORY).arg(_shown(edl_file), _shown(bin_file)));
    }
    if (!both)
        return std::nullopt;
    // Decided with downgrades: without them, an older version is not
    // written and a newer one is written alike.
    const OutcomeCounts counts = decide_files(*lines, both->second, ExportOptions{true, true}, edl_file, bin_file).counts;
    return DocumentMatch{std::move(both->first), PassedOverUpdates{counts.updated, counts.updated + counts.downgraded}};
}

ExportDecisions decide_files(const EdlDocument& document, const MatchTables& tables, const ExportOptions& options,
                             const QString& edl_file, const QString& bin_file)
{
    try {
        return decide_events(document, tables, options);
    } catch (const std::bad_alloc&) {
        throw ConformError(_text(conform_text::MATCHING_OUT_OF_MEMORY).arg(_shown(edl_file), _shown(bin_file)));
    }
}

bool is_delivery_folder(const QString& path)
{
    const std::optional<struct stat> status = status_of(path);
    return status && S_ISDIR(status->st_mode);
}

} // namespace kestrin
