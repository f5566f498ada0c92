#pragma once

// The texts of the status bar: the summary at its right, the status text at
// its left. Each asks for the width of its whole text but takes less without
// complaint, eliding the text at its end and showing all of it as a tooltip,
// so that a long text never makes the window wider.

#include <QLabel>

namespace kestrin {

class SummaryLabel : public QLabel {
    Q_OBJECT

public:
    explicit SummaryLabel(QWidget* parent = nullptr);

    /// @brief Shows @p text (all of it in the tooltip when it is elided).
    void set_summary(const QString& text);

    /// @brief The text as drawn at the label's present width.
    QString shown_text() const;

    /// @brief The whole text's height, and room for the frame and margins only.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int _text_width() const;
    void _update_tooltip();
};

} // namespace kestrin
