/*
 * Builds the English lines that a conform shows the user: the question asked before an output is
 * replaced, the summary of event lines passed over and other lines left out, an export's detail
 * and notices, and a delivery folder scan's line. Shared helpers word each count: the singular
 * form goes only with exactly one, and scan counts also get their digits grouped by three. Each
 * summary keeps only its nonzero parts and joins them, so a summary with nothing to report comes
 * back empty.
 */
#include "conform/messages.h"

#include "conform/export.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

namespace kestrin {

namespace {

QString _text(const char16_t* text) { return QString::fromUtf16(text); }

/// "1 event", "2 events".
QString _counted(std::size_t count, const char* one, const char* many)
{
    // Only a count of exactly one takes the singular, so zero reads "0 events".
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

/// "12,480": groups of three digits, as the scan's line gives its counts.
QString _grouped(std::size_t count)
{
    QString digits = QString::number(count);
    // Commas go in from the right end leftward, so the places still to come keep their offsets:
    // 1234567 gets one at 4 ("1234,567"), then at 1 ("1,234,567"). The loop stops at zero, so
    // "123" gets no leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString _counted_grouped(std::size_t count, const char* one, const char* many)
{
    return _grouped(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

/// "VendorX/secret (Permission denied)", and of many the first three and
/// how many more: a shot may be missing for exactly that reason.
QString _unreadable_folders(const std::vector<UnreadableFolder>& folders)
{
    constexpr std::size_t NAMED = 3;
    QStringList named;
    // At most three folders are named, each with the reason its read failed.
    for (std::size_t at = 0; at < folders.size() && at < NAMED; ++at)
        named << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(folders[at].path), folders[at].reason);
    QString list;
    // Five folders name three and end "and 2 more"; two or three put "and" before the last one; a
    // single folder stands alone.
    if (folders.size() > NAMED)
        list = named.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(_grouped(folders.size() - NAMED));
    else if (named.size() > 1)
        list = QStringList(named.mid(0, named.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + named.back();
    else
        list = named.front();
    // folder_scan_summary calls this only when the list is not empty, so named.front() has an
    // element.
    return _counted_grouped(folders.size(), "folder could not be read: ", "folders could not be read: ") + list;
}

} // namespace

QString overwrite_question(const ExistingOutput& existing)
{
    QString text = _text(conform_text::OUTPUT_EXISTS).arg(existing.name);
    // The output is a link, so a second line says whether its target will be replaced or created.
    if (!existing.link_target.isEmpty()) {
        text += u'\n';
        text += _text(existing.link_target_exists ? conform_text::OUTPUT_LINK_REPLACED
                                                   : conform_text::OUTPUT_LINK_CREATED)
                    .arg(existing.link_target);
    }
    return text + QStringLiteral("\n\n") + _text(conform_text::OVERWRITE_QUESTION);
}

QString passed_over_summary(const PassedOverLines& passed_over)
{
    // Nothing passed over gives an empty string, which the document summary leaves out.
    if (passed_over.total() == 0)
        return {};
    // The table fixes the order in which causes are listed, and causes with a count of zero are
    // skipped; a total of 4 made of 3 transitions and 1 drop-frame line reads "4 event lines
    // passed over: 3 transitions, 1 with drop-frame timecodes".
    const struct {
        std::size_t count;
        const char* one;
        const char* many;
    } CAUSES[] = {
        {passed_over.ax_reels, "on an AX reel", "on AX reels"},
        {passed_over.transitions, "transition", "transitions"},
        {passed_over.other_tracks, "on another track", "on other tracks"},
        {passed_over.drop_frame, "with drop-frame timecodes", "with drop-frame timecodes"},
        {passed_over.other, "in another form", "in other forms"},
    };
    QStringList causes;
    for (const auto& cause : CAUSES)
        if (cause.count != 0)
            causes << _counted(cause.count, cause.one, cause.many);
    return _counted(passed_over.total(), "event line", "event lines") + QStringLiteral(" passed over: ")
        + causes.join(QStringLiteral(", "));
}

QString passed_over_summary(const EdlDocument& document)
{
    QStringList parts;
    if (QString passed = passed_over_summary(document.passed_over); !passed.isEmpty())
        parts << passed;
    const LeftOutLines& left_out = document.left_out;
    // Left-out lines get a part of their own, worded and ordered by this second table in the same
    // way.
    if (left_out.total() != 0) {
        const struct {
            std::size_t count;
            const char* one;
            const char* many;
        } KINDS[] = {
            {left_out.motion_effects, "motion effect", "motion effects"},
            {left_out.locators, "locator", "locators"},
            {left_out.colour_decisions, "colour decision", "colour decisions"},
            {left_out.audio, "audio channel line", "audio channel lines"},
            {left_out.comments, "comment", "comments"},
            {left_out.other, "other line", "other lines"},
        };
        QStringList kinds;
        for (const auto& kind : KINDS)
            if (kind.count != 0)
                kinds << _counted(kind.count, kind.one, kind.many);
        parts << _counted(left_out.total(), "other line", "other lines") + QStringLiteral(" left out: ")
                + kinds.join(QStringLiteral(", "));
    }
    if (parts.isEmpty())
        return {};
    // The parts are joined by a middle dot, the same separator the folder scan summary uses.
    QString line = parts.join(QStringLiteral(" \u00b7 "));
    // Read whole, nothing is lost: what it passes over stays in the file.
    if (!document.whole_cut)
        line += QStringLiteral(" (the whole cut keeps every line)");
    return line;
}

QString passed_over_updates_text(std::size_t updates, const QString& how)
{
    // One update has its own sentence rather than the count with a plural.
    if (updates == 1)
        return _text(conform_text::ONE_PASSED_OVER_UPDATE).arg(how);
    return _text(conform_text::PASSED_OVER_UPDATES).arg(updates).arg(how);
}

QString export_detail(const ExportOutcome& outcome)
{
    // Read whole, each side of a transition or a key is an event line of
    // its own: the count says event lines, which is what it counts.
    const QString noun = outcome.whole_cut ? QStringLiteral("event line") : QStringLiteral("event");
    const OutcomeCounts& counts = outcome.counts;
    // Exactly one gets no plural "s": "1 event" but "2 event lines".
    const QString events = counts.written == 1 ? QStringLiteral("1 ") + noun
                                               : QStringLiteral("%1 %2s").arg(counts.written).arg(noun);
    // The words of the summary and the change list: an update takes a newer
    // version, a downgrade an older one.
    const QString downgraded
        = counts.downgraded == 0 ? QString() : QStringLiteral(", %1 downgraded").arg(counts.downgraded);
    // The first arg fills %1 to %3 and the next two fill %4 and %5, giving e.g. "out.edl\n12
    // events written (the whole cut), 3 updated, 1 downgraded."; the downgrade clause is absent
    // when there are none.
    QString detail = QStringLiteral("%1\n%2 written%3, %4 updated%5.")
                         .arg(QDir::toNativeSeparators(outcome.output_path), events,
                              outcome.whole_cut ? QStringLiteral(" (the whole cut)") : QString())
                         .arg(counts.updated)
                         .arg(downgraded);
    // Notices and the passed-over line each go on a line of their own, and only when they are not
    // empty.
    if (const QString notice = export_notice(outcome); !notice.isEmpty())
        detail += u'\n' + notice;
    if (!outcome.passed_over.isEmpty())
        detail += u'\n' + outcome.passed_over;
    return detail;
}

QString export_notice(const ExportOutcome& outcome)
{
    const OutcomeCounts& counts = outcome.counts;
    QStringList sentences;
    // Each kept or unwritten count uses a one-item sentence for exactly one and a numbered one
    // above that; a count of zero adds nothing.
    if (counts.reels_kept == 1)
        sentences += _text(conform_text::ONE_REEL_KEPT);
    else if (counts.reels_kept > 1)
        sentences += _text(conform_text::REELS_KEPT).arg(counts.reels_kept);
    if (counts.names_kept == 1)
        sentences += _text(conform_text::ONE_NAME_KEPT);
    else if (counts.names_kept > 1)
        sentences += _text(conform_text::NAMES_KEPT).arg(counts.names_kept);
    if (counts.no_room_for_update == 1)
        sentences += _text(conform_text::ONE_NAME_UNWRITTEN);
    else if (counts.no_room_for_update > 1)
        sentences += _text(conform_text::NAMES_UNWRITTEN).arg(counts.no_room_for_update);
    // A nonempty encoding_given_up adds one more sentence, which receives that text as its
    // argument.
    if (!outcome.encoding_given_up.isEmpty())
        sentences += _text(conform_text::ENCODING_GIVEN_UP).arg(outcome.encoding_given_up);
    return sentences.join(u' ');
}

QString folder_scan_summary(const FolderScanCounts& counts)
{
    QStringList parts;
    // The files and clips part is always present, even when both counts are zero.
    parts << _counted_grouped(counts.files, "file", "files") + QStringLiteral(": ") + _counted_grouped(counts.clips, "clip", "clips");
    if (!counts.unreadable.empty())
        parts << _unreadable_folders(counts.unreadable);
    if (counts.dangling_links != 0)
        parts << _counted_grouped(counts.dangling_links, "link leads nowhere", "links lead nowhere");
    if (counts.folder_links != 0)
        parts << _counted_grouped(counts.folder_links, "link to a folder not followed", "links to folders not followed");
    // Three causes share a single "passed over" part, whose total is their sum: 2 not media and 5
    // hidden read "7 passed over: 2 not media, 5 hidden".
    const std::size_t passed_over = counts.not_media + counts.hidden + counts.without_version;
    if (passed_over != 0) {
        QStringList causes;
        if (counts.not_media != 0)
            causes << _grouped(counts.not_media) + QStringLiteral(" not media");
        if (counts.hidden != 0)
            causes << _grouped(counts.hidden) + QStringLiteral(" hidden");
        if (counts.without_version != 0)
            causes << _grouped(counts.without_version) + QStringLiteral(" without a version");
        parts << _grouped(passed_over) + QStringLiteral(" passed over: ") + causes.join(QStringLiteral(", "));
    }
    // The parts are joined by a middle dot, as in the document summary.
    return parts.join(QStringLiteral(" \u00b7 "));
}

} // namespace kestrin
