#pragma once

#include "files/edl_line_matcher.h"
#include "records/edl_document.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <vector>

namespace kestrin {

class PassedOverWholeReader;

/// @brief Reads EDL text that comes in pieces, each but the last ending
/// with a line feed (as TextPieceReader hands a file over), to exactly the
/// document that parse_edl_text gives for the whole text.
class EdlParser {
public:
    /// @brief @p expected_size: about how many bytes or code units the text
    /// holds (0 when unknown), to make room for its events at once.
    explicit EdlParser(qsizetype expected_size = 0);
    ~EdlParser();
    EdlParser(const EdlParser&) = delete;
    EdlParser& operator=(const EdlParser&) = delete;

    /// @brief Room for @p count events; nothing when it cannot be had.
    void reserve_events(std::size_t count);

    /// @brief Reads the next piece of the text.
    void feed(QStringView piece);

    /// @brief The document, once every piece has been fed.
    EdlDocument finish();

private:
    class HeaderSearch;
    friend EdlDocument parse_edl_header(QStringView text);

    /// Reads the events of a piece, noting where each stands.
    void _read_events(QStringView piece);
    /// Counts a line that is no event as passed over or left out, and takes
    /// the mode of an "FCM:" line.
    void _note_other_line(QStringView line);

    std::unique_ptr<HeaderSearch> title_;
    std::unique_ptr<HeaderSearch> fcm_;
    std::unique_ptr<PassedOverWholeReader> passed_over_whole_;
    std::vector<const char16_t*> event_lines_; // where the events of the piece fed begin
    std::vector<EdlClip> events_;
    EventLineMatch match_;
    PassedOverLines passed_over_;
    LeftOutLines left_out_;
    QString mode_;            // of the last "FCM:" line; empty before any
    QString last_event_mode_; // mode_ when the last event was read
    std::vector<EdlDocument::FcmChange> mode_changes_;
    bool looking_ahead_ = false; // the last event still looks for its name comment
};

/// @brief Why the default reading does not read as an event a trimmed line
/// that match_event_line took (@p match): its reel begins with "AX"
/// (PassOverCause::ax_reel), or a timecode follows the fourth, a field the
/// event would drop (PassOverCause::other). PassOverCause::none when it
/// reads the line as an event.
PassOverCause event_line_passed_over(QStringView line, const EventLineMatch& match) noexcept;

/// @brief Parses decoded EDL text (LF line ends) into a new document.
/// Never fails: lines that fit no rule are passed over, and those among
/// them that look like event lines are counted in passed_over by cause.
EdlDocument parse_edl_text(QStringView text);

/// @brief The title and frame-count mode of decoded EDL text, found as
/// parse_edl_text finds them; the document holds no events.
EdlDocument parse_edl_header(QStringView text);

} // namespace kestrin
