#include "files/edl_writer.h"

#include "common/atomic_file.h"
#include "common/native_path.h"
#include "files/utf8_builder.h"


#include <algorithm>
#include <initializer_list>

namespace kestrin {

namespace {

qsizetype _total_size(std::initializer_list<QStringView> pieces)
{
    qsizetype total = 0;
    for (const QStringView piece : pieces)
        total += piece.size();
    return total;
}

// Room for the fixed parts of one event: number, separators, the comment
// prefix and the line ends.
constexpr qsizetype EVENT_FIXED_BYTES = 24 + 2 + 1 + 5 + 8 + 3 + 1 + 18 + 2;

void _render(const EdlDocument& document, const std::vector<ExportDecision>& decisions, Utf8Builder& out)
{
    const QStringView marker(GENERATED_MARKER);
    out.reserve_more(document.title.size() + document.fcm.size() + marker.size(), 16);
    out.ascii("TITLE: ");
    out.text(document.title);
    out.ascii('\n');
    out.ascii("FCM: ");
    out.text(document.fcm);
    out.ascii('\n');
    out.text(marker);
    out.ascii("\n\n");

    // The events keep the frame-count mode they were read under: where it
    // changes among the events written, an "FCM:" line says so before the
    // first event under the new mode, as the input said it.
    QStringView in_force = document.fcm;
    QStringView mode = document.fcm;
    auto next_change = document.fcm_changes.begin();

    std::size_t number = 1;
    for (std::size_t index = 0; index < document.events.size(); ++index) {
        for (; next_change != document.fcm_changes.end() && next_change->first <= index; ++next_change)
            mode = next_change->mode;
        const ExportDecision& decision = decisions.at(index);
        if (!decision.include_clip)
            continue;
        if (mode != in_force) {
            out.reserve_more(mode.size(), 6);
            out.ascii("FCM: ");
            out.text(mode);
            out.ascii('\n');
            in_force = mode;
        }
        const EdlClip& event = document.events[index];
        out.reserve_more(_total_size({decision.reel_to_use, event.tracks, event.transition,
                             decision.clip_name_to_use})
                + event.src_in.size() + event.src_out.size() + event.rec_in.size() + event.rec_out.size(),
            EVENT_FIXED_BYTES);
        out.event_number(number);
        out.ascii("  ");
        out.text(decision.reel_to_use);
        out.ascii(' ');
        out.text(event.tracks);
        out.ascii("     ");
        out.text(event.transition);
        out.ascii("        ");
        out.timecode(event.src_in);
        out.ascii(' ');
        out.timecode(event.src_out);
        out.ascii(' ');
        out.timecode(event.rec_in);
        out.ascii(' ');
        out.timecode(event.rec_out);
        out.ascii('\n');
        out.ascii("* FROM CLIP NAME: ");
        out.text(decision.clip_name_to_use);
        out.ascii("\n\n");
        ++number;
    }
}

} // namespace

QByteArray render_updated_edl(const EdlDocument& document, const std::vector<ExportDecision>& decisions)
{
    Utf8Builder out;
    _render(document, decisions, out);
    return out.take();
}

QByteArray render_updated_edl(const EdlDocument& document, const MatchTables& tables,
                              const ExportOptions& options)
{
    return render_updated_edl(document, decide_events(document, tables, options).events);
}

void write_updated_edl(ByteSink& sink, const EdlDocument& document, const std::vector<ExportDecision>& decisions)
{
    Utf8Builder out(&sink);
    _render(document, decisions, out);
    out.flush();
}

void generate_updated_edl(const QString& output_path, const EdlDocument& document,
                          const MatchTables& tables, const ExportOptions& options)
{
    // Written beside the old file and renamed over it only once complete and
    // on the disk (write_file_atomically), so a full disk or a lost network
    // share never leaves a half-written EDL in place of a good one, nor an
    // export reported as done that did not reach the disk.
    const ExportDecisions decisions = decide_events(document, tables, options);
    write_file_atomically(output_path, [&](ByteSink& sink) { write_updated_edl(sink, document, decisions.events); });
}

QString output_file_name(const QString& edl_path)
{
    return name_without_extension(edl_path) + QStringLiteral("_matched.edl");
}

} // namespace kestrin
