#pragma once

// One line of text that asks for the width of its whole text but takes less
// without complaint, eliding the text at its end and showing all of it as a
// tooltip, so that a long text never makes the window wider: the summary at
// the right of the status bar, the status text at its left, and the details
// line below the list, whose row may hold a clip name of any length. A text
// that fits is drawn as any label draws it, selectable where the label lets
// it be selected.

#include <QLabel>

namespace kestrin {

class SummaryLabel : public QLabel {
    Q_OBJECT

public:
    explicit SummaryLabel(QWidget* parent = nullptr);

    /// @brief Shows @p text (all of it in the tooltip when it is elided);
    /// text() stays the whole of it.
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
